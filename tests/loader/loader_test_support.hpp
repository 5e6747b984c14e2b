#pragma once
// Fakes around the loader form: a view that records what the window would
// show, a platform whose directories, file checks and program starts the
// test controls, and an application object that records termination and
// the error display. Media are written with the project's archive writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive/writer/QarvArchiveWriter.hpp"
#include "loader/event_dispatch.hpp"
#include "loader/loader_platform.hpp"
#include "loader/loader_view.hpp"
#include "loader/mainform_LoadProgram.hpp"
#include "support/elf_image.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"
#include "util/application.hpp"
#include "util/paths.hpp"

namespace qarv::test {

namespace fs = std::filesystem;

class RecordingView final : public LoaderView {
public:
    void SetProgressPosition(int position) override {
        Positions.push_back(position);
        Events.push_back("position");
    }
    void SetProgressVisible(bool visible) override { Events.push_back(visible ? "progress shown" : "progress hidden"); }
    void SetButtonVisible(bool visible) override { Events.push_back(visible ? "button shown" : "button hidden"); }
    void RepaintNow() override { Events.push_back("repaint"); }
    void Close() override { Events.push_back("close"); }

    // The events other than progress positions, in order.
    [[nodiscard]] std::vector<std::string> StateChanges() const {
        std::vector<std::string> changes;
        for (const std::string& event : Events)
            if (event != "position") changes.push_back(event);
        return changes;
    }

    std::vector<std::string> Events;
    std::vector<int> Positions;
};

class FakePlatform final : public LoaderPlatform {
public:
    std::string CurrentDirectory() override { return CurrentDir; }
    std::optional<std::string> CreateTemporaryPath() override {
        ++TempRequests;
        if (!TempPath) return std::nullopt;
        fs::create_directories(*TempPath);
        return *TempPath;
    }
    bool FileExists(const std::string& path) override {
        FileChecks.push_back(path);
        if (Hidden.count(path) != 0) return false;
        std::error_code error;
        return fs::exists(path, error) && !fs::is_directory(path, error);
    }
    std::string ProgramFilePath() override { return ProgramPath; }
    platform::StartResult StartProgram(const platform::ProgramStart& start) override {
        Started.push_back(start);
        return StartResult;
    }
    platform::StartResult StartProgramElevated(const platform::ProgramStart& start) override {
        ElevatedStarts.push_back(start);
        return ElevatedResult;
    }
    std::vector<std::string> Arguments() override { return LoaderArguments; }
    std::optional<std::uint64_t> FreeRoom(const std::string& folder) override {
        RoomQueries.push_back(folder);
        return Room;
    }
    int WaitForProgram(std::intptr_t process) override {
        Waited.push_back(process);
        return ProgramStatus;
    }
    void RemoveTemporaryFolder(const std::string& path) override { Removed.push_back(path); }
    std::span<const std::uint8_t> MediumRecord() override { return Record; }

    std::string CurrentDir;
    std::string ProgramPath;  // the loader's own file; empty: the system cannot tell
    platform::StartResult StartResult{platform::StartStatus::Started, {}};
    platform::StartResult ElevatedResult{platform::StartStatus::Started, {}};
    std::optional<std::string> TempPath;  // with its trailing delimiter; none: creation fails
    std::set<std::string> Hidden;         // paths reported missing although present
    int TempRequests = 0;
    std::vector<std::string> FileChecks;
    std::vector<platform::ProgramStart> Started;
    std::vector<platform::ProgramStart> ElevatedStarts;
    std::vector<std::string> LoaderArguments;
    std::optional<std::uint64_t> Room;  // none: the system cannot tell
    std::vector<std::string> RoomQueries;
    int ProgramStatus = 0;
    std::vector<std::intptr_t> Waited;
    std::vector<std::string> Removed;
    std::vector<std::uint8_t> Record;  // what the loader's image records of its medium; empty: none
};

class RecordingApplication final : public TApplication {
public:
    void ProcessMessages() override { ++MessagePasses; }
    void Terminate() override {
        ++TerminateRequests;
        TApplication::Terminate();
    }
    void ShowException(const std::exception& error) override { Shown.push_back(ExceptionDisplayText(error)); }

    int MessagePasses = 0;
    int TerminateRequests = 0;
    std::vector<std::string> Shown;
};

// Bytes that compress poorly enough to spread over volumes of a few KiB.
inline Bytes Noise(std::size_t size, std::uint32_t seed) {
    Bytes bytes(size);
    for (std::uint8_t& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    return bytes;
}

struct Member {
    std::string Name;
    Bytes Data;
};

// A medium folder and a temporary folder in the test's scratch folder; the
// form under test runs with the fakes, its errors going to the recording
// application as a window system would hand them over.
class LoaderFixture : public ScratchTest {
public:
    void SetUp() override {
        fs::create_directories(Medium);
        Platform.CurrentDir = Medium.string();
        Platform.TempPath = AddBackSlash(Temp.string());
        SetApplication(&App);
    }
    void TearDown() override { SetApplication(nullptr); }

    void WriteMedium(const std::vector<Member>& members, std::int64_t volumeSize = 0,
                     const MediumOptions& options = {}) {
        QarvArchiveWriter writer;
        writer.SetVolumeSize(volumeSize);
        writer.SetMediumOptions(options);
        for (const Member& member : members) writer.AddMemory(member.Name, member.Data, 45000.5);
        Volumes = writer.Write((Medium / "setup.1").string()).VolumePaths;
    }

    void Activate() {
        DispatchEvent(App, [this] { Form.FormActivate(); });
    }

    [[nodiscard]] std::string TempFile(const std::string& name) const { return AddBackSlash(Temp.string()) + name; }

    const fs::path Medium = Dir / "medium";
    const fs::path Temp = Dir / "temp";
    std::vector<std::string> Volumes;
    RecordingView View;
    FakePlatform Platform;
    RecordingApplication App;
    TForm1 Form{View, Platform, App};
};

}  // namespace qarv::test

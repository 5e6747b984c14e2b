#pragma once
// The operating-system services a loader run uses, behind one interface so
// that the run sequence can be exercised against a fake system.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/process_start.hpp"

namespace qarv {

class LoaderPlatform {
public:
    virtual ~LoaderPlatform() = default;

    [[nodiscard]] virtual std::string CurrentDirectory() = 0;
    // A new private folder, with a trailing delimiter; none on failure.
    [[nodiscard]] virtual std::optional<std::string> CreateTemporaryPath() = 0;
    [[nodiscard]] virtual bool FileExists(const std::string& path) = 0;
    // The loader's own program file; empty when the system cannot tell.
    [[nodiscard]] virtual std::string ProgramFilePath() = 0;
    [[nodiscard]] virtual platform::StartResult StartProgram(const platform::ProgramStart& start) = 0;
    [[nodiscard]] virtual platform::StartResult StartProgramElevated(const platform::ProgramStart& start) = 0;
    // The arguments the loader was started with, its own name left out.
    [[nodiscard]] virtual std::vector<std::string> Arguments() = 0;
    // The same as one text, as typed where the system gives a command line
    // (Windows); none where it gives a list.
    [[nodiscard]] virtual std::optional<std::string> ArgumentsAsTyped() { return std::nullopt; }
    // Bytes free on the folder's file system; none when the system cannot tell.
    [[nodiscard]] virtual std::optional<std::uint64_t> FreeRoom(const std::string& folder) = 0;
    // Waits for a started program (StartResult::Process) and what it started;
    // its exit status.
    [[nodiscard]] virtual int WaitForProgram(std::intptr_t process) = 0;
    // Removes a folder made by CreateTemporaryPath with all it holds.
    virtual void RemoveTemporaryFolder(const std::string& path) = 0;
    // The record of the medium the loader was made with, as its image holds
    // it (own_medium_record.hpp); empty for a classic loader.
    [[nodiscard]] virtual std::span<const std::uint8_t> MediumRecord() { return {}; }
};

// The real services of src/platform. The folder it creates is removed on
// interrupt (Ctrl+C, SIGTERM) until RemoveTemporaryFolder has removed it.
class SystemLoaderPlatform final : public LoaderPlatform {
public:
    explicit SystemLoaderPlatform(std::vector<std::string> arguments = {}) : arguments_(std::move(arguments)) {}

    std::string CurrentDirectory() override;
    std::optional<std::string> CreateTemporaryPath() override;
    bool FileExists(const std::string& path) override;
    std::string ProgramFilePath() override;
    platform::StartResult StartProgram(const platform::ProgramStart& start) override;
    platform::StartResult StartProgramElevated(const platform::ProgramStart& start) override;
    std::vector<std::string> Arguments() override { return arguments_; }
    std::optional<std::string> ArgumentsAsTyped() override;
    std::optional<std::uint64_t> FreeRoom(const std::string& folder) override;
    int WaitForProgram(std::intptr_t process) override;
    void RemoveTemporaryFolder(const std::string& path) override;
    std::span<const std::uint8_t> MediumRecord() override;

private:
    std::vector<std::string> arguments_;
};

}  // namespace qarv

#pragma once
// A component over an archive written into a private folder: src/ holds the
// volumes, out/ is the extraction directory.
#include <algorithm>
#include <string>
#include <vector>

#include "archive/component/cmp_TQarvCompress.hpp"
#include "archive_fixture.hpp"

namespace qarv::test {

class ExtractTest : public ::testing::Test {
protected:
    fs::path Src() const { return dir / "src"; }
    fs::path Out() const { return dir / "out"; }

    void Prepare(const ArchiveBuilder& builder, std::size_t volumeSize = 0) {
        c.SetCompressedFile(WriteVolumes(Src(), builder.Build(volumeSize)));
        c.ReadHeaders();  // the same path may hold a new archive in table-driven tests
        c.ExtractDirectory = Out().string();
    }
    // The names in the extraction directory, sorted; temporary files show too.
    std::vector<std::string> OutNames() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(Out(), ec)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // What the loader does: every entry's stored name, in directory order.
    void ListAll() {
        for (std::int32_t i = 0; i < c.GetFileCount(); ++i) c.FilesToProcess().push_back(c.GetFileStats(i).FileName);
    }
    void ExtractAll() {
        ListAll();
        c.Extract();
    }
    // Records every event as "<event> <file>" ("status" for block statuses,
    // "done" for the end-of-file status).
    void RecordEvents() {
        const auto record = [this](const char* what) {
            return [this, what](TQarvCompress&, const TlzhFileStats& s) { events.push_back(std::string(what) + " " + s.FileName); };
        };
        c.OnBeforeExtracting = record("before");
        c.OnReplace = record("replace");
        c.OnAfterExtracting = record("after");
        c.OnStatus = [this](TQarvCompress&, const TlzhFileStats& s) {
            events.push_back((s.FileDone ? "done " : "status ") + s.FileName);
            statuses.push_back(s);
        };
        c.OnAborted = [this](TComponent&) { events.push_back("aborted"); };
    }

    ScratchDir dir;
    TQarvCompress c;
    std::vector<std::string> events;
    std::vector<TlzhFileStats> statuses;
};

}  // namespace qarv::test

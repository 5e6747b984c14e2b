// Replacing an earlier archive: the new volumes take the place of the old ones
// (stale higher volumes included) all or nothing; a source that changes while
// it is read is refused; progress is reported per block of input.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "archive/writer/QarvArchiveWriter.hpp"
#include "platform/files.hpp"
#include "writer_test_support.hpp"

namespace qarv {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

constexpr std::int64_t kVolumeSize = 4096;
// Random bytes barely compress: about three volumes of kVolumeSize.
constexpr std::size_t kThreeVolumesOfInput = 10000;

class WriterReplace : public test::ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        fs::create_directories(Dir / "src");
        test::WriteAll(Dir / "src" / "payload.bin", test::RandomBytes(kThreeVolumesOfInput, 7));
    }

    // Volumes 1..count of an earlier archive, each with its own text.
    void WriteEarlierArchive(int count) {
        for (int n = 1; n <= count; ++n) test::WriteAll(PathOf("setup." + std::to_string(n)), EarlierVolume(n));
    }
    static Bytes EarlierVolume(int n) { return test::Text("earlier volume " + std::to_string(n)); }
    void ExpectEarlierArchive(int count) {
        for (int n = 1; n <= count; ++n)
            EXPECT_EQ(test::ReadAll(PathOf("setup." + std::to_string(n))), EarlierVolume(n)) << "volume " << n;
    }

    ArchiveWriteResult WritePayload(const std::function<void(QarvArchiveWriter&)>& adjust = {}) {
        QarvArchiveWriter writer;
        writer.SetVolumeSize(kVolumeSize);
        writer.AddFile((Dir / "src" / "payload.bin").string(), "payload.bin");
        if (adjust) adjust(writer);
        return writer.Write(PathOf("setup.1"));
    }

    static std::vector<std::string> Names(std::initializer_list<const char*> names) {
        std::vector<std::string> out(names.begin(), names.end());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(WriterReplace, NewVolumesReplaceEarlierOnesAndStaleHigherOnesGo) {
    struct Case {
        int EarlierVolumes;
    };
    for (const Case c : {Case{0}, Case{1}, Case{3}, Case{5}}) {
        SCOPED_TRACE(c.EarlierVolumes);
        WriteEarlierArchive(c.EarlierVolumes);
        test::WriteAll(PathOf("setup.txt"), test::Text("not a volume"));
        const auto result = WritePayload();
        ASSERT_EQ(result.VolumePaths.size(), 3u);
        EXPECT_EQ(Listing(), Names({"setup.1", "setup.2", "setup.3", "setup.txt", "src"}));
        EXPECT_EQ(fs::file_size(PathOf("setup.1")), static_cast<std::uintmax_t>(kVolumeSize));
        EXPECT_EQ(fs::file_size(PathOf("setup.2")), static_cast<std::uintmax_t>(kVolumeSize));
        EXPECT_EQ(test::ReadAll(PathOf("setup.txt")), test::Text("not a volume"));
    }
}

TEST_F(WriterReplace, FailedMoveInRestoresTheEarlierArchive) {
    // A folder where volume 2 must go: volume 1 has been moved in already when
    // the move of volume 2 fails, so the earlier volume 1 has to come back.
    WriteEarlierArchive(1);
    fs::create_directories(Dir / "setup.2" / "inside");
    std::string message;
    try {
        WritePayload();
        ADD_FAILURE() << "no error";
    } catch (const EArchiveWriter& e) {
        message = e.Message;
    }
    ExpectEarlierArchive(1);
    EXPECT_EQ(Listing(), Names({"setup.1", "setup.2", "src"}));
    EXPECT_TRUE(fs::is_directory(Dir / "setup.2" / "inside"));

    // The reason is the system's own text for that move (on Windows too,
    // where it is no errno's text), as the file layer reports it.
    test::WriteAll(PathOf("probe"), test::Text("probe"));
    const Outcome<> moved = platform::MoveReplacing(PathOf("probe"), PathOf("setup.2"));
    EXPECT_FALSE(moved);
    fs::remove(PathOf("probe"));
    EXPECT_EQ(message, "Cannot replace " + PathOf("setup.2") + ": " + moved.Reason());
}

// The source is changed from inside the progress report, after its first block is read.
TEST_F(WriterReplace, SourceChangedWhileReadIsRefusedAndNothingCommitted) {
    const fs::path source = Dir / "src" / "payload.bin";
    const Bytes original = test::ReadAll(source);
    struct Case {
        const char* Name;
        std::function<void(const fs::path&)> Change;
    };
    const Case cases[] = {
        {"grows", [](const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::app) << "more"; }},
        {"shrinks", [](const fs::path& p) { fs::resize_file(p, 100); }},
        {"rewritten at the same size",
         [](const fs::path& p) {
             test::WriteAll(p, test::RandomBytes(kThreeVolumesOfInput, 8));
             fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(10));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::WriteAll(source, original);
        WriteEarlierArchive(2);
        bool changed = false;
        try {
            WritePayload([&](QarvArchiveWriter& writer) {
                writer.OnProgress = [&](std::int64_t, std::int64_t) {
                    if (!changed) c.Change(source);
                    changed = true;
                };
            });
            ADD_FAILURE() << "no error";
        } catch (const EArchiveWriter& e) {
            EXPECT_EQ(e.Message, "The file " + source.string() + " changed while it was read");
        }
        ExpectEarlierArchive(2);
        EXPECT_EQ(Listing(), Names({"setup.1", "setup.2", "src"}));
    }
}

TEST_F(WriterReplace, ProgressFollowsEveryBlockUpToTheTotal) {
    const Bytes big = test::TextLike(200'000, 3);  // several read blocks
    test::WriteAll(Dir / "src" / "big.txt", big);
    std::vector<std::int64_t> done;
    std::vector<std::size_t> doneAtMemberEnd;
    std::int64_t total = -1;
    QarvArchiveWriter writer;
    writer.AddFile((Dir / "src" / "big.txt").string(), "big.txt");
    writer.AddMemory("small", Bytes(10, 1), 0);
    writer.OnProgress = [&](std::int64_t d, std::int64_t t) {
        done.push_back(d);
        total = t;
    };
    writer.OnMemberWritten = [&](const TFileHeaderRec&) { doneAtMemberEnd.push_back(done.size()); };
    writer.Write(PathOf("setup.1"));

    EXPECT_EQ(total, 200'010);
    ASSERT_FALSE(done.empty());
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), total);
    // The big member alone moved the bar more than once before it was finished.
    ASSERT_EQ(doneAtMemberEnd.size(), 2u);
    EXPECT_GT(doneAtMemberEnd[0], 2u);
}

}  // namespace
}  // namespace qarv

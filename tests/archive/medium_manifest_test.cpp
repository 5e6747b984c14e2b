// The record a loader keeps of its medium: what it reads back, what it
// refuses, and the checked file that serves a medium's bytes only as checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "archive/medium/checked_file.hpp"
#include "archive/medium/medium_manifest.hpp"
#include "support/scratch_dir.hpp"
#include "support/files.hpp"

namespace qarv {
namespace {

using Bytes = std::vector<std::uint8_t>;

MediumManifest Volumes(std::size_t count) {
    MediumManifest manifest{MediumKind::Volumes, 0, {}};
    for (std::size_t i = 0; i < count; ++i) {
        const Bytes content(i + 1, static_cast<std::uint8_t>(i));
        manifest.Parts.push_back({content.size(), Sha256Of(content)});
    }
    return manifest;
}

TEST(MediumManifest, ReadsBackWhatIsWrittenAndRefusesWhatIsMalformed) {
    for (const MediumManifest& manifest :
         {Volumes(1), Volumes(255), MediumManifest{MediumKind::CarriedArchive, 123456, {{99, Sha256Of(Bytes(3, 1))}}}}) {
        Bytes bytes = EncodeMediumManifest(manifest);
        bytes.resize(kMaxManifestSize, 0);  // as it lies in a loader's room
        const Outcome<std::optional<MediumManifest>> read = DecodeMediumManifest(bytes);
        ASSERT_TRUE(read && *read) << read.Reason();
        EXPECT_EQ(**read, manifest);
    }

    Bytes room(kMaxManifestSize, 0);
    std::copy(std::begin(kManifestRoomMark), std::end(kManifestRoomMark), room.begin());
    for (const Bytes& none : {Bytes{}, room}) {
        const Outcome<std::optional<MediumManifest>> read = DecodeMediumManifest(none);
        ASSERT_TRUE(read);
        EXPECT_FALSE(*read) << "no record: a classic loader";
    }

    struct Case {
        const char* Name;
        std::function<void(Bytes&)> Break;
    };
    const Case cases[] = {
        {"cut inside the header", [](Bytes& b) { b.resize(20); }},
        {"cut inside the last part", [](Bytes& b) { b.resize(b.size() - 1); }},
        {"no parts", [](Bytes& b) { b[9] = 0; }},
        {"more parts than it holds", [](Bytes& b) { b[9] = 200; }},
        {"an unknown kind", [](Bytes& b) { b[8] = 3; }},
        {"another magic", [](Bytes& b) { b[0] = 'X'; }},
        {"volumes placed inside the program", [](Bytes& b) { b[16] = 1; }},
    };
    for (const Case& c : cases) {
        Bytes bytes = EncodeMediumManifest(Volumes(3));
        c.Break(bytes);
        EXPECT_FALSE(DecodeMediumManifest(bytes)) << c.Name;
    }
}

class CheckedFileTest : public test::ScratchTest {};

// A part checked once is served block by block as it was; a file of another
// size or content is refused with what is wrong; a change after the check is
// a failed read, never changed bytes.
TEST_F(CheckedFileTest, ServesOnlyWhatWasChecked) {
    // More than the file layer keeps in memory from the check.
    Bytes content(2 * platform::kStreamBufferSize + 1000);
    std::uint32_t x = 7;
    for (auto& byte : content) byte = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    // The part starts 100 bytes in, as an archive behind a program.
    Bytes file(100 + content.size(), 0xEE);
    std::copy(content.begin(), content.end(), file.begin() + 100);
    const std::string path = (Dir / "part").string();
    test::WriteAll(Dir / "part", file);
    const ManifestPart part{content.size(), Sha256Of(content)};

    EXPECT_EQ(CheckedFile::Open(path, 100, {part.Size + 1, part.Digest}, false).Mismatch, PartMismatch::OtherSize);
    EXPECT_EQ(CheckedFile::Open(path, 99, part, true).Mismatch, PartMismatch::OtherSize) << "a whole file ends with the part";
    EXPECT_EQ(CheckedFile::Open(path, 99, part, false).Mismatch, PartMismatch::OtherContent);
    EXPECT_EQ(CheckedFile::Open((Dir / "none").string(), 0, part, false).Mismatch, PartMismatch::Missing);

    CheckedFile::Opened opened = CheckedFile::Open(path, 100, part, false);
    ASSERT_TRUE(opened.File);
    std::unique_ptr<TStream> reader = opened.File->NewReader();
    Bytes read(content.size());
    ASSERT_TRUE(reader->Seek(5));
    ASSERT_EQ(reader->Read(read.data(), 10), 10u);
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + 10, content.begin() + 5));
    ASSERT_TRUE(reader->Seek(0));
    ASSERT_EQ(reader->Read(read.data(), read.size() + 10), content.size()) << "no byte past the part";
    EXPECT_EQ(read, content);

    // The last block changed in place after the check. Where the system lets
    // nobody write a file it holds checked (Windows), the write is refused;
    // elsewhere the read fails rather than hand out the changed bytes.
    bool changed = false;
    {
        std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
        if (out) {
            out.seekp(static_cast<std::streamoff>(file.size() - 10));
            out.put('\x01');
            out.close();
            changed = static_cast<bool>(out);
        }
    }
    std::unique_ptr<TStream> later = opened.File->NewReader();
    ASSERT_TRUE(later->Seek(0));
    EXPECT_EQ(later->Read(read.data(), CheckedFile::kBlockSize), CheckedFile::kBlockSize) << "unchanged blocks still read";
    ASSERT_TRUE(later->Seek(static_cast<std::int64_t>(content.size() - 5)));
    if (changed) {
        EXPECT_THROW((void)later->Read(read.data(), 5), platform::EFReadError);
    } else {
        ASSERT_EQ(later->Read(read.data(), 5), 5u);
        EXPECT_TRUE(std::equal(read.begin(), read.begin() + 5, content.end() - 5));
    }
}

}  // namespace
}  // namespace qarv

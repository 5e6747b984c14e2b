// The directory of volume 1: reading it, refusing damaged ones, and lookups.
#include <memory>
#include <random>

#include "archive/format/EQK.hpp"
#include "archive/format/cmp_TFileHeaders.hpp"
#include "archive_fixture.hpp"
#include "util/strings.hpp"

namespace qarv::test {
namespace {

// Volume 1 laid down field by field.
struct RawVolume {
    Bytes bytes;

    // The default 5 bytes are the 4-byte count and the reserved byte. A smaller size leaves out
    // what no longer fits: size 4 holds the count without the reserved byte.
    explicit RawVolume(std::int32_t count, std::size_t size = 5) : bytes(size, 0) {
        if (size >= 4) PutInt32(bytes, 0, count);
        if (size >= 5) bytes[4] = 7;  // the reserved byte
    }
    // A record at `at` (default: appended) whose chain goes on at `next`.
    RawVolume& Record(std::string_view name, std::int32_t next, std::size_t at = SIZE_MAX) {
        TFileHeaderRec rec;
        rec.SetFileName(name);
        rec.SetNextHeader(next);
        rec.SetOriginalSize(10);
        // Appending puts the first record at 5 and, with 164-byte records, the second at 169,
        // which is kSecond. `next` is stored as given and does not decide where the following
        // record is laid down, so a chain can point anywhere.
        if (at == SIZE_MAX) at = bytes.size();
        if (bytes.size() < at + kRecordSize) bytes.resize(at + kRecordSize);
        std::copy(rec.Bytes.begin(), rec.Bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return *this;
    }
    RawVolume& CutTo(std::size_t size) {
        bytes.resize(size);
        return *this;
    }
};

enum class Outcome { Read, CountError, HeadersError, InvalidHeader };

// entriesAfter is checked after a failure as well, so a row also fixes how many records read
// before the error stay in the list.
struct DamagedCase {
    const char* what;
    Bytes volume;
    Outcome outcome;
    int entriesAfter;
};

constexpr std::int32_t kSecond = 5 + 164;  // offset of a record appended after the first

// With count 2 and one record, next is 169, which is also the file size, so the second record has
// no bytes and one entry stays. In the last row next is 0: a whole 164-byte record fits in the 169
// bytes from there, so the refusal comes from the name and not from the length. The row of two
// billion must leave no entry although its one record is readable.
const std::vector<DamagedCase>& DamagedCases() {
    static const std::vector<DamagedCase> cases = {
        {"empty file", {}, Outcome::CountError, 0},
        {"count cut short", {1, 0, 0}, Outcome::CountError, 0},
        {"count without the reserved byte", RawVolume(0, 4).bytes, Outcome::CountError, 0},
        {"count 0 and the reserved byte only", RawVolume(0).bytes, Outcome::Read, 0},
        {"negative count", RawVolume(-3).bytes, Outcome::Read, 0},
        {"first record cut short", RawVolume(1).Record("a", kSecond).CutTo(5 + 100).bytes, Outcome::HeadersError, 0},
        {"count larger than the records present", RawVolume(2).Record("a", kSecond).bytes, Outcome::HeadersError, 1},
        {"negative NextHeader", RawVolume(2).Record("a", -164).bytes, Outcome::HeadersError, 1},
        {"NextHeader far past the end", RawVolume(2).Record("a", 0x7FFFFFFF).bytes, Outcome::HeadersError, 1},
        {"blank name after a good record", RawVolume(3).Record("a", kSecond).Record(" \t ", 0).bytes,
         Outcome::InvalidHeader, 1},
        {"name of control characters only", RawVolume(1).Record("\x01\x1f", 0).bytes, Outcome::InvalidHeader, 0},
        {"chain pointing back to the first record", RawVolume(2).Record("a", 5).bytes, Outcome::Read, 2},
        {"two billion records looping on one", RawVolume(2'000'000'000).Record("a", 5).bytes, Outcome::HeadersError, 0},
        {"record overlapping the count", RawVolume(2).Record("a", 0).bytes, Outcome::InvalidHeader, 1},
    };
    return cases;
}

TEST(ReadDirectory, DamagedVolumesEndInTheirOwnErrors) {
    for (const DamagedCase& c : DamagedCases()) {
        SCOPED_TRACE(c.what);
        MemoryStream stream(c.volume);
        TFileHeaders headers;
        try {
            headers.ReadDirectory(stream);
            EXPECT_EQ(c.outcome, Outcome::Read);
            EXPECT_EQ(headers.FReserved, 7);
        } catch (const EQKFHCannotReadHeaderCount& e) {
            EXPECT_EQ(c.outcome, Outcome::CountError);
            EXPECT_STREQ(e.what(), "Could not read the file header count for the compressed file");
        } catch (const EQKFHCannotReadHeaders& e) {
            EXPECT_EQ(c.outcome, Outcome::HeadersError);
            EXPECT_STREQ(e.what(), "Could not read the file headers for the compressed file");
        } catch (const EQKFHInvalidNewFileHeader& e) {
            EXPECT_EQ(c.outcome, Outcome::InvalidHeader);
            EXPECT_STREQ(e.what(), "Tried to add an invalid file header");
        }
        EXPECT_EQ(headers.Count(), c.entriesAfter);
    }
}

TEST(ReadDirectory, ChainBackReadsTheSameRecordTwiceAndARereadReplaces) {
    // The record at 5 names 5 as its successor, so a count of 2 reads it twice and stops: the
    // count bounds the walk. The second call must give 2 entries again, not 4, without the test
    // rewinding the stream.
    MemoryStream stream(RawVolume(2).Record("setup.exe", 5).bytes);
    TFileHeaders headers;
    headers.ReadDirectory(stream);
    headers.ReadDirectory(stream);
    ASSERT_EQ(headers.Count(), 2);
    EXPECT_EQ(headers.GetFileHeaders(0).FHeaderRec, headers.GetFileHeaders(1).FHeaderRec);
    EXPECT_TRUE(headers.GetFileHeaders(1).FLoaded);
}

TEST(ReadDirectory, LengthBytePastItsRoomIsCutToTheRoom) {
    RawVolume volume(1);
    volume.Record("x", 0);
    // The length bytes are overwritten in the raw volume, where 5 skips the count and the reserved
    // byte. Taken at their word, 255 and 200 would make the strings run past the room of their
    // fields.
    volume.bytes[5 + TFileHeaderRec::kFileName] = 255;
    volume.bytes[5 + TFileHeaderRec::kFileVersion] = 200;
    MemoryStream stream(volume.bytes);
    TFileHeaders headers;
    headers.ReadDirectory(stream);
    EXPECT_EQ(headers.GetFileHeaders(0).FHeaderRec.FileName().size(), TFileHeaderRec::kFileNameRoom);
    EXPECT_EQ(headers.GetFileHeaders(0).FHeaderRec.FileVersion().size(), TFileHeaderRec::kFileVersionRoom);
}

TEST(ReadDirectory, RecordsInOrderAreReadThroughAWindowNotOneByOne) {
    ArchiveBuilder builder;
    for (int i = 0; i < 1000; ++i) builder.Add("file" + std::to_string(i), {});
    MemoryStream stream(builder.Build().front());
    TFileHeaders headers;
    headers.ReadDirectory(stream);
    ASSERT_EQ(headers.Count(), 1000);
    EXPECT_EQ(headers.GetFileHeaders(999).FHeaderRec.FileName(), "file999");
    // 164,005 bytes of directory: a handful of window fills, not 1,000 reads.
    EXPECT_LE(stream.Reads, 4u);
}

TEST(ReadDirectory, EveryFieldComesBackAsReadAndVersionsStayApart) {
    // Each record different in every field, versions repeating and changing,
    // so that a record kept in parts or a version shared with the entry
    // before it shows any mix-up.
    Bytes volume(5, 0);
    PutInt32(volume, 0, 4);
    std::vector<TFileHeaderRec> written;
    const char* versions[] = {"1.0.0.0", "1.0.0.0", "", "2.5"};
    for (int i = 0; i < 4; ++i) {
        TFileHeaderRec rec;
        for (std::size_t b = 0; b < TFileHeaderRec::kSize; ++b) rec.Bytes[b] = static_cast<std::uint8_t>(b * 7 + i);
        rec.SetFileName("dir\\member" + std::to_string(i) + ".bin");
        rec.SetFileVersion(versions[i]);
        rec.SetNextHeader(static_cast<std::int32_t>(volume.size() + kRecordSize));
        rec.SetIntegrityTag(0xC0FFEE00u + static_cast<std::uint32_t>(i));
        written.push_back(rec);
        volume.insert(volume.end(), rec.Bytes.begin(), rec.Bytes.end());
    }
    MemoryStream stream(volume);
    TFileHeaders headers;
    headers.ReadDirectory(stream);
    ASSERT_EQ(headers.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TFileHeaderRec& rec = written[static_cast<std::size_t>(i)];
        EXPECT_EQ(headers.GetFileHeaders(i).FHeaderRec, rec);
        EXPECT_EQ(headers.FileNameOf(i), rec.FileName());
        // What the sizes and places are read off without the record.
        const TFileHeaders::Extent extent = headers.ExtentOf(i);
        EXPECT_EQ(extent.OriginalSize, rec.OriginalSize());
        EXPECT_EQ(extent.CompressedSize, rec.CompressedSize());
        EXPECT_EQ(extent.DataOffset, rec.DataOffset());
        EXPECT_EQ(extent.LastOffset, rec.LastOffset());
        EXPECT_EQ(extent.FirstVolume, rec.FirstVolume());
        EXPECT_EQ(extent.LastVolume, rec.LastVolume());
    }
}

TEST(Directory, ListedNamesOutliveARereadAndAClear) {
    MemoryStream first(RawVolume(2).Record("setup.exe", kSecond).Record("data\\a.bin", 0).bytes);
    TFileHeaders headers;
    headers.ReadDirectory(first);
    NameList list;
    list.push_back("own.txt");
    headers.AddNamesTo(list);
    const NameList copy = list;
    MemoryStream second(RawVolume(1).Record("other.exe", 0).bytes);
    headers.ReadDirectory(second);
    headers.AddNamesTo(list);  // another directory's names: copied into the list
    headers.Clear();
    EXPECT_EQ(list, (std::vector<std::string>{"own.txt", "setup.exe", "data\\a.bin", "other.exe"}));
    EXPECT_EQ(copy, (std::vector<std::string>{"own.txt", "setup.exe", "data\\a.bin"}));
}

std::unique_ptr<TFileHeader> Entry(std::string_view name) {
    auto entry = std::make_unique<TFileHeader>();
    entry->FHeaderRec.SetFileName(name);
    return entry;
}

TEST(Directory, AddRefusesABlankNameAndLeavesItWithTheCaller) {
    TFileHeaders headers;
    auto blank = Entry(" \r\n");
    // std::move is just a cast here; ownership passes when Add takes the pointer. Add must
    // therefore check the name first, or the caller's entry would be gone when the exception
    // arrives.
    EXPECT_THROW(headers.Add(std::move(blank)), EQKFHInvalidNewFileHeader);
    EXPECT_NE(blank, nullptr);
    EXPECT_EQ(headers.Count(), 0);
}

TEST(Directory, GetFileHeadersOutsideTheListRaises) {
    TFileHeaders headers;
    headers.Add(Entry("a"));
    for (const std::int32_t index : {-1, 1}) {
        try {
            (void)headers.GetFileHeaders(index);
            ADD_FAILURE() << index;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "GetFileHeaders--module cmp_TFileHeaders--Create constructor");
        }
    }
}

TEST(Lookup, FoldsOnlyAToZAndIgnoresTextAfterASemicolon) {
    TFileHeaders headers;
    // SETUP.EXE at 2 repeats index 0 apart from case, so lookups give 0, the first match. The
    // entry a;b cannot be reached: the query is cut to a, while stored names are compared whole.
    // E9 and C9 are a letter pair in code page 1252, yet they stay different because folding stops
    // at Z.
    for (const char* name : {"setup.exe", "Data.BIN", "SETUP.EXE", "\xE9t\xE9.txt", "a;b"}) headers.Add(Entry(name));
    const struct {
        const char* query;
        std::int32_t index;
    } cases[] = {
        {"SETUP.EXE", 0},          {"setup.exe;anything", 0}, {"setup.exe ", -1}, {" setup.exe", -1},
        {"data.bin;", 1},          {"setup", -1},            {"", -1},           {"\xE9T\xE9.TXT", 3},
        {"\xC9t\xC9.txt", -1},     {"a;b", -1},              {"A", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(headers.IndexOfFile(c.query), c.index) << c.query;
}

TEST(Lookup, NameIndexAgreesWithTheLinearRule) {
    // Short names over a small alphabet give many case-folded duplicates;
    // lookups interleaved with additions exercise the lazily extended index.
    std::mt19937 rng(7);
    // The semicolon exercises the cut in queries. E4 and C4 differ by 0x20, as a and A do, but
    // must not fold.
    const std::string alphabet = "aAbB.;\xe4\xc4";
    const auto randomName = [&](std::size_t minLength) {
        // Names come out 1 to 4 characters long and queries 0 to 3, so an empty query can occur
        // too.
        std::string s(minLength + rng() % 4, ' ');
        for (char& c : s) c = alphabet[rng() % alphabet.size()];
        return s;
    };
    TFileHeaders headers;
    std::vector<std::string> names;
    for (int round = 0; round < 400; ++round) {
        std::string name = randomName(1);
        // Add would raise on a blank name; skipping it before both additions keeps positions in
        // names equal to directory indexes.
        if (IsBlank(name)) continue;
        headers.Add(Entry(name));
        names.push_back(name);
        const std::string query = randomName(0);
        std::int32_t expected = -1;
        const std::string sought = GetToken(query, 1, ';');
        // The loop ends at the first match, so among duplicates the lowest index is expected, as
        // the indexed lookup must return.
        for (std::size_t i = 0; i < names.size() && expected < 0; ++i)
            if (SameName(sought, names[i])) expected = static_cast<std::int32_t>(i);
        ASSERT_EQ(headers.IndexOfFile(query), expected) << query;
    }
}

}  // namespace
}  // namespace qarv::test

// The record a loader keeps of its medium: what it reads back, what it
// refuses, and the checked file that serves a medium's bytes only as checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "archive/component/medium_check.hpp"
#include "archive/medium/checked_file.hpp"
#include "archive/medium/medium_mismatch.hpp"
#include "platform/byte_source.hpp"
#include "archive/medium/medium_manifest.hpp"
#include "support/block_list.hpp"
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

MediumManifest InBlockLists(MediumManifest manifest, std::uint64_t listsAt) {
    manifest.Form = RecordForm::BlockLists;
    manifest.BlockListsOffset = listsAt;
    return manifest;
}

TEST(MediumManifest, ReadsBackWhatIsWrittenAndRefusesWhatIsMalformed) {
    const MediumManifest carried{MediumKind::CarriedArchive, 123456, {{99, Sha256Of(Bytes(3, 1))}}};
    for (const MediumManifest& manifest : {Volumes(1), Volumes(255), carried, InBlockLists(Volumes(1), 7),
                                           InBlockLists(Volumes(255), 1 << 20), InBlockLists(carried, 123555)}) {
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
        {"cut inside the last part", [](Bytes& b) { b.pop_back(); }},
        {"no parts", [](Bytes& b) { b[9] = 0; }},
        {"more parts than it holds", [](Bytes& b) { b[9] = 200; }},
        {"an unknown kind", [](Bytes& b) { b[8] = 3; }},
        {"another magic", [](Bytes& b) { b[0] = 'X'; }},
        {"volumes placed inside the program", [](Bytes& b) { b[16] = 1; }},
    };
    for (const RecordForm form : {RecordForm::WholeParts, RecordForm::BlockLists})
        for (const Case& c : cases) {
            Bytes bytes = EncodeMediumManifest(InBlockLists(Volumes(3), 0));
            if (form == RecordForm::WholeParts) bytes = EncodeMediumManifest(Volumes(3));
            c.Break(bytes);
            EXPECT_FALSE(DecodeMediumManifest(bytes)) << c.Name;
        }
    Bytes unknownForm = EncodeMediumManifest(Volumes(3));
    unknownForm[7] = '3';
    EXPECT_FALSE(DecodeMediumManifest(unknownForm)) << "a form this loader does not know is malformed";

    // What a loader of before checks first: the eight bytes of its mark.
    // A record of block lists starts otherwise, so such a loader calls it
    // malformed (and its program damaged) rather than reading it as its own.
    const Bytes before = EncodeMediumManifest(Volumes(1)), now = EncodeMediumManifest(InBlockLists(Volumes(1), 0));
    EXPECT_FALSE(std::equal(before.begin(), before.begin() + 8, now.begin()));
    EXPECT_EQ(std::string(now.begin(), now.begin() + 8), "QARVMDM2");
}

class CheckedFileTest : public test::ScratchTest {};

// Block lists as a program carries them: each matched against the record's
// digest of it, and refused when cut, changed, shifted or in another order;
// then each volume is held to its size.
TEST_F(CheckedFileTest, BlockListsAreReadOnlyAsRecorded) {
    const Bytes a(3 * kCheckedBlockSize + 5, 1), b(2 * kCheckedBlockSize, 2), c(10, 3);
    MediumManifest record{MediumKind::Volumes, 0, {}, RecordForm::BlockLists, 100};
    Bytes program(100, 0x90);
    int number = 0;
    for (const Bytes* part : {&a, &b, &c}) {
        const BlockDigests list = test::BlockListOf(*part);
        EXPECT_EQ(list.size(), BlockListSize(part->size()));
        record.Parts.push_back({part->size(), Sha256Of(list)});
        program.insert(program.end(), list.begin(), list.end());
        test::WriteAll(Dir / ("setup." + std::to_string(++number)), *part);
    }
    EXPECT_EQ(BlockListsSize(record), program.size() - 100);
    program.insert(program.end(), 40, 0xAA);  // a signature may follow them

    const std::string programPath = (Dir / "setup").string(), volume1 = (Dir / "setup.1").string();
    const auto check = [&](const Bytes& bytes, const MediumManifest& manifest) {
        test::WriteAll(Dir / "setup", bytes);
        return MediumCheck(manifest, programPath).CheckAllVolumes(volume1);
    };
    EXPECT_EQ(check(program, record), std::vector<std::string>{});

    const std::size_t first = 100, second = first + 4 * 32;  // where volume 1's and 2's lists start
    struct Case {
        const char* Name;
        std::function<void(Bytes&, MediumManifest&)> Break;
        const char* Problem;
    };
    const char* const cut = "its block digests are cut short";
    const char* const other = "its block digests are not the ones recorded";
    const Case cases[] = {
        {"cut inside the last list", [](Bytes& p, MediumManifest&) { p.resize(100 + 7 * 32 - 1); }, cut},
        {"cut inside the first list", [](Bytes& p, MediumManifest&) { p.resize(150); }, cut},
        {"the first list extended by a digest",
         [&](Bytes& p, MediumManifest&) { p.insert(p.begin() + static_cast<std::ptrdiff_t>(second), 32, 0x11); },
         other},
        {"a digest changed", [&](Bytes& p, MediumManifest&) { p[second + 40] ^= 1; }, other},
        {"lists of two volumes swapped",
         [&](Bytes& p, MediumManifest&) {
             // Volume 1's first two digests for volume 2's: the same length, another order.
             std::swap_ranges(p.begin() + static_cast<std::ptrdiff_t>(first),
                              p.begin() + static_cast<std::ptrdiff_t>(first + 64),
                              p.begin() + static_cast<std::ptrdiff_t>(second));
         },
         other},
        {"parts recorded in another order", [](Bytes&, MediumManifest& m) { std::swap(m.Parts[0], m.Parts[1]); },
         other},
        {"lists placed past the program", [](Bytes& p, MediumManifest& m) { m.BlockListsOffset = p.size() + 1; }, cut},
        {"lists placed one byte on", [](Bytes&, MediumManifest& m) { m.BlockListsOffset += 1; }, other},
        {"no program", [&](Bytes& p, MediumManifest&) { p.clear(); }, cut},
    };
    for (const Case& broken : cases) {
        Bytes bytes = program;
        MediumManifest manifest = record;
        broken.Break(bytes, manifest);
        EXPECT_EQ(check(bytes, manifest), std::vector<std::string>{programPath + ": " + broken.Problem}) << broken.Name;
    }

    // The lists as made, a volume of another size: named.
    test::WriteAll(Dir / "setup.2", Bytes(b.size() + 1, 2));
    EXPECT_EQ(check(program, record), std::vector<std::string>{(Dir / "setup.2").string() + ": not the size recorded"});
}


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

// Known by its blocks, a part is checked for its size when opened and every
// block as it is read from the file, each time it is read from it (once
// it is no longer among the blocks kept): a block that differs is refused
// with the message given, blocks before it are still served.
TEST_F(CheckedFileTest, KnownByItsBlocksChecksEachBlockAsItIsRead) {
    // More blocks than are kept, the last one partial.
    Bytes content((CheckedFile::kKeptBlocks + 2) * CheckedFile::kBlockSize + 1000);
    const std::size_t blockCount = CheckedFile::kKeptBlocks + 3;
    std::uint32_t x = 9;
    for (auto& byte : content) byte = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    const std::string path = (Dir / "volume").string();
    test::WriteAll(Dir / "volume", content);
    const BlockDigests blocks = test::BlockListOf(content);
    const auto open = [&](std::uint64_t size, std::span<const std::uint8_t> list, const std::string& at = {}) {
        const CheckedFile::ByBlocks byBlocks{list, "volume does not belong"};
        return CheckedFile::Open(at.empty() ? path : at, 0, {size, {}}, true, &byBlocks);
    };
    ASSERT_EQ(blocks.size(), blockCount * 32);
    EXPECT_EQ(open(content.size() + 1, blocks).Mismatch, PartMismatch::OtherSize);
    EXPECT_EQ(open(content.size(), std::span(blocks).first(blocks.size() - 32)).Mismatch, PartMismatch::OtherContent)
        << "a list cut";
    EXPECT_EQ(open(1, std::span(blocks).first(32), (Dir / "none").string()).Mismatch, PartMismatch::Missing);

    struct Case {
        const char* Name;
        std::size_t Changed;  // the byte changed on the medium
    };
    for (const Case& c : {Case{"first block", 0}, Case{"middle block", CheckedFile::kBlockSize + 7},
                          Case{"last, partial block", content.size() - 1}}) {
        SCOPED_TRACE(c.Name);
        test::WriteAll(Dir / "volume", content);
        CheckedFile::Opened opened = open(content.size(), blocks);
        ASSERT_TRUE(opened.File);
        std::unique_ptr<TStream> reader = opened.File->NewReader();
        Bytes read(content.size());
        ASSERT_EQ(reader->Read(read.data(), read.size()), content.size());
        EXPECT_EQ(read, content);
        // Every other block read again, twice over: the block to be changed
        // is then no longer among those kept.
        const std::size_t block = c.Changed / CheckedFile::kBlockSize;
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t other = 0; other < blockCount; ++other) {
                if (other == block) continue;
                ASSERT_TRUE(reader->Seek(static_cast<std::int64_t>(other * CheckedFile::kBlockSize)));
                ASSERT_EQ(reader->Read(read.data(), 1), 1u);
            }

        // Changed in place: where the system lets nobody write a file it
        // holds (Windows), the write is refused and every block still reads.
        bool changed = false;
        {
            std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
            if (out) {
                out.seekp(static_cast<std::streamoff>(c.Changed));
                out.put(static_cast<char>(content[c.Changed] ^ 1));
                out.close();
                changed = static_cast<bool>(out);
            }
        }
        std::unique_ptr<TStream> again = opened.File->NewReader();
        if (block > 0) {
            ASSERT_EQ(again->Read(read.data(), block * CheckedFile::kBlockSize), block * CheckedFile::kBlockSize);
            EXPECT_TRUE(std::equal(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(block * CheckedFile::kBlockSize),
                                   content.begin()));
        }
        ASSERT_TRUE(again->Seek(static_cast<std::int64_t>(c.Changed)));
        if (changed) {
            try {
                (void)again->Read(read.data(), 1);
                ADD_FAILURE() << "a changed block was handed out";
            } catch (const EMediumMismatch& e) {
                EXPECT_EQ(e.Message, "volume does not belong");
            }
            EXPECT_FALSE(open(content.size(), blocks).File == nullptr) << "the size is all that is checked at once";
        } else {
            ASSERT_EQ(again->Read(read.data(), 1), 1u);
            EXPECT_EQ(read[0], content[c.Changed]);
        }
    }
}


// Readers that meet at a block at once (workers starting neighbouring
// members) each get it checked, and a block that differs fails every one of
// them, those that waited for another's read included: none hangs.
TEST_F(CheckedFileTest, ReadersMeetingAtABlockEachGetItChecked) {
    Bytes content(3 * CheckedFile::kBlockSize + 100);
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    test::WriteAll(Dir / "volume", content);
    BlockDigests blocks = test::BlockListOf(content);
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "a block that differs" : "blocks that match");
        if (damaged) blocks[32] ^= 1;  // block 1's digest
        const CheckedFile::ByBlocks byBlocks{blocks, "volume does not belong"};
        CheckedFile::Opened opened =
            CheckedFile::Open((Dir / "volume").string(), 0, {content.size(), {}}, true, &byBlocks);
        ASSERT_TRUE(opened.File);
        constexpr int kReaders = 6;
        std::atomic<int> served{0}, refused{0};
        std::vector<std::thread> readers;
        for (int r = 0; r < kReaders; ++r)
            readers.emplace_back([&, r] {
                std::unique_ptr<TStream> reader = opened.File->NewReader();
                // Ranges inside block 1, some told they read alone.
                const auto from = static_cast<std::int64_t>(CheckedFile::kBlockSize + static_cast<std::size_t>(r) * 1000);
                (void)reader->Seek(from);
                if (r % 2 == 1) reader->LimitReadAhead(from + 500);
                Bytes read(500);
                try {
                    if (reader->Read(read.data(), read.size()) == read.size() &&
                        std::equal(read.begin(), read.end(), content.begin() + from))
                        ++served;
                } catch (const EMediumMismatch&) {
                    ++refused;
                }
            });
        for (std::thread& t : readers) t.join();
        EXPECT_EQ(served.load(), damaged ? 0 : kReaders);
        EXPECT_EQ(refused.load(), damaged ? kReaders : 0);
    }
}

// Readers going through a part side by side, the checker ahead of them:
// each gets every byte as it is, up to a block that differs, which fails
// every one of them however far ahead it was checked. One reader alone
// pauses at each piece, so that the checker is surely ahead of it.
TEST_F(CheckedFileTest, ReadersSideBySideGetEveryBlockChecked) {
    constexpr std::size_t kBlocks = 3 * CheckedFile::kKeptBlocks + 5, kDamaged = 2 * CheckedFile::kKeptBlocks + 1;
    Bytes content(kBlocks * CheckedFile::kBlockSize - 300);
    std::uint32_t x = 35;
    for (auto& byte : content) byte = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    test::WriteAll(Dir / "volume", content);
    const BlockDigests blocks = test::BlockListOf(content);
    for (const auto& [count, withDamage] : {std::pair{1, false}, {1, true}, {5, false}, {5, true}}) {
        const int readerCount = count;  // plain copies: lambdas take no structured bindings on every compiler here
        const bool damaged = withDamage;
        SCOPED_TRACE(std::to_string(readerCount) + (damaged ? " reader(s), a block that differs" : " reader(s), blocks that match"));
        BlockDigests list = blocks;
        if (damaged) list[kDamaged * 32] ^= 1;
        const CheckedFile::ByBlocks byBlocks{list, "volume does not belong"};
        CheckedFile::Opened opened =
            CheckedFile::Open((Dir / "volume").string(), 0, {content.size(), {}}, true, &byBlocks);
        ASSERT_TRUE(opened.File);
        std::atomic<int> whole{0}, refusedAtTheBlock{0};
        std::vector<std::thread> readers;
        for (int r = 0; r < readerCount; ++r)
            readers.emplace_back([&, r] {
                std::unique_ptr<TStream> reader = opened.File->NewReader();
                // Pieces of members' sizes, each reader from its own start.
                auto at = static_cast<std::size_t>(r) * 5000;
                (void)reader->Seek(static_cast<std::int64_t>(at));
                Bytes piece(7000 + static_cast<std::size_t>(r) * 1111);
                try {
                    while (at < content.size()) {
                        const std::size_t got = reader->Read(piece.data(), piece.size());
                        if (got == 0 || !std::equal(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got),
                                                    content.begin() + static_cast<std::ptrdiff_t>(at)))
                            return;
                        at += got;
                        if (readerCount == 1) std::this_thread::sleep_for(std::chrono::microseconds(200));
                    }
                    ++whole;
                } catch (const EMediumMismatch&) {
                    // Everything before the block was handed out, nothing of it.
                    if (at <= kDamaged * CheckedFile::kBlockSize && at + piece.size() > kDamaged * CheckedFile::kBlockSize)
                        ++refusedAtTheBlock;
                }
            });
        for (std::thread& t : readers) t.join();
        EXPECT_EQ(whole.load(), damaged ? 0 : readerCount);
        EXPECT_EQ(refusedAtTheBlock.load(), damaged ? readerCount : 0);
    }
}

}  // namespace
}  // namespace qarv

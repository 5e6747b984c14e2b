// Finding the archive inside a program file from its headers: hand-made PE
// and ELF images, field by field, each followed by an archive from the
// project's writer, and the ways such a file can be broken or lie.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "archive/writer/QarvArchiveWriter.hpp"
#include "archive/component/archive_open.hpp"
#include "archive/component/embedded_archive.hpp"
#include "support/embedded_archive.hpp"
#include "archive_fixture.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace qarv::test {
namespace {

void Put(Bytes& image, std::size_t offset, std::uint64_t value, std::size_t width) {
    if (image.size() < offset + width) image.resize(offset + width);
    for (std::size_t i = 0; i < width; ++i) image[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A PE image: DOS header, PE signature at 0x40, file header with two
// sections, a 0xF0-byte optional header (contents unread), then the section
// table; raw data of .text at 0x200 (0x200 bytes) and .data at 0x400 (0x80),
// so the image ends at 0x480.
Bytes PeImage() {
    Bytes image(0x480, 0xCC);
    Put(image, 0x00, 0x5A4D, 2);      // "MZ"
    Put(image, 0x3C, 0x40, 4);        // e_lfanew
    Put(image, 0x40, 0x00004550, 4);  // "PE\0\0"
    Put(image, 0x44, 0x8664, 2);      // Machine: x86_64
    Put(image, 0x46, 2, 2);           // NumberOfSections
    Put(image, 0x54, 0xF0, 2);        // SizeOfOptionalHeader
    const std::size_t table = 0x58 + 0xF0;
    Put(image, table + 16, 0x200, 4);       // .text SizeOfRawData
    Put(image, table + 20, 0x200, 4);       // .text PointerToRawData
    Put(image, table + 40 + 16, 0x80, 4);   // .data SizeOfRawData
    Put(image, table + 40 + 20, 0x400, 4);  // .data PointerToRawData
    return image;
}
constexpr std::size_t kPeSectionTable = 0x58 + 0xF0;
constexpr std::uint64_t kPeImageEnd = 0x480;

// An ELF64 little-endian image: the 64-byte header, one program header at 64
// (a segment of 0x100 bytes at 0), two section headers at 0x200 (one with
// 0x80 bytes at 0x180, one NOBITS claiming far more than the file), so the
// image ends with the section header table at 0x280.
Bytes Elf64Image() {
    Bytes image(0x280, 0);
    const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    std::memcpy(image.data(), ident, sizeof ident);
    Put(image, 0x20, 64, 8);     // e_phoff
    Put(image, 0x28, 0x200, 8);  // e_shoff
    Put(image, 0x36, 56, 2);     // e_phentsize
    Put(image, 0x38, 1, 2);      // e_phnum
    Put(image, 0x3A, 64, 2);     // e_shentsize
    Put(image, 0x3C, 2, 2);      // e_shnum
    Put(image, 64 + 0x08, 0, 8);           // p_offset
    Put(image, 64 + 0x20, 0x100, 8);       // p_filesz
    Put(image, 0x200 + 4, 1, 4);           // sh_type: PROGBITS
    Put(image, 0x200 + 0x18, 0x180, 8);    // sh_offset
    Put(image, 0x200 + 0x20, 0x80, 8);     // sh_size
    Put(image, 0x240 + 4, 8, 4);           // sh_type: NOBITS
    Put(image, 0x240 + 0x18, 0x280, 8);    // sh_offset
    Put(image, 0x240 + 0x20, 1u << 30, 8); // sh_size: memory only
    return image;
}
constexpr std::uint64_t kElf64ImageEnd = 0x280;

// An ELF32 image: the 52-byte header and one section of 0x40 bytes at 0x100,
// its header table at 0x40 (one 40-byte entry): the section ends the image.
Bytes Elf32Image() {
    Bytes image(0x140, 0);
    const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
    std::memcpy(image.data(), ident, sizeof ident);
    Put(image, 0x20, 0x40, 4);  // e_shoff
    Put(image, 0x2E, 40, 2);    // e_shentsize
    Put(image, 0x30, 1, 2);     // e_shnum
    Put(image, 0x40 + 4, 1, 4);        // sh_type
    Put(image, 0x40 + 0x10, 0x100, 4); // sh_offset
    Put(image, 0x40 + 0x14, 0x40, 4);  // sh_size
    return image;
}
constexpr std::uint64_t kElf32ImageEnd = 0x140;

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class EmbeddedArchive : public ScratchTest {
public:
    // A two-member archive's bytes, as `qarv create` writes them.
    Bytes Archive() {
        QarvArchiveWriter writer;
        writer.AddMemory("INSTALL.EXE", Pattern(300, 21), 45000.5);
        writer.AddMemory("DATA.BIN", Pattern(40, 22), 45000.5);
        writer.Write(PathOf("setup.1"));
        return ReadAll(Dir / "setup.1");
    }
    static std::optional<std::int64_t> Find(const Bytes& file) {
        platform::MemorySource source(file);
        return FindEmbeddedArchive(source);
    }
};

TEST_F(EmbeddedArchive, IsFoundWhereEachKindOfProgramImageEnds) {
    const Bytes archive = Archive();
    // Signing appends a certificate table after everything: it must not move the archive.
    const Bytes certificate(1000, 0x30);
    struct Case {
        const char* Name;
        Bytes Image;
        std::uint64_t End;
    };
    for (const Case& c : {Case{"PE", PeImage(), kPeImageEnd}, Case{"ELF64", Elf64Image(), kElf64ImageEnd},
                          Case{"ELF32", Elf32Image(), kElf32ImageEnd}}) {
        SCOPED_TRACE(c.Name);
        platform::MemorySource image(c.Image);
        EXPECT_EQ(ProgramImageEnd(image), c.End);
        EXPECT_EQ(Find(Concat(c.Image, archive)), static_cast<std::int64_t>(c.End));
        EXPECT_EQ(Find(Concat(Concat(c.Image, archive), certificate)), static_cast<std::int64_t>(c.End));
        EXPECT_EQ(Find(c.Image), std::nullopt) << "a program without an archive";
    }
    EXPECT_EQ(Find(archive), std::nullopt) << "a plain archive is not a program";
}

TEST_F(EmbeddedArchive, TheSameArchiveReadsFromTheProgramFileAsFromItsOwn) {
    const Bytes archive = Archive();
    const fs::path program = Dir / "product.run";
    WriteAll(program, Concat(Elf64Image(), archive));

    EXPECT_EQ(FindEmbeddedArchive(program.string()), static_cast<std::int64_t>(kElf64ImageEnd));
    EXPECT_EQ(FindEmbeddedArchive((Dir / "missing").string()), std::nullopt);
    EXPECT_EQ(FindEmbeddedArchive(""), std::nullopt);
}

TEST_F(EmbeddedArchive, OneCallOpensAProgramsArchiveOrThePlainArchiveOfAVolume) {
    const Bytes archive = Archive();
    const fs::path program = Dir / "product.run";
    WriteAll(program, Concat(Elf64Image(), archive));
    WriteAll(Dir / "bare.run", Elf64Image());

    TQarvCompress inside;
    OpenArchive(inside, program.string());
    EXPECT_EQ(inside.CompressedFile(), program.string());
    EXPECT_EQ(inside.ArchiveOffset, static_cast<std::int64_t>(kElf64ImageEnd));
    EXPECT_EQ(inside.GetFileCount(), 2);

    TQarvCompress plain;
    OpenArchive(plain, (Dir / "setup.3").string());
    EXPECT_EQ(plain.CompressedFile(), (Dir / "setup.1").string());
    EXPECT_EQ(plain.ArchiveOffset, 0);
    EXPECT_EQ(plain.GetFileCount(), 2);

    // The loader's first choice only: anything but a program with an archive leaves the component alone.
    for (const fs::path& other : {Dir / "bare.run", Dir / "setup.1", Dir / "missing"}) {
        EXPECT_EQ(OpenEmbeddedArchive(plain, other.string()), EmbeddedArchiveKind::None) << other;
        EXPECT_EQ(plain.CompressedFile(), (Dir / "setup.1").string());
    }
    EXPECT_EQ(OpenEmbeddedArchive(plain, program.string()), EmbeddedArchiveKind::Whole);
    EXPECT_EQ(plain.CompressedFile(), program.string());
}

// Headers that lie: each must give "no archive", never a read outside the
// file or an offset that wrapped around.
TEST_F(EmbeddedArchive, HostileHeadersFindNothing) {
    const Bytes archive = Archive();
    struct Case {
        const char* Name;
        std::function<Bytes()> Make;
    };
    const std::vector<Case> cases = {
        {"PE signature offset past the end", [&] { Bytes b = Concat(PeImage(), archive); Put(b, 0x3C, 0xFFFFFFF0, 4); return b; }},
        {"PE without its signature", [&] { Bytes b = Concat(PeImage(), archive); Put(b, 0x40, 0x00004551, 4); return b; }},
        {"PE section raw data past the end", [&] { Bytes b = Concat(PeImage(), archive); Put(b, kPeSectionTable + 20, 0xFFFFFF00, 4); return b; }},
        {"PE section table past the end", [&] { Bytes b = Concat(PeImage(), archive); Put(b, 0x46, 0xFFFF, 2); return b; }},
        {"PE optional header past the end", [&] { Bytes b = Concat(PeImage(), archive); Put(b, 0x54, 0xFFFF, 2); Put(b, 0x46, 0x4000, 2); return b; }},
        {"ELF section table offset wraps", [&] { Bytes b = Concat(Elf64Image(), archive); Put(b, 0x28, ~std::uint64_t{0} - 8, 8); return b; }},
        {"ELF section data size wraps", [&] { Bytes b = Concat(Elf64Image(), archive); Put(b, 0x200 + 0x20, ~std::uint64_t{0}, 8); return b; }},
        {"ELF segment past the end", [&] { Bytes b = Concat(Elf64Image(), archive); Put(b, 64 + 0x20, 1u << 30, 8); return b; }},
        {"ELF entries smaller than their fields", [&] { Bytes b = Concat(Elf64Image(), archive); Put(b, 0x3A, 8, 2); return b; }},
        {"ELF of an unknown class", [&] { Bytes b = Concat(Elf64Image(), archive); b[4] = 3; return b; }},
        {"archive cut short", [&] { Bytes b = Concat(PeImage(), archive); b.resize(kPeImageEnd + 100); return b; }},
        {"record count of zero", [&] { Bytes b = Concat(PeImage(), archive); Put(b, kPeImageEnd, 0, 4); return b; }},
        {"record count the file cannot hold", [&] { Bytes b = Concat(PeImage(), archive); Put(b, kPeImageEnd, 0x7FFFFFFF, 4); return b; }},
        {"first record without a name", [&] { Bytes b = Concat(PeImage(), archive); b[kPeImageEnd + 5 + TFileHeaderRec::kFileName] = 0; return b; }},
        {"first record from volume 0 to volume 1", [&] { Bytes b = Concat(PeImage(), archive); b[kPeImageEnd + 5 + TFileHeaderRec::kFirstVolume] = 0; return b; }},
        {"first record's data past the end", [&] { Bytes b = Concat(PeImage(), archive); Put(b, kPeImageEnd + 5 + TFileHeaderRec::kDataOffset, 0x7FFFFFFF, 4); return b; }},
        {"negative sizes", [&] { Bytes b = Concat(PeImage(), archive); Put(b, kPeImageEnd + 5 + TFileHeaderRec::kOriginalSize, 0xFFFFFFFF, 4); return b; }},
        {"a few bytes only", [&] { return Bytes{'M', 'Z'}; }},
        {"empty", [&] { return Bytes{}; }},
    };
    for (const Case& c : cases) EXPECT_EQ(Find(c.Make()), std::nullopt) << c.Name;
}

// What follows a program's image, told apart: nothing (the loader then
// looks for setup.1), a whole archive, what is left of one (a download cut
// short, a broken directory: never a reason to look elsewhere), or another
// tool's data.
TEST_F(EmbeddedArchive, TellsNothingFromAWholeADamagedAndAForeignArchive) {
    const Bytes archive = Archive();
    const Bytes pe = PeImage();
    // A certificate table that the headers describe, as signing writes it.
    const auto signedFile = [&](Bytes file, std::size_t padding) {
        file.resize(file.size() + padding, 0);
        Put(file, 0x58 + 0x70 + 4 * 8, file.size(), 4);  // PE32+ data directory 4: file offset
        Put(file, 0x58 + 0x70 + 4 * 8 + 4, 1000, 4);    // and size
        file.resize(file.size() + 1000, 0x30);
        return file;
    };
    Bytes peHeader = pe;
    Put(peHeader, 0x58, 0x20B, 2);    // optional header magic: PE32+
    Put(peHeader, 0x58 + 108, 16, 4);  // NumberOfRvaAndSizes
    const auto cut = [&](std::size_t keep) {
        Bytes b = Concat(Elf64Image(), archive);
        b.resize(kElf64ImageEnd + keep);
        return b;
    };
    struct Case {
        const char* Name;
        Bytes File;
        EmbeddedArchiveKind Kind;
    };
    using enum EmbeddedArchiveKind;
    const std::vector<Case> cases = {
        {"a loader alone", Elf64Image(), None},
        {"a signed loader alone", signedFile(peHeader, 0), None},
        {"a signed loader, its table padded", signedFile(peHeader, 7), None},
        {"a single-file setup", Concat(Elf64Image(), archive), Whole},
        {"a signed single-file setup", signedFile(Concat(peHeader, archive), 0), Whole},
        {"cut within the record count", cut(2), Damaged},
        {"cut within the first record", cut(100), Damaged},
        {"cut within the last member's data", cut(archive.size() - 1), Damaged},
        {"signed, then cut in the archive", [&] { Bytes b = signedFile(Concat(peHeader, archive), 0);
                                                  b.resize(kPeImageEnd + archive.size() - 10); return b; }(), Damaged},
        {"a second record without a name", [&] { Bytes b = Concat(Elf64Image(), archive);
                                                 b[kElf64ImageEnd + 5 + TFileHeaderRec::kSize + TFileHeaderRec::kFileName] = 0;
                                                 return b; }(), Damaged},
        {"another tool's data", Concat(Elf64Image(), Bytes(4000, 0xEE)), Foreign},
        {"a record count of zero", [&] { Bytes b = Concat(Elf64Image(), archive); Put(b, kElf64ImageEnd, 0, 4); return b; }(),
         Foreign},
    };
    for (const Case& c : cases) {
        platform::MemorySource source(c.File);
        const EmbeddedArchiveSearch found = LocateEmbeddedArchive(source);
        EXPECT_EQ(found.Kind, c.Kind) << c.Name;
        if (c.Kind == Whole) {
            EXPECT_EQ(static_cast<std::uint64_t>(found.Offset), c.File[0] == 'M' ? kPeImageEnd : kElf64ImageEnd) << c.Name;
        }
    }
}

}  // namespace
}  // namespace qarv::test

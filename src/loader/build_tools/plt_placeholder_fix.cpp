// plt_placeholder_fix PROGRAM: a build step for the static x86_64 loader.
//
// GNU ld leaves an empty relocation (R_X86_64_NONE) in a static
// position-independent program's .rela.plt where it dropped an indirect
// function's entry. The kernel and newer dynamic loaders never look at it,
// but a dynamic loader older than glibc 2.33, asked to run the program
// (`ld.so ./product.run`), refuses the whole program for it ("unexpected
// PLT reloc type 0x00"). Each such entry becomes a copy of another entry of
// the table: an indirect-function relocation applied twice writes the same
// address twice. A program without such an entry is left as it was.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kNone = 0;         // R_X86_64_NONE
constexpr std::uint32_t kIrelative = 37;   // R_X86_64_IRELATIVE
constexpr std::size_t kRelaSize = 24;      // Elf64_Rela
constexpr std::size_t kSectionSize = 64;   // Elf64_Shdr

template <typename T>
bool ReadAt(const std::vector<unsigned char>& file, std::uint64_t offset, T& value) {
    if (offset > file.size() || file.size() - offset < sizeof value) return false;
    std::memcpy(&value, file.data() + offset, sizeof value);
    return true;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "plt_placeholder_fix: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: plt_placeholder_fix PROGRAM");
    std::vector<unsigned char> file;
    {
        std::ifstream in(argv[1], std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), {});
        if (!in.good() && !in.eof()) return Fail(std::string("cannot read ") + argv[1]);
    }
    const unsigned char elf64LittleX86_64[] = {0x7F, 'E', 'L', 'F', 2, 1};
    std::uint16_t machine = 0, sectionEntry = 0, sectionCount = 0, namesIndex = 0;
    std::uint64_t sectionTable = 0;
    if (file.size() < 64 || std::memcmp(file.data(), elf64LittleX86_64, sizeof elf64LittleX86_64) != 0 ||
        !ReadAt(file, 0x12, machine) || machine != 62 || !ReadAt(file, 0x28, sectionTable) ||
        !ReadAt(file, 0x3A, sectionEntry) || !ReadAt(file, 0x3C, sectionCount) || !ReadAt(file, 0x3E, namesIndex) ||
        sectionEntry != kSectionSize || namesIndex >= sectionCount)
        return Fail(std::string(argv[1]) + " is not an x86_64 program with sections");
    const auto section = [&](std::uint16_t index, std::uint64_t field, auto& value) {
        return ReadAt(file, sectionTable + std::uint64_t{index} * kSectionSize + field, value);
    };
    std::uint64_t names = 0;
    if (!section(namesIndex, 0x18, names) || names > file.size()) return Fail("malformed section table");

    int fixed = 0;
    for (std::uint16_t index = 0; index < sectionCount; ++index) {
        std::uint32_t nameOffset = 0;
        std::uint64_t offset = 0, size = 0;
        if (!section(index, 0x00, nameOffset) || !section(index, 0x18, offset) || !section(index, 0x20, size))
            return Fail("malformed section table");
        const char wanted[] = ".rela.plt";
        if (nameOffset > file.size() - names || file.size() - names - nameOffset < sizeof wanted ||
            std::memcmp(file.data() + names + nameOffset, wanted, sizeof wanted) != 0)
            continue;
        if (offset > file.size() || size > file.size() - offset || size % kRelaSize != 0)
            return Fail("malformed .rela.plt");
        // The first indirect-function entry serves as the copy.
        const unsigned char* copy = nullptr;
        for (std::uint64_t at = offset; at < offset + size; at += kRelaSize) {
            std::uint64_t info = 0;
            (void)ReadAt(file, at + 8, info);
            if (static_cast<std::uint32_t>(info) == kIrelative && copy == nullptr) copy = file.data() + at;
        }
        for (std::uint64_t at = offset; at < offset + size; at += kRelaSize) {
            std::uint64_t info = 0;
            (void)ReadAt(file, at + 8, info);
            if (static_cast<std::uint32_t>(info) != kNone) continue;
            if (copy == nullptr) return Fail("an empty .rela.plt entry and no indirect-function entry to copy");
            std::memcpy(file.data() + at, copy, kRelaSize);
            ++fixed;
        }
    }
    if (fixed == 0) return 0;
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) return Fail(std::string("cannot write ") + argv[1]);
    return 0;
}

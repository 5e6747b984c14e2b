/*
 * Tells a program's own image from what follows it by the headers alone, trying ELF first and PE
 * after it. In a Windows program a certificate table at or behind the image's end marks where the
 * appended bytes stop; otherwise they run to the file's end. ProgramImageEnd goes through the same
 * read and keeps just the one value.
 */
#include "image/program_layout.hpp"

#include "image/elf_image.hpp"
#include "image/pe_image.hpp"

namespace qarv {

std::optional<ProgramLayout> ReadProgramLayout(platform::ByteSource& file) {
    const std::uint64_t size = file.Size();
    if (IsElfFile(file)) {
        const std::optional<std::uint64_t> end = ElfImageEnd(file);
        if (!end) return std::nullopt;
        return ProgramLayout{ProgramKind::Linux, *end, size, false};
    }
    const std::optional<PeImage> pe = PeImage::Read(file);
    const std::optional<std::uint64_t> end = pe ? pe->ImageEnd() : std::nullopt;
    if (!end) return std::nullopt;
    ProgramLayout layout{ProgramKind::Windows, *end, size, false};
    // The certificate directory's "RVA" is a file offset; a table that does
    // not lie behind the image is no signature of it.
    const std::optional<PeDataDirectory> certificates = pe->DataDirectory(PeImage::kCertificateDirectory);
    // With an image end of 1000 and a file of 5000 bytes, a table at 4200 leaves 1000 to 4200 as
    // the appended bytes.
    if (certificates && certificates->Size != 0 && certificates->Rva >= *end && certificates->Rva <= size) {
        layout.AppendedEnd = certificates->Rva;
        layout.Signed = layout.AppendedEnd < size;
    }
    return layout;
}

std::optional<std::uint64_t> ProgramImageEnd(platform::ByteSource& file) {
    const std::optional<ProgramLayout> layout = ReadProgramLayout(file);
    if (!layout) return std::nullopt;
    return layout->ImageEnd;
}

}  // namespace qarv

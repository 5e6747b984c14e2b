// Writes the seed inputs of the resource and icon fuzzers: whole programs
// and icon files as the writer makes them, and the hostile shapes that were
// found to break the code before (each named by its file). Made at build
// time from the library and the tests' PE builder, so no binary is kept.
// Usage: make_seeds FOLDER   (writes FOLDER/fuzz_image, FOLDER/fuzz_icon)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/pe_builder.hpp"
#include "image/pe_layout.hpp"
#include "image/identity_resources.hpp"
#include "image/resource_writer.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qarv::pe_layout;
using Bytes = std::vector<std::uint8_t>;
using qarv::test::PutLe16;
using qarv::test::PutLe32;

// An .ico of `count` entries of `size` bytes, each at `offset` (0: each
// behind the one before, as a real icon file lays them out).
Bytes Icon(std::size_t count, std::uint32_t size, std::uint32_t offset = 0) {
    const std::size_t directoryEnd = 6 + 16 * count;
    Bytes ico(directoryEnd, 0);
    PutLe16(ico, 2, 1);
    PutLe16(ico, 4, static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::uint32_t>(offset != 0 ? offset : ico.size());
        PutLe32(ico, 6 + 16 * i + 8, size);
        PutLe32(ico, 6 + 16 * i + 12, at);
        if (offset == 0) ico.resize(ico.size() + size, static_cast<std::uint8_t>(i));
    }
    if (offset != 0) ico.resize(std::max<std::size_t>(ico.size(), offset + size), 0x55);
    return ico;
}

// A small program whose resources the writer laid out: a version resource,
// an icon of two images, a named resource.
Bytes ProgramWithResources() {
    Bytes rsrc(16, 0);
    qarv::test::PeImage plain = qarv::test::WrapInPe(rsrc);
    qarv::test::AddLinkerHeaders(plain);
    qarv::ResourceTree tree;
    qarv::SetVersionResource(tree, qarv::test::Encode(qarv::test::SimpleVersionRoot()));
    (void)qarv::SetIcon(tree, Icon(2, 40));
    qarv::Resource named;
    named.Type.Text = u"PAYLOAD";
    named.Name.Text = u"notes";
    named.Data = {1, 2, 3};
    tree.Add(named);
    const qarv::Outcome<Bytes> laidOut = qarv::ReplaceResources(plain.Bytes, tree);
    return laidOut ? *laidOut : plain.Bytes;
}

void Write(const fs::path& file, const Bytes& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    const fs::path resources = fs::path(argv[1]) / "fuzz_image";
    const fs::path icons = fs::path(argv[1]) / "fuzz_icon";

    const Bytes program = ProgramWithResources();
    Write(resources / "program_with_resources", program);
    qarv::test::PeImage built = qarv::test::BuildPe(qarv::test::Encode(qarv::test::SimpleVersionRoot()));
    qarv::test::AddLinkerHeaders(built);
    Write(resources / "version_only", built.Bytes);
    Bytes claim = built.Bytes;  // a data entry claiming almost 4 GiB
    PutLe32(claim, built.Layout.DataEntry + 4, 0xFFFF'FFF0u);
    Write(resources / "data_claiming_4_GiB", claim);
    Bytes loop = built.Bytes;  // the type directory's entry leads back to the root
    PutLe32(loop, built.Layout.RootDirectory + 16 + 4, kResourceHighBit);
    Write(resources / "directory_back_to_the_root", loop);
    Bytes overlapping = built.Bytes;  // the section table runs past the headers' end
    PutLe32(overlapping, built.Layout.OptionalHeader + kOptSizeOfHeaders, 0x100);
    Write(resources / "table_past_size_of_headers", overlapping);
    Bytes noData = built.Bytes;  // 368 bytes: one section without file data, no room for another
    const auto tableEnd = static_cast<std::uint32_t>(built.Layout.SectionHeader + kSectionHeaderSize);
    PutLe32(noData, built.Layout.SectionHeader + kSectionSizeOfRawData, 0);
    PutLe32(noData, built.Layout.ResourceDirectory, 0);
    PutLe32(noData, built.Layout.OptionalHeader + kOptSizeOfHeaders, tableEnd);
    noData.resize(tableEnd);
    Write(resources / "section_without_data_headers_fill_the_file", noData);

    Bytes elf(64, 0);  // an ELF64 header alone, then bytes that follow the image
    elf[0] = 0x7F, elf[1] = 'E', elf[2] = 'L', elf[3] = 'F', elf[4] = 2, elf[5] = 1;
    elf.resize(80, 'a');
    Write(resources / "elf_header_then_data", elf);

    Write(icons / "two_images", Icon(2, 40));
    Write(icons / "images_sharing_one_block", Icon(100, 64, 6 + 16 * 100));
    Write(icons / "image_over_the_directory", Icon(1, 64, 2));
    std::printf("seeds written to %s\n", argv[1]);
    return 0;
}

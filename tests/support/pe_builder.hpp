#pragma once
// Version resources and PE images built field by field, so that a test can
// break exactly one field and say which.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qarv::test {

// One node of a version resource. The value is stored as given; ValueLength
// is the stored length field (UTF-16 units for texts, bytes otherwise) and
// may be set to lie.
struct VersionNode {
    std::u16string Key;
    bool Text = false;
    std::vector<std::uint8_t> Value;
    std::uint16_t ValueLength = 0;
    std::vector<VersionNode> Children;
};

[[nodiscard]] VersionNode TextNode(std::u16string key, std::u16string text);  // text with its terminating zero
[[nodiscard]] VersionNode GroupNode(std::u16string key, std::vector<VersionNode> children);
[[nodiscard]] std::vector<std::uint8_t> FixedFileInfo(std::uint32_t fileMS, std::uint32_t fileLS,
                                                      std::uint32_t productMS, std::uint32_t productLS,
                                                      std::uint32_t os, std::uint32_t type, std::uint32_t subtype);
// The root "VS_VERSION_INFO" with the fixed information and the children given.
[[nodiscard]] VersionNode VersionRoot(std::vector<std::uint8_t> fixed, std::vector<VersionNode> children);
// A root for version 1.2.3.4 with one string table "040904E4" holding CompanyName "Acme".
[[nodiscard]] VersionNode SimpleVersionRoot();

// The node with its children, lengths filled in, each part on a 4-byte boundary.
[[nodiscard]] std::vector<std::uint8_t> Encode(const VersionNode& node);

// File offsets of the fields that the malformed-file tests break.
struct PeLayout {
    std::size_t PeOffsetField = 0x3C;
    std::size_t FileHeader = 0;            // after "PE\0\0"
    std::size_t OptionalHeader = 0;
    std::size_t DirectoryCountField = 0;
    std::size_t ResourceDirectory = 0;     // data directory 2: RVA, size
    std::size_t SectionHeader = 0;
    std::size_t RootDirectory = 0;         // resource directories: 16-byte header, then entries
    std::size_t TypeDirectory = 0;
    std::size_t LanguageDirectory = 0;
    std::size_t DataEntry = 0;
    std::size_t Data = 0;
};

struct PeImage {
    std::vector<std::uint8_t> Bytes;
    PeLayout Layout;
};

struct LanguageResource {
    std::uint16_t Language;
    std::vector<std::uint8_t> Data;
};

// A minimal image, PE32+ or PE32, with one ".rsrc" section that holds each
// resource as type 16, name 1, in its language. The layout names the first
// language's data entry and data.
[[nodiscard]] PeImage BuildPe(const std::vector<LanguageResource>& versions, bool pe32Plus = true);
// A minimal image whose one section ".rsrc", at RVA 0x1000 and file offset
// 0x200, holds `rsrc` as it is; the layout names the headers and the section.
[[nodiscard]] PeImage WrapInPe(std::span<const std::uint8_t> rsrc, bool pe32Plus = true);
// Gives a minimal image the header fields a linker fills and a writer checks
// (alignments, SizeOfImage, SizeOfHeaders). Left out by default: the
// version readers' tests hold our reader against the system's, which maps
// an image with them differently.
void AddLinkerHeaders(PeImage& image);
// The same for one resource in language 0x0409.
[[nodiscard]] PeImage BuildPe(std::span<const std::uint8_t> versionResource, bool pe32Plus = true);

void PutLe16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value);
void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);

}  // namespace qarv::test

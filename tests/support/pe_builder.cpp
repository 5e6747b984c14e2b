/*
 * Builds version resources and small PE images in memory, as byte vectors. A tree of version nodes
 * is encoded recursively into one block, the block goes behind resource directories, and the
 * result is wrapped in headers with a single section. The layout filled in on the way gives file
 * offsets, through which a test can overwrite a field afterwards. The headers a linker would add
 * come last, as they are worked out from the finished section header.
 */
#include "support/pe_builder.hpp"

#include <algorithm>

namespace qarv::test {
namespace {

// Low byte first: 0x1234 is stored as 34 12. Append32 relies on this, writing its low half before
// its high half.
void Append16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Append16(out, static_cast<std::uint16_t>(v));
    Append16(out, static_cast<std::uint16_t>(v >> 16));
}

// Pads by the vector's own size, so the result is aligned in the file only if the vector's first
// byte lands on a 4-byte boundary there.
void Pad4(std::vector<std::uint8_t>& out) {
    while (out.size() % 4) out.push_back(0);
}

std::vector<std::uint8_t> Utf16Bytes(const std::u16string& s) {
    std::vector<std::uint8_t> out;
    for (char16_t c : s) Append16(out, static_cast<std::uint16_t>(c));
    return out;
}

// The same section byte has two addresses: byte 0x58 of the section is RVA 0x1058 once mapped, but
// offset 0x258 in the file. Data entries and directories store the first form, PeLayout the
// second.
constexpr std::uint32_t kSectionRva = 0x1000;
constexpr std::size_t kSectionFileOffset = 0x200;

}  // namespace

VersionNode TextNode(std::u16string key, std::u16string text) {
    // The zero is part of the value and counts in its length, which is in UTF-16 units: "Acme"
    // gives a ValueLength of 5 and 10 value bytes.
    VersionNode node{std::move(key), true, Utf16Bytes(text + u'\0'), 0, {}};
    node.ValueLength = static_cast<std::uint16_t>(text.size() + 1);
    return node;
}

VersionNode GroupNode(std::u16string key, std::vector<VersionNode> children) {
    return VersionNode{std::move(key), true, {}, 0, std::move(children)};
}

std::vector<std::uint8_t> FixedFileInfo(std::uint32_t fileMS, std::uint32_t fileLS, std::uint32_t productMS,
                                        std::uint32_t productLS, std::uint32_t os, std::uint32_t type,
                                        std::uint32_t subtype) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t v : {0xFEEF04BDu, 0x00010000u, fileMS, fileLS, productMS, productLS, 0x3Fu, 0u, os, type,
                            subtype, 0u, 0u})
        Append32(out, v);
    return out;
}

VersionNode VersionRoot(std::vector<std::uint8_t> fixed, std::vector<VersionNode> children) {
    VersionNode root{u"VS_VERSION_INFO", false, std::move(fixed), 0, std::move(children)};
    // This value is binary, so its length is in bytes, 52 for the result of FixedFileInfo, and not
    // in UTF-16 units as in TextNode.
    root.ValueLength = static_cast<std::uint16_t>(root.Value.size());
    return root;
}

VersionNode SimpleVersionRoot() {
    return VersionRoot(FixedFileInfo(0x00010002, 0x00030004, 0x00010002, 0x00030004, 0x40004, 1, 0),
                       {GroupNode(u"StringFileInfo", {GroupNode(u"040904E4", {TextNode(u"CompanyName", u"Acme")})})});
}

// Encodes depth first, with each child in a vector of its own. For CompanyName "Acme" the header
// takes 6 bytes and the key 24, padding brings 30 to 32, and the value ends the node at 42.
// ValueLength is copied as the node has it, never recomputed, so a wrong one reaches the output.
std::vector<std::uint8_t> Encode(const VersionNode& node) {
    std::vector<std::uint8_t> out;
    Append16(out, 0);  // length, filled in below
    Append16(out, node.ValueLength);
    Append16(out, node.Text ? 1 : 0);
    const auto key = Utf16Bytes(node.Key + u'\0');
    out.insert(out.end(), key.begin(), key.end());
    Pad4(out);
    out.insert(out.end(), node.Value.begin(), node.Value.end());
    for (const VersionNode& child : node.Children) {
        // Padding goes before a child and not after it, so the parent's length ends at the last
        // child's last byte. It also puts the child on a 4-byte boundary, which makes the child's
        // own padding come out right in the parent.
        Pad4(out);
        const auto encoded = Encode(child);
        out.insert(out.end(), encoded.begin(), encoded.end());
    }
    out[0] = static_cast<std::uint8_t>(out.size());
    out[1] = static_cast<std::uint8_t>(out.size() >> 8);
    return out;
}

void PutLe16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
    // at() throws when the offset lies outside the vector, so a wrong offset stops the test
    // instead of writing elsewhere.
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    PutLe16(bytes, offset, static_cast<std::uint16_t>(value));
    PutLe16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

PeImage BuildPe(const std::vector<LanguageResource>& versions, bool pe32Plus) {
    PeImage image;
    PeLayout& at = image.Layout;
    const auto count = static_cast<std::uint32_t>(versions.size());

    // Resource section: type and name directories of one entry each, the
    // language directory, a data entry per language, then the data.
    std::vector<std::uint8_t> rsrc;
    const auto directoryHeader = [&](std::uint16_t entries) {
        for (int i = 0; i < 3; ++i) Append32(rsrc, 0);  // characteristics, time stamp, version
        Append16(rsrc, 0);                               // named entries
        Append16(rsrc, entries);                         // id entries
    };
    // The top bit of an entry's offset says that it leads to another directory; without it the
    // offset leads to a data entry. Offsets count from the start of the section.
    constexpr std::uint32_t kSubdirectory = 0x80000000u;
    constexpr std::uint32_t kTypeDirectory = 0x18, kLanguageDirectory = 0x30;
    // A directory is a 16-byte header and 8 bytes per entry. For two languages the data entries
    // start at 0x30 + 16 + 16 = 0x50 and the data at 0x50 + 32 = 0x70.
    const std::uint32_t firstDataEntry = kLanguageDirectory + 16 + 8 * count;
    const std::uint32_t firstData = firstDataEntry + 16 * count;
    directoryHeader(1);
    Append32(rsrc, 16);
    Append32(rsrc, kSubdirectory | kTypeDirectory);
    directoryHeader(1);
    Append32(rsrc, 1);
    Append32(rsrc, kSubdirectory | kLanguageDirectory);
    directoryHeader(static_cast<std::uint16_t>(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        Append32(rsrc, versions[i].Language);
        Append32(rsrc, firstDataEntry + 16 * i);
    }
    std::uint32_t data = firstData;
    for (const auto& v : versions) {
        Append32(rsrc, kSectionRva + data);
        Append32(rsrc, static_cast<std::uint32_t>(v.Data.size()));
        Append32(rsrc, 0);  // code page
        Append32(rsrc, 0);  // reserved
        // Rounds up just as Pad4 does when the data is appended below: 10 bytes advance by 12. If
        // the two differed, the later data entries would point into the wrong resource.
        data += static_cast<std::uint32_t>((v.Data.size() + 3) & ~std::size_t{3});
    }
    for (const auto& v : versions) {
        rsrc.insert(rsrc.end(), v.Data.begin(), v.Data.end());
        Pad4(rsrc);
    }

    // This replaces the whole image, layout included, so the resource offsets can be set only
    // after it. The reference `at` still names the layout of this same object.
    image = WrapInPe(rsrc, pe32Plus);
    at.RootDirectory = kSectionFileOffset;
    at.TypeDirectory = kSectionFileOffset + kTypeDirectory;
    at.LanguageDirectory = kSectionFileOffset + kLanguageDirectory;
    at.DataEntry = kSectionFileOffset + firstDataEntry;
    at.Data = kSectionFileOffset + firstData;
    return image;
}

PeImage WrapInPe(std::span<const std::uint8_t> rsrc, bool pe32Plus) {
    PeImage image;
    PeLayout& at = image.Layout;
    std::vector<std::uint8_t>& b = image.Bytes;
    // The fixed part and 16 directories of 8 bytes: 112 + 128 for PE32+, 96 + 128 for PE32.
    const std::uint16_t optionalSize = pe32Plus ? 240 : 224;
    // The header area is zeroed at full size first, since PutLe16 and PutLe32 overwrite bytes and
    // do not grow the vector.
    b.assign(kSectionFileOffset, 0);
    b[0] = 'M', b[1] = 'Z';
    PutLe32(b, at.PeOffsetField, 0x40);
    b[0x40] = 'P', b[0x41] = 'E';
    at.FileHeader = 0x44;
    PutLe16(b, at.FileHeader, pe32Plus ? 0x8664 : 0x14C);  // machine
    PutLe16(b, at.FileHeader + 2, 1);                      // sections
    PutLe16(b, at.FileHeader + 16, optionalSize);
    PutLe16(b, at.FileHeader + 18, 0x0022);                // executable, large-address aware
    at.OptionalHeader = at.FileHeader + 20;
    PutLe16(b, at.OptionalHeader, pe32Plus ? 0x20B : 0x10B);
    at.DirectoryCountField = at.OptionalHeader + (pe32Plus ? 108 : 92);
    PutLe32(b, at.DirectoryCountField, 16);
    // Past the 4-byte count and the first two directories, 8 bytes each.
    at.ResourceDirectory = at.DirectoryCountField + 4 + 2 * 8;
    PutLe32(b, at.ResourceDirectory, kSectionRva);
    PutLe32(b, at.ResourceDirectory + 4, static_cast<std::uint32_t>(rsrc.size()));
    at.SectionHeader = at.OptionalHeader + optionalSize;
    std::copy_n(".rsrc", 5, b.begin() + static_cast<std::ptrdiff_t>(at.SectionHeader));
    // The size in the file is rounded up to 0x200: 100 bytes take 0x200, 0x201 bytes take 0x400.
    // The virtual size keeps the exact length.
    const auto rawSize = static_cast<std::uint32_t>((rsrc.size() + 0x1FF) & ~std::size_t{0x1FF});
    PutLe32(b, at.SectionHeader + 8, static_cast<std::uint32_t>(rsrc.size()));  // virtual size
    PutLe32(b, at.SectionHeader + 12, kSectionRva);
    PutLe32(b, at.SectionHeader + 16, rawSize);
    PutLe32(b, at.SectionHeader + 20, static_cast<std::uint32_t>(kSectionFileOffset));

    at.RootDirectory = kSectionFileOffset;
    b.insert(b.end(), rsrc.begin(), rsrc.end());
    b.resize(kSectionFileOffset + rawSize, 0);
    return image;
}

void AddLinkerHeaders(PeImage& image) {
    std::vector<std::uint8_t>& b = image.Bytes;
    const std::size_t opt = image.Layout.OptionalHeader;
    std::uint32_t virtualSize = 0;
    // Reads the little-endian virtual size back from its highest byte down, so the section header
    // must be complete before this function is called.
    for (std::size_t i = 4; i-- > 0;) virtualSize = virtualSize << 8 | b[image.Layout.SectionHeader + 8 + i];
    PutLe32(b, opt + 32, 0x1000);                                               // section alignment
    PutLe32(b, opt + 36, 0x200);                                                // file alignment
    // The section's address plus its size rounded up to whole 0x1000 units: a virtual size of
    // 0x300 gives 0x2000.
    PutLe32(b, opt + 56, kSectionRva + ((virtualSize + 0xFFF) & ~0xFFFu));      // SizeOfImage
    PutLe32(b, opt + 60, static_cast<std::uint32_t>(kSectionFileOffset));      // SizeOfHeaders
}

PeImage BuildPe(std::span<const std::uint8_t> versionResource, bool pe32Plus) {
    return BuildPe({{0x0409, std::vector<std::uint8_t>(versionResource.begin(), versionResource.end())}}, pe32Plus);
}

}  // namespace qarv::test

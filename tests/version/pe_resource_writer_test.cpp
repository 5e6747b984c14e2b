// The resource writer that gives a single-file setup the product's identity:
// every loader image (x86_64 and i686, with resources or without) takes the
// installer's version information, another file's, or an icon of several
// sizes, and stays an image that our reader reads back and whose headers add up.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_source.hpp"
#include "platform/version_library.hpp"
#include "util/little_endian.hpp"
#include "image/pe_image.hpp"
#include "image/identity_resources.hpp"
#include "image/pe_checksum.hpp"
#include "image/resource_writer.hpp"
#include "version/pe_version_reader.hpp"
#include "version/version_info_reader.hpp"
#include "version_test_support.hpp"

namespace qarv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An .ico of square 32-bit images of the given sizes, each image a
// BITMAPINFOHEADER (height doubled for the mask), its pixels and its mask.
Bytes IconFile(const std::vector<int>& sizes) {
    std::vector<Bytes> images;
    for (const int n : sizes) {
        Bytes image(40, 0);
        PutLe32(&image[0], 40);
        PutLe32(&image[4], static_cast<std::uint32_t>(n));
        PutLe32(&image[8], static_cast<std::uint32_t>(2 * n));
        PutLe16(&image[12], 1);
        PutLe16(&image[14], 32);
        for (int i = 0; i < n * n; ++i) image.insert(image.end(), {static_cast<std::uint8_t>(n), 0x40, 0x80, 0xFF});
        image.resize(image.size() + static_cast<std::size_t>((n + 31) / 32 * 4 * n), 0);
        images.push_back(image);
    }
    Bytes ico(6 + 16 * images.size(), 0);
    PutLe16(&ico[2], 1);
    PutLe16(&ico[4], static_cast<std::uint16_t>(images.size()));
    for (std::size_t i = 0; i < images.size(); ++i) {
        std::uint8_t* entry = &ico[6 + 16 * i];
        entry[0] = entry[1] = static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]);
        PutLe16(entry + 4, 1);
        PutLe16(entry + 6, 32);
        PutLe32(entry + 8, static_cast<std::uint32_t>(images[i].size()));
        PutLe32(entry + 12, static_cast<std::uint32_t>(ico.size()));
        ico.insert(ico.end(), images[i].begin(), images[i].end());
    }
    return ico;
}

// The headers of a rebuilt image must describe it exactly: the image ends
// where the last section's data ends, SizeOfImage covers the last section on
// the section alignment, the resource directory names the resource section,
// and the checksum field holds the file's checksum.
void ExpectConsistentHeaders(const Bytes& image) {
    platform::MemorySource source(image);
    const std::optional<PeImage> pe = PeImage::Read(source);
    ASSERT_TRUE(pe.has_value());
    EXPECT_EQ(pe->Malformation(), std::nullopt);
    EXPECT_EQ(pe->ImageEnd(), image.size());
    const std::size_t opt = Le32(&image[0x3C]) + 24;
    const std::uint32_t sectionAlignment = Le32(&image[opt + 32]);
    const std::uint32_t fileAlignment = Le32(&image[opt + 36]);
    const std::size_t table = opt + Le16(&image[Le32(&image[0x3C]) + 4 + 16]);
    std::uint64_t end = 0;
    for (std::size_t i = 0; i < pe->Sections().size(); ++i) {
        const std::uint8_t* header = &image[table + 40 * i];
        end = std::max<std::uint64_t>(end, std::uint64_t{Le32(header + 12)} + Le32(header + 8));
        EXPECT_EQ(Le32(header + 16) % fileAlignment, 0u) << "raw size of section " << i;
        EXPECT_EQ(Le32(header + 20) % fileAlignment, 0u) << "raw data of section " << i;
    }
    EXPECT_EQ(Le32(&image[opt + 56]), (end + sectionAlignment - 1) / sectionAlignment * sectionAlignment);
    const std::optional<PeDataDirectory> resources = pe->DataDirectory(PeImage::kResourceDirectory);
    ASSERT_TRUE(resources.has_value());
    EXPECT_TRUE(pe->FileOffset(resources->Rva, resources->Size).has_value());
    EXPECT_EQ(pe->DataDirectory(4)->Size, 0u) << "no certificate table";
    EXPECT_EQ(Le32(&image[opt + 64]), PeChecksum(image, opt + 64));
}

ResourceTree TreeOf(const Bytes& image) {
    platform::MemorySource source(image);
    std::optional<ResourceTree> tree = ResourceTree::Read(source);
    EXPECT_TRUE(tree.has_value());
    return tree.value_or(ResourceTree{});
}

enum class Change { InstallersVersion, AnotherFilesVersion, Icon };

struct WriterCase {
    const char* Loader;  // x86_64 or i686, with a version resource or with no resources at all
    Change What;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.Loader << " " << static_cast<int>(c.What); }

class ResourceWriter : public ::testing::TestWithParam<WriterCase> {};

TEST_P(ResourceWriter, TheLoaderTakesTheProductsIdentityAndStaysAWholeImage) {
    QARV_REQUIRE_FIXTURES();
    const WriterCase& c = GetParam();
    const Bytes loader = test::ReadBytes(test::Fixture(c.Loader));
    ASSERT_FALSE(loader.empty());
    ResourceTree tree = TreeOf(loader);
    const std::size_t before = tree.Resources().size();

    const char* source = c.What == Change::InstallersVersion ? "unicode.exe" : "multilang32.dll";
    const Bytes version = ReadPeVersionResource(test::Fixture(source));
    const Bytes ico = IconFile({16, 32, 48, 256});
    if (c.What == Change::Icon) {
        ASSERT_TRUE(SetIcon(tree, ico));
    } else {
        ASSERT_FALSE(version.empty());
        SetVersionResource(tree, version);
    }
    const Outcome<Bytes> rebuilt = ReplaceResources(loader, tree);
    ASSERT_TRUE(rebuilt) << rebuilt.Reason();
    ExpectConsistentHeaders(*rebuilt);

    platform::MemorySource rebuiltSource(*rebuilt);
    const ResourceTree back = TreeOf(*rebuilt);
    if (c.What == Change::Icon) {
        // The loader's own version information stays beside the new icon.
        platform::MemorySource loaderSource(loader);
        EXPECT_EQ(ReadPeVersionResource(rebuiltSource), ReadPeVersionResource(loaderSource));
        const Resource* group = back.Find(kResourceGroupIcon);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(Le16(&group->Data[4]), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            const std::uint16_t number = Le16(&group->Data[6 + 14 * i + 12]);
            const std::uint8_t* entry = &ico[6 + 16 * i];
            const Bytes image(ico.begin() + Le32(entry + 12), ico.begin() + Le32(entry + 12) + Le32(entry + 8));
            bool found = false;
            for (const Resource& r : back.Resources())
                if (r.Type.Number == kResourceIcon && r.Name.Number == number) found = r.Data == image;
            EXPECT_TRUE(found) << "image " << i;
            EXPECT_TRUE(std::equal(entry, entry + 12, &group->Data[6 + 14 * i])) << "group entry " << i;
        }
        EXPECT_EQ(back.Resources().size(), before + 5);
    } else {
        EXPECT_EQ(ReadPeVersionResource(rebuiltSource), version);
        EXPECT_TRUE(test::SameStrings(test::ReadOwn(*rebuilt), test::ReadOwn(test::ReadBytes(test::Fixture(source)))));
#ifdef _WIN32
        // What the system's version library (wine's under the Windows builds' tests) reads from the file.
        ASSERT_NE(platform::SystemVersionLibrary(), nullptr);
        const test::TempFile written(*rebuilt);
        TVersionInfo system, expected;
        ReadVersionInfo(*platform::SystemVersionLibrary(), written.Path(), TLanguage::lnUSEnglish,
                        TCharacterSet::csMultilingual, system);
        ReadVersionInfo(*platform::SystemVersionLibrary(), test::Fixture(source), TLanguage::lnUSEnglish,
                        TCharacterSet::csMultilingual, expected);
        EXPECT_TRUE(test::SameStrings(system, expected));
        EXPECT_FALSE(test::AllEmpty(system));
#endif
        EXPECT_EQ(back.Resources().size(), std::max<std::size_t>(before, 1));
    }
}

// Each loader with each change: the first two have a resource section to lay
// out again, the last none, so the resources become a new last section.
std::vector<WriterCase> WriterCases() {
    std::vector<WriterCase> cases;
    for (const char* loader : {"app64.exe", "app32.exe", "multilang32.dll", "plain.exe"})
        for (const Change what : {Change::InstallersVersion, Change::AnotherFilesVersion, Change::Icon})
            cases.push_back({loader, what});
    return cases;
}

std::string WriterCaseName(const ::testing::TestParamInfo<WriterCase>& param) {
    static const char* const kChanges[] = {"InstallersVersion", "AnotherFilesVersion", "Icon"};
    return test::CaseName(param.param.Loader) + "_" + kChanges[static_cast<int>(param.param.What)];
}

INSTANTIATE_TEST_SUITE_P(Loaders, ResourceWriter, ::testing::ValuesIn(WriterCases()), WriterCaseName);

// Named types and names (what resource scripts write for a custom type) keep
// their texts through a read and a layout, and the image is laid out anew
// the same way twice: reproducible media need it.
TEST(ResourceTreeLayout, NamedResourcesSurviveAndTheLayoutIsStable) {
    QARV_REQUIRE_FIXTURES();
    const Bytes loader = test::ReadBytes(test::Fixture("app64.exe"));
    ResourceTree tree = TreeOf(loader);
    Resource named;
    named.Type.Text = u"PAYLOAD";
    named.Name.Text = u"notes";
    named.Language = 0x0407;
    named.Data = {1, 2, 3};
    tree.Add(named);
    const Outcome<Bytes> once = ReplaceResources(loader, tree);
    ASSERT_TRUE(once) << once.Reason();
    const Outcome<Bytes> twice = ReplaceResources(*once, TreeOf(*once));
    ASSERT_TRUE(twice) << twice.Reason();
    EXPECT_EQ(*once, *twice);
    bool found = false;
    const ResourceTree back = TreeOf(*once);
    for (const Resource& r : back.Resources())
        found = found || (r.Type.Text == u"PAYLOAD" && r.Name.Text == u"notes" && r.Language == 0x0407 && r.Data == named.Data);
    EXPECT_TRUE(found);
}

TEST(ResourceTreeLayout, AnythingButAnIconFileIsRefused) {
    Bytes ico = IconFile({16});
    EXPECT_TRUE(IsIconFile(ico));
    for (const std::size_t field : {std::size_t{2}, std::size_t{6 + 8}, std::size_t{6 + 12}}) {
        Bytes broken = ico;
        PutLe32(&broken[field], 0x7FFF'FFFF);
        EXPECT_FALSE(IsIconFile(broken)) << "field " << field;
    }
    EXPECT_FALSE(IsIconFile(Bytes{'t', 'e', 'x', 't'}));
    ResourceTree tree;
    EXPECT_FALSE(SetIcon(tree, Bytes(6, 0)));
    EXPECT_TRUE(tree.Resources().empty());
}

}  // namespace
}  // namespace qarv

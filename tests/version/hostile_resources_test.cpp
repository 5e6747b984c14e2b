// What `create --sfx` takes from outside to give a loader the product's
// identity (a loader image, an .ico, a program's resources) in the shapes a
// hostile file gives them: each is refused with a reason, in bounded time
// and memory, and nothing is written outside a buffer (the sanitizer build
// watches that).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/byte_source.hpp"
#include "support/pe_builder.hpp"
#include "util/little_endian.hpp"
#include "version_test_support.hpp"
#include "image/pe_image.hpp"
#include "image/pe_layout.hpp"
#include "image/identity_resources.hpp"
#include "image/resource_writer.hpp"

namespace qarv {
namespace {

using namespace pe_layout;
using Bytes = std::vector<std::uint8_t>;
using test::PutLe16;
using test::PutLe32;

constexpr std::uint32_t kSubdirectory = kResourceHighBit;

// A resource directory at `at` of `rsrc`: no named entries, `targets.size()`
// numbered ones, entry i named i + 1 and leading to targets[i].
void PutDirectory(Bytes& rsrc, std::size_t at, const std::vector<std::uint32_t>& targets, std::uint16_t named = 0) {
    rsrc.resize(std::max(rsrc.size(), at + kResourceDirectoryHeaderSize + targets.size() * kResourceEntrySize));
    PutLe16(rsrc, at + kResourceNamedEntriesField, named);
    PutLe16(rsrc, at + kResourceIdEntriesField, static_cast<std::uint16_t>(targets.size() - named));
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::size_t entry = at + kResourceDirectoryHeaderSize + i * kResourceEntrySize;
        PutLe32(rsrc, entry, static_cast<std::uint32_t>(i + 1));
        PutLe32(rsrc, entry + 4, targets[i]);
    }
}

std::optional<ResourceTree> ReadTree(const Bytes& image) {
    platform::MemorySource source(image);
    return ResourceTree::Read(source);
}

// The resource sections of hostile programs; the walk must give up on each.
struct HostileTree {
    const char* Name;
    std::function<Bytes()> Section;
};
// How the test list shows a case: by its name, not its bytes.
void PrintTo(const HostileTree& tree, std::ostream* out) { *out << tree.Name; }

const HostileTree kHostileTrees[] = {
    // One type, one name, one language whose data entry claims almost 4 GiB.
    {"data claiming 4 GiB", [] {
         Bytes rsrc;
         PutDirectory(rsrc, 0, {kSubdirectory | 0x18});
         PutDirectory(rsrc, 0x18, {kSubdirectory | 0x30});
         PutDirectory(rsrc, 0x30, {0x48});
         rsrc.resize(0x58);
         PutLe32(rsrc, 0x48, 0x1000 + 0x58);
         PutLe32(rsrc, 0x4C, 0xFFFF'FFF0u);
         return rsrc;
     }},
    // Both 16-bit counts at their largest, every entry leading back to the root.
    {"a directory of 131,070 entries", [] {
         Bytes rsrc;
         PutDirectory(rsrc, 0, std::vector<std::uint32_t>(131070, kSubdirectory));
         PutLe16(rsrc, kResourceNamedEntriesField, 0xFFFF);
         PutLe16(rsrc, kResourceIdEntriesField, 0xFFFF);
         return rsrc;
     }},
    // 16,384 types that all lead to one directory of 16,384 names, each with
    // no language: no resource is ever found, and without a bound on the
    // entries visited the walk would take 2^28 steps.
    {"names without languages, visited again and again", [] {
         Bytes rsrc;
         const std::size_t names = 16 + 16384 * 8, empty = names + 16 + 16384 * 8;
         PutDirectory(rsrc, 0, std::vector<std::uint32_t>(16384, kSubdirectory | static_cast<std::uint32_t>(names)));
         PutDirectory(rsrc, names, std::vector<std::uint32_t>(16384, kSubdirectory | static_cast<std::uint32_t>(empty)));
         PutDirectory(rsrc, empty, {});
         return rsrc;
     }},
    // 64 named types that share one name text of 65,535 characters.
    {"long names read again and again", [] {
         Bytes rsrc;
         const std::size_t text = 16 + 64 * 8;
         PutDirectory(rsrc, 0, std::vector<std::uint32_t>(64, kSubdirectory), 64);
         for (std::size_t i = 0; i < 64; ++i) PutLe32(rsrc, 16 + i * 8, kResourceHighBit | static_cast<std::uint32_t>(text));
         rsrc.resize(text + 2 + 2 * 0xFFFF, 'n');
         PutLe16(rsrc, text, 0xFFFF);
         return rsrc;
     }},
    // 300 languages whose data entries all name one 64 KiB block.
    {"data entries that share one block", [] {
         Bytes rsrc;
         const std::size_t languages = 0x30, entries = languages + 16 + 300 * 8, data = entries + 300 * 16;
         PutDirectory(rsrc, 0, {kSubdirectory | 0x18});
         PutDirectory(rsrc, 0x18, {kSubdirectory | 0x30});
         std::vector<std::uint32_t> targets;
         for (std::uint32_t i = 0; i < 300; ++i) targets.push_back(static_cast<std::uint32_t>(entries + 16 * i));
         PutDirectory(rsrc, languages, targets);
         rsrc.resize(data + 0x10000, 'd');
         for (std::size_t i = 0; i < 300; ++i) {
             PutLe32(rsrc, entries + 16 * i, static_cast<std::uint32_t>(0x1000 + data));
             PutLe32(rsrc, entries + 16 * i + 4, 0x10000);
         }
         return rsrc;
     }},
};

class HostileResourceTrees : public ::testing::TestWithParam<HostileTree> {};

TEST_P(HostileResourceTrees, AreRefusedWithoutReadingThemWhole) {
    EXPECT_FALSE(ReadTree(test::WrapInPe(GetParam().Section()).Bytes).has_value());
}

INSTANTIATE_TEST_SUITE_P(Shapes, HostileResourceTrees, ::testing::ValuesIn(kHostileTrees),
                         [](const auto& param) { return test::CaseName(param.param.Name); });

// An .ico of `count` entries that all name the one image of `imageSize`
// bytes behind the directory.
Bytes IconOfSharedImage(std::size_t count, std::uint32_t imageSize, std::uint32_t offset = 0) {
    const std::size_t directoryEnd = 6 + 16 * count;
    Bytes ico(directoryEnd + imageSize, 0x40);
    PutLe16(ico, 0, 0);
    PutLe16(ico, 2, 1);
    PutLe16(ico, 4, static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        PutLe32(ico, 6 + 16 * i + 8, imageSize);
        PutLe32(ico, 6 + 16 * i + 12, offset != 0 ? offset : static_cast<std::uint32_t>(directoryEnd));
    }
    return ico;
}

TEST(HostileIcons, ImagesMustLieBehindTheDirectoryAndNotShareBytes) {
    EXPECT_TRUE(IsIconFile(IconOfSharedImage(1, 4096)));
    // 65,535 images of 65,600 bytes add up past 4 GiB: a 32-bit sum wraps.
    EXPECT_FALSE(IsIconFile(IconOfSharedImage(65535, 65600)));
    // A thousand copies of one 1 MiB image would take a gigabyte.
    EXPECT_FALSE(IsIconFile(IconOfSharedImage(1000, 1 << 20)));
    EXPECT_FALSE(IsIconFile(IconOfSharedImage(1, 4096, 2))) << "an image over the directory";
}

TEST(HostileIcons, IconsThatCannotBeNumberedLeaveTheTreeAsItWas) {
    ResourceTree tree;
    Resource last;
    last.Type.Number = kResourceIcon;
    last.Name.Number = 0xFFFF;
    last.Data = {1};
    tree.Add(last);
    EXPECT_FALSE(SetIcon(tree, IconOfSharedImage(1, 64)));
    ASSERT_EQ(tree.Resources().size(), 1u);
    EXPECT_EQ(tree.Resources()[0].Name.Number, 0xFFFF);
}

TEST(HostileTreeLayout, ATreeBeyondWhatTheFormatHoldsIsNotLaidOut) {
    ResourceTree many;  // 65,536 names under one type: one more than a 16-bit count holds
    for (std::uint32_t name = 0; name <= 0xFFFF; ++name) {
        Resource r;
        r.Type.Number = kResourceIcon;
        r.Name.Number = static_cast<std::uint16_t>(name);
        many.Add(std::move(r));
    }
    EXPECT_FALSE(many.Layout(0x1000).has_value());

    ResourceTree large;  // more data than any program's resources
    for (std::uint16_t name = 1; name <= 2; ++name) {
        Resource r;
        r.Type.Number = 10;
        r.Name.Number = name;
        r.Data.resize(40 << 20);
        large.Add(std::move(r));
    }
    EXPECT_FALSE(large.Layout(0x1000).has_value());

    ResourceTree high;  // data entries hold RVAs: a section reaching past 4 GiB cannot say where its data is
    Resource r;
    r.Type.Number = 10;
    r.Data.resize(0x1000);
    high.Add(r);
    EXPECT_FALSE(high.Layout(0xFFFF'F000u).has_value());
    EXPECT_TRUE(high.Layout(0x1000).has_value());
}

// Loader images whose headers do not add up, each refused with the reason
// before anything is laid out.
struct HostileLoader {
    const char* Name;
    std::function<void(Bytes&, const test::PeLayout&)> Break;
    const char* Reason;
};
void PrintTo(const HostileLoader& loader, std::ostream* out) { *out << loader.Name; }

const HostileLoader kHostileLoaders[] = {
    {"the section table past SizeOfHeaders",
     [](Bytes& b, const test::PeLayout& at) { PutLe32(b, at.OptionalHeader + kOptSizeOfHeaders, 0x100); },
     "its section table reaches past SizeOfHeaders"},
    {"headers past the end of the file",
     [](Bytes& b, const test::PeLayout& at) { PutLe32(b, at.OptionalHeader + kOptSizeOfHeaders, 0x10'0000); },
     "its headers reach past the end of the file"},
    {"section data past the end of the file",
     [](Bytes& b, const test::PeLayout& at) { PutLe32(b, at.SectionHeader + kSectionPointerToRawData, 0xFFFF'FF00u); },
     "a section's data lies outside the file"},
    {"section data over the headers",
     [](Bytes& b, const test::PeLayout& at) { PutLe32(b, at.SectionHeader + kSectionPointerToRawData, 0x40); },
     "a section's data overlaps the headers"},
    {"a section mapped over the headers",
     [](Bytes& b, const test::PeLayout& at) { PutLe32(b, at.SectionHeader + kSectionVirtualAddress, 0x100); },
     "its sections overlap in memory"},
    {"SizeOfImage short of the sections",
     [](Bytes& b, const test::PeLayout& at) { PutLe32(b, at.OptionalHeader + kOptSizeOfImage, 0x1000); },
     "its SizeOfImage does not cover its sections"},
    {"resources outside every section",
     [](Bytes& b, const test::PeLayout& at) { PutLe32(b, at.ResourceDirectory, 0x8000); },
     "its resource directory lies outside its sections"},
    {"a file alignment of 0x300",
     [](Bytes& b, const test::PeLayout& at) { PutLe32(b, at.OptionalHeader + kOptFileAlignment, 0x300); },
     "its alignments are not powers of two"},
    {"no certificate directory",
     [](Bytes& b, const test::PeLayout& at) { PutLe32(b, at.DirectoryCountField, 3); },
     "no resource or certificate directory"},
    // 368 bytes: the headers fill the file and the one section has no file
    // data, so a new section header has nowhere to go.
    {"a section without file data and no room behind the table",
     [](Bytes& b, const test::PeLayout& at) {
         const std::uint32_t tableEnd = static_cast<std::uint32_t>(at.SectionHeader + kSectionHeaderSize);
         PutLe32(b, at.SectionHeader + kSectionSizeOfRawData, 0);
         PutLe32(b, at.SectionHeader + kSectionPointerToRawData, 0);
         PutLe32(b, at.ResourceDirectory, 0);
         PutLe32(b, at.ResourceDirectory + 4, 0);
         PutLe32(b, at.OptionalHeader + kOptSizeOfHeaders, tableEnd);
         b.resize(tableEnd);
     },
     "its headers have no room for another section"},
};

class HostileLoaders : public ::testing::TestWithParam<HostileLoader> {};

TEST_P(HostileLoaders, AreRefusedWithTheReason) {
    Bytes rsrc;
    PutDirectory(rsrc, 0, {});
    test::PeImage image = test::WrapInPe(rsrc);
    test::AddLinkerHeaders(image);
    ResourceTree tree;
    Resource r;
    r.Type.Number = kResourceVersion;
    r.Data = {1, 2, 3};
    tree.Add(r);
    const Outcome<Bytes> unbroken = ReplaceResources(image.Bytes, tree);
    ASSERT_TRUE(unbroken) << "the unbroken image: " << unbroken.Reason();

    GetParam().Break(image.Bytes, image.Layout);
    const Outcome<Bytes> broken = ReplaceResources(image.Bytes, tree);
    EXPECT_FALSE(broken);
    EXPECT_NE(broken.Reason().find(GetParam().Reason), std::string::npos) << broken.Reason();
}

INSTANTIATE_TEST_SUITE_P(Shapes, HostileLoaders, ::testing::ValuesIn(kHostileLoaders),
                         [](const auto& param) { return test::CaseName(param.param.Name); });

}  // namespace
}  // namespace qarv

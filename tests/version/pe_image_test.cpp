// The PE headers as the version reader and the single-file locator see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "support/pe_builder.hpp"
#include "platform/byte_source.hpp"
#include "image/pe_image.hpp"
#include "version_test_support.hpp"

namespace qarv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The built image has a single section whose file data starts with the resource directory and runs
// to the end of the file, so each expected offset follows from that section's header. Both
// optional-header formats must give the same answers.
TEST(PeImage, MapsRvasToTheSectionsFileDataAndEndsAfterIt) {
    for (bool pe32Plus : {true, false}) {
        SCOPED_TRACE(pe32Plus ? "PE32+" : "PE32");
        const test::PeImage built = test::BuildPe(test::Encode(test::SimpleVersionRoot()), pe32Plus);
        platform::MemorySource source(built.Bytes);
        const std::optional<PeImage> image = PeImage::Read(source);
        ASSERT_TRUE(image.has_value());
        ASSERT_EQ(image->Sections().size(), 1u);
        const PeSection& section = image->Sections()[0];
        EXPECT_EQ(section.PointerToRawData, built.Layout.RootDirectory);

        const auto resources = image->DataDirectory(PeImage::kResourceDirectory);
        ASSERT_TRUE(resources.has_value());
        EXPECT_EQ(resources->Rva, section.VirtualAddress);
        EXPECT_FALSE(image->DataDirectory(16).has_value()) << "past the directory count";

        EXPECT_EQ(image->FileOffset(section.VirtualAddress, 16), section.PointerToRawData);
        // A range is mapped only when the whole of it lies in the section's file data. With 0x200
        // bytes of data, four bytes at 0x1FC end exactly at 0x200 and are accepted, while five
        // would end at 0x201 and are refused.
        EXPECT_EQ(image->FileOffset(section.VirtualAddress + section.SizeOfRawData - 4, 4),
                  section.PointerToRawData + section.SizeOfRawData - 4);
        EXPECT_FALSE(image->FileOffset(section.VirtualAddress + section.SizeOfRawData - 4, 5)) << "past the file data";
        EXPECT_FALSE(image->FileOffset(section.VirtualAddress - 1, 1)) << "before the section";
        std::array<std::uint8_t, 4> bytes{};
        EXPECT_TRUE(image->ReadRva(section.VirtualAddress, bytes));
        // RVA 0 lies before the section, so a read there has to fail rather than fall back to the
        // start of the file.
        EXPECT_FALSE(image->ReadRva(0, bytes));
        EXPECT_EQ(image->ImageEnd(), built.Bytes.size());
    }
}

TEST(PeImage, ALinkersOutputEndsWithItsLastSection) {
    QARV_REQUIRE_FIXTURES();
    for (const char* name : {"app64.exe", "app32.exe", "multilang.dll", "plain.exe"}) {
        const Bytes bytes = test::ReadBytes(test::Fixture(name));
        platform::MemorySource source(bytes);
        const std::optional<PeImage> image = PeImage::Read(source);
        ASSERT_TRUE(image.has_value()) << name;
        // ImageEnd() is an optional, and an empty one never equals a size, so this line also fails
        // when no end is found.
        EXPECT_EQ(image->ImageEnd(), bytes.size()) << name;
    }
}

// The locator needs only the file header and the section table; the data
// directories are the version reader's.
TEST(PeImage, EachAnswerFailsOnlyWithTheFieldsItNeeds) {
    const test::PeImage built = test::BuildPe(test::Encode(test::SimpleVersionRoot()));
    const test::PeLayout& at = built.Layout;
    // Each row damages one part of the headers and states which of three answers survive: Read
    // itself, the resource directory and the image end. The lambdas capture nothing, which lets
    // them convert to the plain function pointer.
    const struct {
        const char* name;
        void (*breakIt)(Bytes&, const test::PeLayout&);
        bool read, directory, end;
    } cases[] = {
        {"unchanged", [](Bytes&, const test::PeLayout&) {}, true, true, true},
        {"no MZ", [](Bytes& b, const test::PeLayout&) { b[0] = 'X'; }, false, false, false},
        {"no PE signature", [](Bytes& b, const test::PeLayout& l) { b[l.FileHeader - 4] = 'X'; }, false, false, false},
        {"unknown optional-header magic", [](Bytes& b, const test::PeLayout& l) { test::PutLe16(b, l.OptionalHeader, 0x107); },
         true, false, true},
        {"two data directories only", [](Bytes& b, const test::PeLayout& l) { test::PutLe32(b, l.DirectoryCountField, 2); },
         true, false, true},
        {"section data past the file",
         [](Bytes& b, const test::PeLayout& l) { test::PutLe32(b, l.SectionHeader + 16, 0x7FFFFFFF); }, true, true, false},
        {"section table past the file",
         [](Bytes& b, const test::PeLayout& l) { test::PutLe16(b, l.FileHeader + 2, 0xFFFF); }, false, false, false},
        {"no optional header, the section table moved up",
         [](Bytes& b, const test::PeLayout& l) {
             // With an optional-header size of 0, the section table is looked for where the
             // optional header used to start, so the 40-byte section header is copied there. The
             // sections and the end stay readable, but there are no data directories.
             test::PutLe16(b, l.FileHeader + 16, 0);
             std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(l.SectionHeader), 40,
                         b.begin() + static_cast<std::ptrdiff_t>(l.OptionalHeader));
         },
         true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row breaks its own copy, so damage doesn't carry over and the offsets in the
        // layout hold for each row.
        Bytes bytes = built.Bytes;
        c.breakIt(bytes, at);
        platform::MemorySource source(bytes);
        const std::optional<PeImage> image = PeImage::Read(source);
        ASSERT_EQ(image.has_value(), c.read);
        // A refused image that was expected to be refused has nothing more to ask.
        if (!image) continue;
        EXPECT_EQ(image->DataDirectory(PeImage::kResourceDirectory).has_value(), c.directory);
        EXPECT_EQ(image->ImageEnd().has_value(), c.end);
        // The rows that expect an end leave the section's raw offset and size as they were, so the
        // end is still the file's size.
        if (c.end) {
            EXPECT_EQ(*image->ImageEnd(), bytes.size());
        }
    }
}

}  // namespace
}  // namespace qarv

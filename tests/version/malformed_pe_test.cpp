// Malformed PE files are files without version information: nothing is read
// outside them (the sanitizer builds watch that) and nothing is raised.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/pe_builder.hpp"
#include "version_test_support.hpp"

namespace qarv {
namespace {

using test::PeLayout;
using test::PutLe16;
using test::PutLe32;
using Bytes = std::vector<std::uint8_t>;

// How much of the version information was read. FixedOnly is what remains when the data ends
// between the fixed block and the string table: the root's 6 bytes of header and 32 of key are
// padded to 40, the fixed block takes 52 more, so a data size of 100 still covers it but not the
// tables.
enum class Outcome { Nothing, FixedOnly, Everything };

// CompanyName stands for the whole string table, so the resource under test must contain one; the
// "unchanged" case proves that it does.
Outcome Classify(const TVersionInfo& info) {
    if (test::AllEmpty(info)) return Outcome::Nothing;
    return info.CompanyName.empty() ? Outcome::FixedOnly : Outcome::Everything;
}

// One damaged field. `apply` edits the image in place and takes its positions from the layout, so
// the same mutation works for PE32 and PE32+.
struct Mutation {
    const char* name;
    std::function<void(Bytes&, const PeLayout&)> apply;
    // Most damage hides everything, so only the exceptions state an outcome.
    Outcome outcome = Outcome::Nothing;
};

// In an entry's second field this bit says that the offset leads to another directory, not to a
// data entry; in the first field it says that the entry has a name instead of a number.
constexpr std::uint32_t kSubdirectory = 0x80000000u;
// An entry is two 32-bit fields: its number or name at + 0 and where it leads at + 4. The header's
// last 16 bits, at + 14, count the numbered entries.
constexpr std::size_t kFirstEntry = 16;  // in a resource directory, after its header

// In the order a reader meets the fields: DOS and PE headers, sections, the three resource
// directory levels, the data entry, the version data. "unchanged" is the control: it shows that
// the built image is readable, so an empty result elsewhere comes from the mutation. An optional
// header of 110 bytes is too short in both formats, since the resource directory's field begins at
// byte 112 in PE32 and at 128 in PE32+.
const Mutation kMutations[] = {
    {"unchanged", [](Bytes&, const PeLayout&) {}, Outcome::Everything},
    {"no MZ", [](Bytes& b, const PeLayout&) { b[1] = 'X'; }},
    {"PE offset beyond the file", [](Bytes& b, const PeLayout& at) { PutLe32(b, at.PeOffsetField, 0xFFFFFFF0); }},
    {"PE offset at the last bytes",
     [](Bytes& b, const PeLayout& at) { PutLe32(b, at.PeOffsetField, static_cast<std::uint32_t>(b.size() - 2)); }},
    {"no PE signature", [](Bytes& b, const PeLayout& at) { b[at.FileHeader - 3] = 'X'; }},
    {"unknown optional-header magic", [](Bytes& b, const PeLayout& at) { PutLe16(b, at.OptionalHeader, 0x107); }},
    {"optional header too short for the resource directory",
     [](Bytes& b, const PeLayout& at) { PutLe16(b, at.FileHeader + 16, 110); }},
    {"optional header longer than the file", [](Bytes& b, const PeLayout& at) { PutLe16(b, at.FileHeader + 16, 0xFFFF); }},
    {"two data directories only", [](Bytes& b, const PeLayout& at) { PutLe32(b, at.DirectoryCountField, 2); }},
    {"resource directory at RVA 0", [](Bytes& b, const PeLayout& at) { PutLe32(b, at.ResourceDirectory, 0); }},
    {"resource directory outside every section",
     [](Bytes& b, const PeLayout& at) { PutLe32(b, at.ResourceDirectory, 0x9000); }},
    {"resource directory at the top of the address space",
     [](Bytes& b, const PeLayout& at) { PutLe32(b, at.ResourceDirectory, 0xFFFFFFF8); }},
    {"no sections", [](Bytes& b, const PeLayout& at) { PutLe16(b, at.FileHeader + 2, 0); }},
    {"65535 sections", [](Bytes& b, const PeLayout& at) { PutLe16(b, at.FileHeader + 2, 0xFFFF); }},
    {"section data beyond the file", [](Bytes& b, const PeLayout& at) { PutLe32(b, at.SectionHeader + 20, 0xFFFFFE00); }},
    {"section data size beyond the file",
     [](Bytes& b, const PeLayout& at) {
         // The section now claims far more than the file holds, and the file ends eight bytes into
         // the 16-byte data entry.
         PutLe32(b, at.SectionHeader + 16, 0xFFFFFFFF);
         b.resize(at.DataEntry + 8);  // the data entry's size is cut off
     }},
    {"section data shorter than the resources", [](Bytes& b, const PeLayout& at) { PutLe32(b, at.SectionHeader + 16, 0x40); }},
    {"root directory with 65535 entries", [](Bytes& b, const PeLayout& at) { PutLe16(b, at.RootDirectory + 14, 0xFFFF); }},
    {"no version type", [](Bytes& b, const PeLayout& at) { PutLe32(b, at.RootDirectory + kFirstEntry, 3); }},
    {"version type named, not numbered",
     [](Bytes& b, const PeLayout& at) { PutLe32(b, at.RootDirectory + kFirstEntry, kSubdirectory | 16); }},
    {"version type leads to data, not a directory",
     [](Bytes& b, const PeLayout& at) { PutLe32(b, at.RootDirectory + kFirstEntry + 4, 0x48); }},
    {"version resource named 2", [](Bytes& b, const PeLayout& at) { PutLe32(b, at.TypeDirectory + kFirstEntry, 2); }},
    {"language level loops back to the root",
     [](Bytes& b, const PeLayout& at) { PutLe32(b, at.LanguageDirectory + kFirstEntry + 4, kSubdirectory | 0); }},
    {"name level points at itself",
     [](Bytes& b, const PeLayout& at) { PutLe32(b, at.TypeDirectory + kFirstEntry + 4, kSubdirectory | 0x18); }},
    {"subdirectory offset past 4 GiB",
     [](Bytes& b, const PeLayout& at) { PutLe32(b, at.RootDirectory + kFirstEntry + 4, kSubdirectory | 0x7FFFFFFF); }},
    {"no languages", [](Bytes& b, const PeLayout& at) { PutLe16(b, at.LanguageDirectory + 14, 0); }},
    {"data entry outside the section",
     [](Bytes& b, const PeLayout& at) { PutLe32(b, at.LanguageDirectory + kFirstEntry + 4, 0x7FFFFFF0); }},
    {"data at an RVA outside the file", [](Bytes& b, const PeLayout& at) { PutLe32(b, at.DataEntry, 0xFFFFFFF0); }},
    {"data size 4 GiB - 1", [](Bytes& b, const PeLayout& at) { PutLe32(b, at.DataEntry + 4, 0xFFFFFFFF); }},
    {"data size past the section", [](Bytes& b, const PeLayout& at) { PutLe32(b, at.DataEntry + 4, 0x1000); }},
    {"data size 0", [](Bytes& b, const PeLayout& at) { PutLe32(b, at.DataEntry + 4, 0); }},
    {"version root of length 0", [](Bytes& b, const PeLayout& at) { PutLe16(b, at.Data, 0); }},
    {"fixed information without its signature", [](Bytes& b, const PeLayout& at) { b[at.Data + 40] ^= 0xFF; }},
    {"string table cut by the data size", [](Bytes& b, const PeLayout& at) { PutLe32(b, at.DataEntry + 4, 100); },
     Outcome::FixedOnly},
};

// gtest finds this by argument-dependent lookup and prints the case's name; without it a failure
// would show the struct's raw bytes.
void PrintTo(const Mutation& m, std::ostream* out) { *out << m.name; }

class BrokenPeField : public ::testing::TestWithParam<Mutation> {};

// Each mutation runs on both header formats in memory, then once more through a file, so that both
// ways of reading meet the same damage.
TEST_P(BrokenPeField, HidesTheVersionInformationBehindIt) {
    const Mutation& m = GetParam();
    const Bytes resource = test::Encode(test::SimpleVersionRoot());
    for (bool pe32Plus : {true, false}) {
        const test::PeImage image = test::BuildPe(resource, pe32Plus);
        Bytes bytes = image.Bytes;
        m.apply(bytes, image.Layout);
        EXPECT_EQ(Classify(test::ReadOwn(bytes)), m.outcome) << (pe32Plus ? "PE32+" : "PE32");
    }

    // The same through a file on disk.
    const test::PeImage image = test::BuildPe(resource);
    // A copy, because the layout describes the image as built and the mutation may also shorten
    // the bytes.
    Bytes bytes = image.Bytes;
    m.apply(bytes, image.Layout);
    const test::TempFile file(bytes);
    TVersionInfo info;
    ReadVersionInfo(OwnVersionLibrary(), file.Path(), TLanguage::lnUSEnglish, TCharacterSet::csMultilingual, info);
    EXPECT_EQ(Classify(info), m.outcome) << "from a file";
}

// gtest needs test names that are unique and made of letters, digits and underscores, so two
// mutations must not have names that CaseName turns into the same text.
INSTANTIATE_TEST_SUITE_P(Fields, BrokenPeField, ::testing::ValuesIn(kMutations),
                         [](const auto& param) { return test::CaseName(param.param.name); });

// Of several languages, the one Windows loads for a neutral request on a US
// English system.
TEST(PeVersionResource, PicksNeutralThenUSEnglishThenEnglishThenTheFirst) {
    const auto version = [](std::uint32_t minor) {
        return test::Encode(test::VersionRoot(test::FixedFileInfo(0x00010000, minor, 0, 0, 4, 1, 0), {}));
    };
    // The third case puts English (0x0009) before US English (0x0409) and still expects the
    // latter, at index 3; the fourth drops US English, and English at index 1 wins. With none of
    // the preferred languages, the first is taken.
    const struct {
        std::vector<std::uint16_t> languages;
        std::uint32_t chosen;  // index into languages
    } cases[] = {
        {{0x0407}, 0},
        {{0x0000, 0x0407, 0x0409}, 0},
        {{0x0007, 0x0009, 0x0407, 0x0409}, 3},
        {{0x0007, 0x0009, 0x0407}, 1},
        {{0x0407, 0x0419}, 0},
    };
    for (const auto& c : cases) {
        std::vector<test::LanguageResource> resources;
        // The index doubles as the version's last part, which ties `chosen` to the position in the
        // list.
        for (std::uint32_t i = 0; i < c.languages.size(); ++i) resources.push_back({c.languages[i], version(i)});
        const test::PeImage image = test::BuildPe(resources);
        EXPECT_EQ(test::ReadOwn(image.Bytes).FileVersion, "1.0.0." + std::to_string(c.chosen))
            << "first language " << std::hex << c.languages[0];
    }
}

// A real linker's output cut at every length: before the end of the version
// data nothing is found; from there on, all of it.
TEST(MalformedPe, TruncatedFixturesGiveAllOrNothing) {
    QARV_REQUIRE_FIXTURES();
    for (const char* name : {"app64.exe", "app32.exe", "multilang.dll"}) {
        const Bytes whole = test::ReadBytes(test::Fixture(name));
        ASSERT_FALSE(whole.empty()) << name;
        // The uncut file's result is the measure for every cut below. It must not be empty, or
        // "all" and "nothing" would be the same.
        const TVersionInfo full = test::ReadOwn(whole, TLanguage::lnGerman);
        ASSERT_FALSE(full.FileVersion.empty()) << name;

        const std::u16string rootKey = u"VS_VERSION_INFO";
        // The key as it stands in the file, two bytes a character. The bytes are taken in the
        // host's order, so this finds the little-endian text on a little-endian host.
        const std::string keyBytes(reinterpret_cast<const char*>(rootKey.data()), rootKey.size() * 2);
        // Three 16-bit fields come before the key: length, value length and type. Stepping back
        // over those 6 bytes gives the start of the root.
        const std::size_t root = std::string(whole.begin(), whole.end()).find(keyBytes) - 6;
        // The length is stored low byte first: bytes 34 02 would mean 0x34 + 256 * 2 = 564.
        const std::size_t dataEnd = root + whole[root] + 256u * whole[root + 1];  // the root's length

        bool foundOnce = false;
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const TVersionInfo info = test::ReadOwn(std::span(whole.data(), size), TLanguage::lnGerman);
            // Even one missing byte of the root must hide all of it. ASSERT stops at the first bad
            // length instead of reporting thousands.
            if (size < dataEnd) {
                ASSERT_TRUE(test::AllEmpty(info)) << name << " cut at " << size;
            } else {
                // Past the end of the data an empty result is still accepted, but a partial one is
                // not.
                ASSERT_TRUE(test::AllEmpty(info) || test::SameStrings(info, full)) << name << " cut at " << size;
                foundOnce = foundOnce || !test::AllEmpty(info);
            }
        }
        // Without this, a reader that refused every shortened file would pass the loop.
        EXPECT_TRUE(foundOnce) << name << ": a file cut after its version data still has it";
    }
}

}  // namespace
}  // namespace qarv

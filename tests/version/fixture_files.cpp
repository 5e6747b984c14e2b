/*
 * Holds the table of fixture files and works out what reading each one should give. Versions and
 * string tables are parsed from the resource script when asked for, while the texts for target
 * system, type and subtype are written out in the table. ExpectedStrings joins the two: it starts
 * from the fixed information and lets the script's string table overwrite it. The table is built
 * on first use and not changed afterwards, so references into it stay valid for the whole run.
 */
#include "fixture_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "rc_script.hpp"
#include "version_test_support.hpp"

namespace qarv::test {
namespace {

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char above 127 can have.
std::string Upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

constexpr FixedTexts kNtApplication{"Windows NT with 32 bit Windows", "Application", ""};
constexpr FixedTexts kNone{"", "", ""};

}  // namespace

const std::vector<FixtureFile>& FixtureFiles() {
    static const std::vector<FixtureFile> files = {
        {"app64.exe", "app.rc", kNtApplication},
        {"app32.exe", "app.rc", kNtApplication},
        {"multilang.dll", "multilang.rc", {"32 bit Windows", "Dynamic-Link Library", ""}},
        {"multilang32.dll", "multilang.rc", {"32 bit Windows", "Dynamic-Link Library", ""}},
        {"unicode.exe", "unicode.rc", kNtApplication},
        // From fixed.rc, each with the target system, type and subtype that CMakeLists.txt gives it.
        {"sound.drv", "fixed.rc", {"32 bit Windows with MS-Dos", "Device Driver", "Sound"}},
        {"printer.drv", "fixed.rc", {"Windows NT", "Device Driver", "Printer"}},
        {"truetype.fon", "fixed.rc", {"Windows 3.0 or later", "Font", "TrueType"}},
        {"vxd.vxd", "fixed.rc", {"16 bit OS/2", "Virtual Device Driver", ""}},
        {"unknown6.bin", "fixed.rc", {"Unknown", "Unknown", ""}},
        {"static.lib", "fixed.rc", {"32 bit OS/2 with Presentation Manager", "Static-Link Library", ""}},
        {"keyboard.drv", "fixed.rc", {"16 bit OS/2 Presentation Manager", "Device Driver", "Keyboard"}},
        {"language.drv", "fixed.rc", {"32 bit OS/2 Presentation Manager", "Device Driver", "Language"}},
        {"display.drv", "fixed.rc", {"MS-Dos", "Device Driver", "Display"}},
        {"mouse.drv", "fixed.rc", {"Windows 3.0 or later with MS-Dos", "Device Driver", "Mouse"}},
        {"network.drv", "fixed.rc", {"16 bit OS/2 with Presentation Manager", "Device Driver", "Network"}},
        {"system.drv", "fixed.rc", {"32 bit OS/2", "Device Driver", "System"}},
        {"installable.drv", "fixed.rc", {"Windows NT with 32 bit Windows", "Device Driver", "Installable"}},
        {"comm.drv", "fixed.rc", {"32 bit Windows", "Device Driver", "Communications"}},
        {"baddriver.drv", "fixed.rc", {"32 bit Windows", "Device Driver", "Unknown"}},
        {"raster.fon", "fixed.rc", {"Windows 3.0 or later", "Font", "Raster"}},
        {"vector.fon", "fixed.rc", {"Windows 3.0 or later", "Font", "Vector"}},
        {"unknown0.bin", "fixed.rc", {"Unknown", "Unknown", ""}},
        {"rcdata.exe", "rcdata.rc", kNone},
        {"plain.exe", nullptr, kNone},
    };
    return files;
}

// An unknown name fails the running test, but the caller still gets a valid reference, to the last
// entry of the table. EXPECT is used because gtest's ASSERT macros cannot return from a function
// that returns a value.
const FixtureFile& FixtureFileNamed(std::string_view name) {
    const auto& files = FixtureFiles();
    // The string_view makes this a comparison of the texts, not of the pointers.
    const auto found = std::find_if(files.begin(), files.end(), [name](const FixtureFile& f) { return f.Name == name; });
    EXPECT_NE(found, files.end()) << "no fixture " << name;
    return found != files.end() ? *found : files.back();
}

Strings ExpectedStrings(const FixtureFile& file, const Translation& translation) {
    if (file.Script == nullptr) return {};
    const RcScript script = ReadRcScript(Fixture(file.Script));
    // A script that states no file version is treated like a missing one: every string is expected
    // empty.
    if (script.FileVersion.empty()) return {};
    // These come first so that a text from the string table can replace them below; ProductVersion
    // is the one meant.
    Strings expected = {{"FileVersion", script.FileVersion},
                        {"ProductVersion", script.ProductVersion},
                        {"FileOS", file.Texts.OS},
                        {"FileType", file.Texts.Type},
                        {"FileSubType", file.Texts.SubType}};
    // A translation for which the script's table is empty leaves just the fixed values.
    for (const auto& [key, text] : script.TableFor(translation)) {
        // The string table's FileVersion is never read: that property is the fixed one.
        // (A named copy: clang 14, the Windows builds' compiler, cannot capture a structured binding.)
        const auto& tableKey = key;
        // Finds the property by its table key in any letter case. Properties with an empty
        // TableKey are passed over, so no string in the table can change them.
        const auto property = std::find_if(kVersionInfoProperties.begin(), kVersionInfoProperties.end(),
                                           [&](const auto& p) { return !p.TableKey.empty() && Upper(p.TableKey) == Upper(tableKey); });
        // Keys that belong to no property are ignored, as TVersionInfo has no place for them.
        if (property != kVersionInfoProperties.end()) expected[std::string(property->Name)] = text;
    }
    return expected;
}

}  // namespace qarv::test

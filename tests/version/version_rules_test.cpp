#include <gtest/gtest.h>

#include "archive/component/version_rules.hpp"
#include "version/cmp_TVersion.hpp"
#include "version_test_support.hpp"

namespace qarv {
namespace {

TEST(CompareVersionStrings, ComparesComponentsAsText) {
    // The result is 0 for equal, 1 when the first is higher and 2 when the second is. Where one
    // version runs out first, the longer is higher: "1.2" against "1.2.0" gives 2.
    const struct {
        const char* first;
        const char* second;
        int result;
    } cases[] = {
        {"1.2", "1.10", 1},  // "2" is higher than "10" as text
        {"1.10", "1.9", 2},      {"2", "10", 1},           {"2.0", "1.0", 1},      {"1.0", "2.0", 2},
        {"1.2", "1.2.0", 2},     {"1.2.0", "1.2", 1},      {"1.0.0.1", "1.0.0.1", 0},
        {"1.2.", "1.2", 0},      {"1..5", "1..7", 0},      // an empty component ends the comparison
        {"01", "1", 2},          {"A.1", "a.1", 2},        {"1.0", "", 1},         {"", "1.0", 2},
        {"", "", 0},             {"1.0.0.10", "1.0.0.9", 2},
        {"1.\xE9", "1.z", 1},  // bytes compare unsigned
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareVersionStrings(c.first, c.second), c.result) << '"' << c.first << "\" vs \"" << c.second << '"';
}

TEST(ExistingFileVersion, IsTheFixedFileVersionReadThroughTheSharedResource) {
    QARV_REQUIRE_FIXTURES();
    const std::string app = test::Fixture("app64.exe");
    EXPECT_EQ(ExistingFileVersion(app), "1.2.0.15");  // not the string table's 9.9.9.9
    EXPECT_EQ(SharedVersionResource().FileName(), app);
    EXPECT_EQ(ExistingFileVersion(test::Fixture("multilang.dll")), "2.0.1.300");
    EXPECT_EQ(ExistingFileVersion(test::Fixture("plain.exe")), "");
    // A file without version information and a missing file give the same empty answer.
    EXPECT_EQ(ExistingFileVersion("no-such-file.dll"), "");
    EXPECT_EQ(SharedVersionResource().FileName(), "no-such-file.dll");  // it keeps the last target
}

TEST(SharedVersionResource, IsOneInstanceOwnedByTheApplication) {
    InitVersionUnit();
    TVersionResource& shared = SharedVersionResource();
    // A second call must keep the instance made before, or references already handed out would no
    // longer point to the shared one.
    InitVersionUnit();
    EXPECT_EQ(&SharedVersionResource(), &shared);
    EXPECT_EQ(shared.Owner(), nullptr);
}

}  // namespace
}  // namespace qarv

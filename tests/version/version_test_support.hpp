#pragma once
// Shared by the version tests: fixture paths, temporary files, and reading a
// PE image held in memory with our own reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_source.hpp"
#include "version/TVersionInfo.hpp"
#include "version/pe_version_reader.hpp"
#include "version/version_block.hpp"
#include "version/version_info_reader.hpp"
#include "version/own_version_library.hpp"

// The fixtures are made at build time with mingw-w64; without it they are absent.
#ifdef QARV_VERSION_FIXTURES
#define QARV_REQUIRE_FIXTURES() (void)0
#else
#define QARV_REQUIRE_FIXTURES() GTEST_SKIP() << "mingw-w64 not found: no version fixtures were built"
#endif

namespace qarv {

// How GoogleTest shows a translation: as its key, "040904B0".
inline void PrintTo(const Translation& translation, std::ostream* out) { *out << translation.Key(); }

}  // namespace qarv

namespace qarv::test {

// Relative to the test's working directory, which is the same natively and under wine.
inline std::string Fixture(const std::string& name) { return "fixtures/" + name; }

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A test name from any text: letters and digits kept, every other run of
// characters one underscore, as GoogleTest wants parameterised names.
inline std::string CaseName(std::string_view text) {
    std::string name;
    for (const char c : text) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (alnum) name += c;
        else if (!name.empty() && name.back() != '_') name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

// A file in the temporary directory, removed with the object.
class TempFile {
public:
    explicit TempFile(std::span<const std::uint8_t> bytes) {
        static int counter = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        FPath = (std::filesystem::temp_directory_path() /
                 ("qarv_version_" + CaseName(info ? info->name() : "test") + "_" + std::to_string(++counter)))
                    .string();
        Write(bytes);
    }
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove(FPath, ignored);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void Write(std::span<const std::uint8_t> bytes) const {
        std::ofstream out(FPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    [[nodiscard]] const std::string& Path() const noexcept { return FPath; }

private:
    std::string FPath;
};

// The fifteen strings our own reader gives for an image in memory.
inline TVersionInfo ReadOwn(std::span<const std::uint8_t> image, TLanguage language = TLanguage::lnUSEnglish,
                            TCharacterSet characterSet = TCharacterSet::csMultilingual) {
    TVersionInfo info;
    platform::MemorySource source(image);
    const std::vector<std::uint8_t> resource = ReadPeVersionResource(source);
    std::vector<std::uint8_t> block(VersionBlockSize(resource));
    if (!block.empty() && BuildVersionBlock(resource, block))
        FillVersionInfo(OwnVersionLibrary(), block, language, characterSet, info);
    return info;
}

inline bool AllEmpty(const TVersionInfo& info) {
    for (const auto& property : kVersionInfoProperties)
        if (!(info.*property.Member).empty()) return false;
    return true;
}

inline bool SameStrings(const TVersionInfo& a, const TVersionInfo& b) {
    for (const auto& property : kVersionInfoProperties)
        if (a.*property.Member != b.*property.Member) return false;
    return true;
}

}  // namespace qarv::test

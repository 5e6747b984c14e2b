#include "version/pe_version_reader.hpp"

#include <array>
#include <optional>

#include "image/pe_image.hpp"
#include "image/resource_directory.hpp"

namespace qarv {
namespace {

// The language Windows picks for a neutral request, as on a US English
// system: neutral, US English, English, else the first one listed.
constexpr std::array<std::uint16_t, 3> kLanguagePreference = {0x0000, 0x0409, 0x0009};

}  // namespace

std::vector<std::uint8_t> ReadPeVersionResource(platform::ByteSource& source) {
    const std::optional<PeImage> image = PeImage::Read(source);
    if (!image) return {};
    std::optional<std::vector<std::uint8_t>> data = FindResourceData(
        *image, pe_layout::kResourceVersion, pe_layout::kVersionResourceName, kLanguagePreference, kMaxVersionResourceBytes);
    return data ? std::move(*data) : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> ReadPeVersionResource(const std::string& path) {
    platform::FileSource file(path);
    return ReadPeVersionResource(file);
}

}  // namespace qarv

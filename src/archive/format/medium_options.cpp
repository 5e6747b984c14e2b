#include "archive/format/medium_options.hpp"

namespace qarv {
namespace {

constexpr std::uint32_t kMarker = 0x51u << 24;
constexpr std::uint32_t kMarkerMask = 0xFFu << 24;
constexpr std::uint32_t kWaitFlag = 1u << 16;
constexpr std::uint32_t kKeepFoldersFlag = 1u << 17;

}  // namespace

std::int32_t EncodeMediumOptions(const MediumOptions& options) noexcept {
    if (options == MediumOptions{}) return 0;
    std::uint32_t word = kMarker | (static_cast<std::uint32_t>(options.CodePage) & 0xFFFFu);
    if (options.WaitForInstaller) word |= kWaitFlag;
    if (options.KeepFolders) word |= kKeepFoldersFlag;
    return static_cast<std::int32_t>(word);
}

std::optional<MediumOptions> DecodeMediumOptions(std::int32_t lastLink) noexcept {
    const auto word = static_cast<std::uint32_t>(lastLink);
    if ((word & kMarkerMask) != kMarker) return std::nullopt;
    return MediumOptions{.WaitForInstaller = (word & kWaitFlag) != 0,
                         .CodePage = static_cast<int>(word & 0xFFFFu),
                         .KeepFolders = (word & kKeepFoldersFlag) != 0};
}

MediumOptions ReadMediumOptions(const TFileHeaders& headers) {
    if (headers.Count() <= 0) return {};
    const TFileHeader& last = headers.GetFileHeaders(headers.Count() - 1);
    return DecodeMediumOptions(last.FHeaderRec.NextHeader()).value_or(MediumOptions{});
}

}  // namespace qarv

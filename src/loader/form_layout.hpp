#pragma once
// The loader window as designed, in pixels at 96 dpi. Every view lays itself
// out from these values and scales them to its screen.
#include <string_view>

namespace qarv::form {

struct Rect {
    int Left, Top, Width, Height;
};

inline constexpr int kDesignDpi = 96;
inline constexpr std::string_view kCaption = "Setup";
// Outer size, frame and caption included.
inline constexpr int kWidth = 344;
inline constexpr int kHeight = 99;
// The same window's client area under the classic 4-pixel sizing frame and
// 19-pixel caption it was designed with; toolkits that size the client area
// (the window manager adds the frame) use this.
inline constexpr int kClientWidth = kWidth - 2 * 4;
inline constexpr int kClientHeight = kHeight - 2 * 4 - 19;

inline constexpr std::string_view kFontName = "Arial";
inline constexpr int kFontHeight = 11;  // character height in pixels (8 point)

inline constexpr Rect kLabel{24, 8, 289, 14};
inline constexpr std::string_view kLabelCaption = "Initializing installation software.";
inline constexpr Rect kButton{8, 32, 323, 25};
inline constexpr std::string_view kButtonCaption = "&Shutdown this program";
inline constexpr Rect kProgressBar{24, 32, 289, 25};
inline constexpr int kProgressMin = 0;
inline constexpr int kProgressMax = 100;

// Scales a design value to `dpi`, rounding to the nearest pixel.
[[nodiscard]] constexpr int Scale(int value, int dpi) noexcept {
    return (value * dpi + kDesignDpi / 2) / kDesignDpi;
}

}  // namespace qarv::form

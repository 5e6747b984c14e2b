#pragma once
// What the loader and its window program say to each other over their
// channel: one tag byte per message, then the message's own bytes. The
// window program only draws; the run, its decisions and its texts stay in
// the loader.
#include <cstdint>

namespace qarv::window_protocol {

// Loader to window.
inline constexpr std::uint8_t kProgress = 'p';         // + the position, 0 to 100
inline constexpr std::uint8_t kProgressVisible = 'v';  // + 0 or 1
inline constexpr std::uint8_t kButtonVisible = 'b';    // + 0 or 1
inline constexpr std::uint8_t kError = 'e';            // + 4 bytes of length, little-endian, + the text
inline constexpr std::uint8_t kClose = 'c';            // the window goes; the program ends

// Window to loader.
inline constexpr std::uint8_t kShown = 's';          // the window is on the screen: its activation
inline constexpr std::uint8_t kClosed = 'x';         // the user closed the window or pressed the button
inline constexpr std::uint8_t kErrorDismissed = 'k';  // the error box is gone

// An error text longer than this is cut: no message box shows more.
inline constexpr std::uint32_t kMaxErrorText = 64 * 1024;

// The channel's descriptor in the window program.
inline constexpr int kChannelDescriptor = 3;

}  // namespace qarv::window_protocol

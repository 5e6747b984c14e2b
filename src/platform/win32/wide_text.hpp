#pragma once
// Inside the program every text is UTF-8 in a std::string; the system speaks
// UTF-16. These are the only two crossings, used right at each system call,
// so that no path ever passes through the ANSI code page on its way.
#include <string>
#include <string_view>

namespace qarv::platform {

// UTF-8 as UTF-16 for a W call. An invalid sequence becomes U+FFFD, which no
// file name holds, so a broken name fails to open instead of naming another file.
[[nodiscard]] std::wstring WideText(std::string_view utf8);

// UTF-16 from the system (a path, a message) as UTF-8. An unpaired surrogate,
// which NTFS names may hold, becomes U+FFFD.
[[nodiscard]] std::string Utf8Text(std::wstring_view utf16);

}  // namespace qarv::platform

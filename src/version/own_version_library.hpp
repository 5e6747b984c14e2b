#pragma once
// Which version library reads: the system's own where it has one (version.dll
// on Windows), our reader of PE files elsewhere. Both answer the same
// queries, texts in UTF-8.
#include "platform/version_library.hpp"

namespace qarv {

// Our PE reader as a version library, on every system, texts in UTF-8. The
// Windows tests hold it against version.dll.
[[nodiscard]] const platform::VersionLibrary& OwnVersionLibrary() noexcept;

// The library that reads unless one is named: the system's, else our own.
[[nodiscard]] const platform::VersionLibrary& DefaultVersionLibrary() noexcept;

}  // namespace qarv

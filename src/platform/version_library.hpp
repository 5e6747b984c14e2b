#pragma once
// A version library: the three calls of Windows' version.dll that read a
// file's version information, as a table of functions, so that the same
// reading runs over version.dll or over our own reader of PE files. The
// system binds its own library here; src/version chooses which one reads.
// Paths and texts are UTF-8 (Windows' texts are read with the W calls).
#include <cstdint>
#include <string>

namespace qarv::platform {

struct VersionLibrary {
    // Size of the buffer that GetFileVersionInfoA needs for `fileName`'s
    // version information; 0 when the file is missing or has none. Sets
    // `handle` to the value to pass on.
    std::uint32_t (*GetFileVersionInfoSizeA)(const std::string& fileName, std::uint32_t& handle);
    // Copies the version information into `data`, `size` bytes long.
    bool (*GetFileVersionInfoA)(const std::string& fileName, std::uint32_t handle, std::uint32_t size, void* data);
    // Finds `subBlock` in a buffer filled by GetFileVersionInfoA: "\" for the
    // fixed information, "\StringFileInfo\<lang><codepage>\<key>" for a text.
    // The value handed out should lie inside `block`; a query may write texts
    // into it.
    bool (*VerQueryValueA)(void* block, const std::string& subBlock, const void*& value, std::uint32_t& length);
};

// Whether the system has a version library of its own. Known when compiling,
// so that a program for Windows, the loader among them, carries no other.
#ifdef _WIN32
inline constexpr bool kSystemHasVersionLibrary = true;
#else
inline constexpr bool kSystemHasVersionLibrary = false;
#endif

// The system's own version library: version.dll on Windows, loaded from
// System32 on first use (its calls fail when it cannot be loaded); null
// where the system has none.
[[nodiscard]] const VersionLibrary* SystemVersionLibrary() noexcept;

}  // namespace qarv::platform

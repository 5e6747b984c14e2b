#pragma once
// The version library: the three calls of Windows' version.dll that read a
// file's version information. On Windows they are version.dll's own, loaded
// from System32 on first use; elsewhere our reader of the PE resource
// section gives the same results, texts in UTF-8 instead of the ANSI code page.
#include <cstdint>
#include <string>
#include <string_view>

namespace qarv::platform {

// Size of the buffer that GetFileVersionInfoA needs for `fileName`'s version
// information; 0 when the file is missing or has none. Sets `handle` to the
// value to pass on (always 0).
[[nodiscard]] std::uint32_t GetFileVersionInfoSizeA(const std::string& fileName, std::uint32_t& handle);

// Copies the version information into `data`, `size` bytes long.
[[nodiscard]] bool GetFileVersionInfoA(const std::string& fileName, std::uint32_t handle, std::uint32_t size,
                                       void* data);

// Finds `subBlock` in a buffer filled by GetFileVersionInfoA: "\" for the
// fixed information, "\StringFileInfo\<lang><codepage>\<key>" for a text. The
// value handed out lies inside `block`; a query may write texts into it.
[[nodiscard]] bool VerQueryValueA(void* block, const std::string& subBlock, const void*& value,
                                  std::uint32_t& length);

// The three calls of one version library, to run the same reading over
// either library.
struct VersionLibrary {
    std::uint32_t (*GetFileVersionInfoSizeA)(const std::string& fileName, std::uint32_t& handle);
    bool (*GetFileVersionInfoA)(const std::string& fileName, std::uint32_t handle, std::uint32_t size, void* data);
    bool (*VerQueryValueA)(void* block, const std::string& subBlock, const void*& value, std::uint32_t& length);
};

// The calls above: version.dll on Windows, our PE reader elsewhere.
[[nodiscard]] const VersionLibrary& SystemVersionLibrary() noexcept;
// Our PE reader on every system, texts in UTF-8. On Linux it is the system's;
// on Windows the tests hold it against version.dll.
[[nodiscard]] const VersionLibrary& OwnVersionLibrary() noexcept;

}  // namespace qarv::platform

#include "platform/version_library.hpp"

#include <windows.h>

#include <climits>
#include <cstring>

#include "platform/win32/system_library.hpp"
#include "platform/win32/wide_text.hpp"
#include "util/strings.hpp"

namespace qarv::platform {
namespace {

using SizeFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
using InfoFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);

// Loaded on first use, from System32 only: a setup program often runs from a
// Downloads folder, where a planted version.dll would otherwise be loaded.
struct VersionDll {
    HMODULE Module = LoadSystemLibrary(L"version.dll");
    SizeFn Size = SystemFunction<SizeFn>(Module, "GetFileVersionInfoSizeW");
    InfoFn Info = SystemFunction<InfoFn>(Module, "GetFileVersionInfoW");
    QueryFn Query = SystemFunction<QueryFn>(Module, "VerQueryValueW");
};

const VersionDll& Dll() {
    static const VersionDll dll;
    return dll;
}

// The buffer holds what the system asks for (the block of wLength bytes and
// about as much again for its own conversions), then the texts as UTF-8,
// what every reader here takes, as VerQueryValueA keeps its ANSI copies in
// the block. A text at offset o of the block, 2n bytes of UTF-16, is copied
// to 2 wLength + kCopyGap + 1.5 o, at most 3n bytes: no two copies overlap,
// and the last ends below 3.5 wLength + kCopyGap + 3, inside the buffer.
constexpr std::uint32_t kBufferPerSystemByte = 4;
constexpr std::size_t kCopyGap = 16;

std::uint32_t Size(const std::string& fileName, std::uint32_t& handle) {
    handle = 0;
    if (!Dll().Size) return 0;
    DWORD h = 0;
    const DWORD size = Dll().Size(WideText(fileName).c_str(), &h);
    handle = h;
    if (size == 0 || size > UINT32_MAX / kBufferPerSystemByte) return 0;
    return size * kBufferPerSystemByte;
}

bool Info(const std::string& fileName, std::uint32_t handle, std::uint32_t size, void* data) {
    return Dll().Info && Dll().Info(WideText(fileName).c_str(), handle, size / kBufferPerSystemByte, data) != FALSE;
}

// "\StringFileInfo\<table>\<key>": the only values that are texts.
bool NamesText(const std::string& subBlock) {
    constexpr char kTables[] = "\\StringFileInfo\\";
    constexpr std::size_t kLength = sizeof kTables - 1;
    if (subBlock.size() <= kLength || !SameName(std::string_view(subBlock).substr(0, kLength), kTables)) return false;
    const std::size_t key = subBlock.find('\\', kLength);
    return key != std::string::npos && key + 1 < subBlock.size();
}

bool Query(void* block, const std::string& subBlock, const void*& value, std::uint32_t& length) {
    if (!Dll().Query) return false;
    void* found = nullptr;
    UINT len = 0;
    if (!Dll().Query(block, WideText(subBlock).c_str(), &found, &len)) return false;
    value = found;
    length = len;
    if (!NamesText(subBlock) || !found) return true;

    // The block's length (wLength) is its first field.
    auto* base = static_cast<std::uint8_t*>(block);
    const std::size_t blockSize = *reinterpret_cast<const std::uint16_t*>(base);
    const auto offset = static_cast<std::size_t>(static_cast<std::uint8_t*>(found) - base);
    if (static_cast<std::uint8_t*>(found) < base || offset >= blockSize) return false;
    const auto* text = static_cast<const wchar_t*>(found);
    std::size_t units = 0;
    while (units < len && text[units] != L'\0') ++units;
    const std::string utf8 = Utf8Text(std::wstring_view(text, units));
    std::uint8_t* copy = base + 2 * blockSize + kCopyGap + offset + offset / 2;
    std::memcpy(copy, utf8.data(), utf8.size());
    copy[utf8.size()] = 0;
    value = copy;
    length = static_cast<std::uint32_t>(utf8.size() + 1);
    return true;
}

}  // namespace

const VersionLibrary* SystemVersionLibrary() noexcept {
    static constexpr VersionLibrary library{&Size, &Info, &Query};
    return &library;
}

}  // namespace qarv::platform

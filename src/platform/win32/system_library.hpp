#pragma once
// Loading DLLs on Windows without ever taking one from the program's own
// folder or the current folder: an installation medium often sits in a
// Downloads folder where a planted DLL would otherwise run inside the loader.
#include <windows.h>

namespace qarv::platform {

// Restricts the process's DLL search to System32. Call it first thing, before
// anything can load a library by name.
void RestrictDllSearchToSystem32() noexcept;

// Loads `name` (a plain file name such as "comctl32.dll") from System32 only;
// a side-by-side redirection of the process's manifest still applies. Null
// when it cannot be loaded.
[[nodiscard]] HMODULE LoadSystemLibrary(const wchar_t* name) noexcept;

// GetProcAddress with the cast a function pointer needs.
template <typename Fn>
[[nodiscard]] Fn SystemFunction(HMODULE module, const char* name) noexcept {
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace qarv::platform

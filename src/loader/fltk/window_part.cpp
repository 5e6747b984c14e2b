#include "loader/fltk/window_part.hpp"

#include <cstddef>
#include <string>

#include "platform/embedded_library.hpp"

// The window part's image, put here by the assembler from the build tree.
extern "C" const unsigned char qarv_window_part_begin[];
extern "C" const unsigned char qarv_window_part_end[];
asm(".section .rodata\n"
    ".balign 16\n"
    ".globl qarv_window_part_begin\n"
    "qarv_window_part_begin:\n"
    ".incbin \"" QARV_WINDOW_PART_PATH "\"\n"
    ".globl qarv_window_part_end\n"
    "qarv_window_part_end:\n"
    ".previous\n");

namespace qarv::fltk {

int RunWindowPart(LoaderPlatform& platform) {
    std::string error;
    const auto size = static_cast<std::size_t>(qarv_window_part_end - qarv_window_part_begin);
    void* part = platform::LoadEmbeddedLibrary(qarv_window_part_begin, size, error);
    if (part == nullptr) return kNoDisplay;
    const auto entry = reinterpret_cast<WindowPartEntry>(platform::EmbeddedLibraryFunction(part, kWindowPartEntry));
    if (entry == nullptr) return kNoDisplay;
    // The part stays loaded: the process ends soon after it returns.
    return entry(&platform);
}

}  // namespace qarv::fltk

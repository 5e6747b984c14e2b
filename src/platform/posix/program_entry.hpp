#pragma once
// The start of a static, position-independent program that a dynamic loader
// may have loaded: `ld.so ./product.run`. A dynamic loader of glibc 2.33 or
// later hands such a program to the kernel, which starts it as usual; an
// older one relocates it as its own main program, writes its dynamic
// section and seals its read-only relocated data, after which the C
// library's own start-up, relocating once more, would crash. The program's
// entry (`qarv_program_entry`, x86_64; the linker is told by the loader's
// build) undoes that first and then goes on to the C library's start.
namespace qarv::platform::posix {

// True when a dynamic loader loaded this program: /proc/self/exe then names
// that loader, and the program's own file is the one it was asked to run.
[[nodiscard]] bool StartedByDynamicLoader() noexcept;

}  // namespace qarv::platform::posix

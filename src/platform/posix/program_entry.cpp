#include "platform/posix/program_entry.hpp"

#include <elf.h>
#include <link.h>

#include <cstdint>

namespace {

// Set by the entry before the C library starts: plain data, written once.
volatile int gStartedByDynamicLoader = 0;

}  // namespace

namespace qarv::platform::posix {

bool StartedByDynamicLoader() noexcept { return gStartedByDynamicLoader != 0; }

}  // namespace qarv::platform::posix

#if defined(__x86_64__) && defined(__PIE__)

// The program's own ELF header, placed by the linker; hidden, so that it is
// reached relative to the code, without a relocated pointer.
extern "C" [[gnu::visibility("hidden")]] const ElfW(Ehdr) __ehdr_start;

namespace {

// The dynamic section entries that an older dynamic loader turns from
// offsets into addresses in place.
bool IsAdjustedTag(ElfW(Sxword) tag) {
    switch (tag) {
        case DT_HASH: case DT_PLTGOT: case DT_STRTAB: case DT_SYMTAB: case DT_RELA: case DT_REL:
        case DT_JMPREL: case DT_VERSYM: case DT_GNU_HASH:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Runs before anything is relocated and before the C library has set up
// thread-local storage: only addresses relative to the code (hidden
// symbols), no library call, no stack protector. Returns 1 when a dynamic
// loader had relocated the program.
extern "C" [[gnu::used, gnu::visibility("hidden")]] __attribute__((no_stack_protector)) long
qarv_undo_dynamic_loader() {
    const auto base = reinterpret_cast<std::uintptr_t>(&__ehdr_start);
    bool adjusted = false;
    for (const ElfW(Dyn)* entry = _DYNAMIC; entry->d_tag != DT_NULL; ++entry)
        if (IsAdjustedTag(entry->d_tag) && entry->d_un.d_ptr >= base) adjusted = true;
    if (!adjusted) return 0;
    // The sealed data becomes writable again; the C library seals it anew
    // once it has relocated the program.
    const auto* headers = reinterpret_cast<const ElfW(Phdr)*>(base + __ehdr_start.e_phoff);
    for (int i = 0; i < __ehdr_start.e_phnum; ++i) {
        if (headers[i].p_type != PT_GNU_RELRO) continue;
        const std::uintptr_t start = (base + headers[i].p_vaddr) & ~std::uintptr_t{4095};
        const std::uintptr_t end = base + headers[i].p_vaddr + headers[i].p_memsz;
        long result = 0;
        asm volatile("syscall"
                     : "=a"(result)
                     : "0"(10L /* mprotect */), "D"(start), "S"(end - start), "d"(3L /* read, write */)
                     : "rcx", "r11", "memory");
    }
    for (ElfW(Dyn)* entry = _DYNAMIC; entry->d_tag != DT_NULL; ++entry)
        if (IsAdjustedTag(entry->d_tag) && entry->d_un.d_ptr >= base) entry->d_un.d_ptr -= base;
    gStartedByDynamicLoader = 1;
    return 1;
}

// The entry: the stack as the kernel or the dynamic loader left it, and in
// %rdx the dynamic loader's finaliser, which is dropped when that loader
// did the relocating (its bookkeeping does not describe this program once
// the C library has started it).
asm(".text\n"
    ".globl qarv_program_entry\n"
    ".type qarv_program_entry, @function\n"
    "qarv_program_entry:\n"
    "  push %rdx\n"
    "  sub $8, %rsp\n"  // the call finds the stack aligned as the ABI wants
    "  call qarv_undo_dynamic_loader\n"
    "  add $8, %rsp\n"
    "  pop %rdx\n"
    "  test %rax, %rax\n"
    "  jz 1f\n"
    "  xor %edx, %edx\n"
    "1:\n"
    "  jmp _start\n");

#endif

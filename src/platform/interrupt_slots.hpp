#pragma once
// The table behind interrupt_cleanup: fixed slots that a signal handler can
// walk without allocating or locking. A slot's state says whether its path
// may be read; a writer claims a slot before filling it, so the handler
// never sees a half-written path.
#include <atomic>
#include <cstddef>
#include <string>

namespace qarv::platform::detail {

// Enough for every volume of the largest archive being written, and more.
inline constexpr std::size_t kInterruptSlots = 320;
inline constexpr std::size_t kInterruptPathMax = 4096;

enum SlotState : int { kSlotFree = 0, kSlotFilling = 1, kSlotReady = 2 };

struct InterruptSlot {
    // A plain int, reached through std::atomic_ref, keeps the slot a trivial
    // type: the table is then zeroed memory (.bss), not file data.
    int State;
    char Path[kInterruptPathMax];
};

// Defined once in interrupt_slots.cpp and zero-initialised, so that the
// table costs the programs that link it no file size.
extern InterruptSlot gInterruptSlots[kInterruptSlots];
// Number of live InterruptGuard objects, and an interrupt that arrived
// while one lived (0: none).
extern std::atomic<int> gGuardDepth;
extern std::atomic<int> gPendingInterrupt;
// Set once by the thread that ends the process on an interrupt: a guard
// that begins after it never starts its work (another thread might
// otherwise create a file after the clean-up has run).
extern std::atomic<int> gEnding;
// The one folder removed whole on interrupt (the loader's private folder):
// a slot like the others, read only while its state is kSlotReady.
extern InterruptSlot gInterruptFolder;

inline int ClaimSlot(const std::string& path) {
    if (path.empty() || path.size() >= kInterruptPathMax) return -1;
    for (std::size_t i = 0; i < kInterruptSlots; ++i) {
        // Looked at before it is claimed: a slot another thread holds is
        // passed over without taking its line from that thread's cache.
        std::atomic_ref<int> state(gInterruptSlots[i].State);
        int expected = kSlotFree;
        if (state.load(std::memory_order_relaxed) != kSlotFree || !state.compare_exchange_strong(expected, kSlotFilling))
            continue;
        path.copy(gInterruptSlots[i].Path, path.size());
        gInterruptSlots[i].Path[path.size()] = '\0';
        std::atomic_ref<int>(gInterruptSlots[i].State).store(kSlotReady);
        return static_cast<int>(i);
    }
    return -1;
}

inline void ReleaseSlot(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= kInterruptSlots) return;
    std::atomic_ref<int>(gInterruptSlots[slot].State).store(kSlotFree);
}

inline void SetFolderSlot(const std::string& path) {
    std::atomic_ref<int> state(gInterruptFolder.State);
    state.store(kSlotFilling);
    if (path.empty() || path.size() >= kInterruptPathMax) {
        state.store(kSlotFree);
        return;
    }
    path.copy(gInterruptFolder.Path, path.size());
    gInterruptFolder.Path[path.size()] = '\0';
    state.store(kSlotReady);
}

// Calls remove(path) for every ready slot; `remove` must be async-signal-safe.
template <typename Remove>
void RemoveRegisteredFiles(Remove remove) noexcept {
    for (auto& slot : gInterruptSlots) {
        int expected = kSlotReady;
        // Taken out of the table first, so that it is removed only once.
        if (std::atomic_ref<int>(slot.State).compare_exchange_strong(expected, kSlotFilling)) remove(slot.Path);
    }
}

// Calls removeTree(path) for the registered folder, once.
template <typename RemoveTree>
void RemoveRegisteredFolder(RemoveTree removeTree) noexcept {
    int expected = kSlotReady;
    if (std::atomic_ref<int>(gInterruptFolder.State).compare_exchange_strong(expected, kSlotFilling))
        removeTree(gInterruptFolder.Path);
}

}  // namespace qarv::platform::detail

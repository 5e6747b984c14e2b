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

struct TInterruptSlot {
    std::atomic<int> State{kSlotFree};
    char Path[kInterruptPathMax]{};
};

inline TInterruptSlot gInterruptSlots[kInterruptSlots];
// Number of live TInterruptGuard objects, and an interrupt that arrived
// while one lived (0: none).
inline std::atomic<int> gGuardDepth{0};
inline std::atomic<int> gPendingInterrupt{0};

inline int ClaimSlot(const std::string& path) {
    if (path.empty() || path.size() >= kInterruptPathMax) return -1;
    for (std::size_t i = 0; i < kInterruptSlots; ++i) {
        int expected = kSlotFree;
        if (!gInterruptSlots[i].State.compare_exchange_strong(expected, kSlotFilling)) continue;
        path.copy(gInterruptSlots[i].Path, path.size());
        gInterruptSlots[i].Path[path.size()] = '\0';
        gInterruptSlots[i].State.store(kSlotReady);
        return static_cast<int>(i);
    }
    return -1;
}

inline void ReleaseSlot(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= kInterruptSlots) return;
    gInterruptSlots[slot].State.store(kSlotFree);
}

// Calls remove(path) for every ready slot; `remove` must be async-signal-safe.
template <typename Remove>
void RemoveRegisteredFiles(Remove remove) noexcept {
    for (auto& slot : gInterruptSlots) {
        int expected = kSlotReady;
        // Taken out of the table first, so that it is removed only once.
        if (slot.State.compare_exchange_strong(expected, kSlotFilling)) remove(slot.Path);
    }
}

}  // namespace qarv::platform::detail

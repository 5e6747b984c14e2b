/*
 * Defines the single zero-initialised copy of the interrupt state that the header's inline
 * functions share.
 */
#include "platform/interrupt_slots.hpp"

namespace qarv::platform::detail {

InterruptSlot gInterruptSlots[kInterruptSlots];
std::atomic<int> gGuardDepth{0};
std::atomic<int> gPendingInterrupt{0};
std::atomic<int> gEnding{0};
InterruptSlot gInterruptFolder;

}  // namespace qarv::platform::detail

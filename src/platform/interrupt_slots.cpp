#include "platform/interrupt_slots.hpp"

namespace qarv::platform::detail {

TInterruptSlot gInterruptSlots[kInterruptSlots];
std::atomic<int> gGuardDepth{0};
std::atomic<int> gPendingInterrupt{0};

}  // namespace qarv::platform::detail

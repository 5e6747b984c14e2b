#pragma once
// How many processors this process may run on: its affinity, which a user
// narrows with taskset or start /affinity, not the machine's whole count.
namespace qarv::platform {

// At least 1; 1 when the system cannot tell.
[[nodiscard]] int UsableCores() noexcept;

}  // namespace qarv::platform

#pragma once
// The processors this process runs on: how many it may use (its affinity,
// which a user narrows with taskset or start /affinity, not the machine's
// whole count; on Linux also a control group's CPU quota, as a container's
// --cpus sets it), and a thread that only takes what nobody else wants.
namespace qarv::platform {

// At least 1; 1 when the system cannot tell.
[[nodiscard]] int UsableCores() noexcept;

// Whether work is put on threads of the system's idle class, which run only
// on a processor that no other thread wants. Not on Windows: a Windows setup
// program is kept small, and goes without.
#ifdef _WIN32
inline constexpr bool kIdleThreads = false;
#else
inline constexpr bool kIdleThreads = true;
#endif

// Lowers the calling thread for good to the system's idle class. Such a
// thread must never hold a lock that others wait for (nothing lifts it
// again while they wait). Nothing happens when the system refuses.
void RunThisThreadWhenIdle() noexcept;

}  // namespace qarv::platform

#include "platform/usable_cores.hpp"

#include <windows.h>

#include <bit>
#include <cstdint>

namespace qarv::platform {

int UsableCores() noexcept {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    // The mask covers the process's processor group, the one its threads start in.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return std::popcount(static_cast<std::uintptr_t>(process));
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

void RunThisThreadWhenIdle() noexcept { (void)SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE); }

}  // namespace qarv::platform

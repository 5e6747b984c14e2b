#include "platform/usable_cores.hpp"

#include <algorithm>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include "platform/posix/cpu_quota.hpp"

namespace qarv::platform {

namespace {

int AffinityCores() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace

int UsableCores() noexcept {
    const int cores = AffinityCores();
    const int quota = CoresOfCpuQuota();
    return quota > 0 ? std::min(cores, quota) : cores;
}

void RunThisThreadWhenIdle() noexcept {
    const sched_param none{};
    (void)pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
}

}  // namespace qarv::platform

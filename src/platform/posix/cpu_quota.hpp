#pragma once
// The processors a control group's CPU quota leaves this process. A
// container started with `--cpus=2` on a machine of 64 cores may run on all
// 64 (its affinity says so) but gets the time of two: more threads than that
// only wait for their turn, holding memory and the members they started.
#include <string>
#include <string_view>

namespace qarv::platform {

// The quota of cgroup v2's cpu.max ("QUOTA PERIOD", "max PERIOD"), in
// processors rounded up; 0 for none or a text not understood.
[[nodiscard]] int CoresOfCpuMax(std::string_view text) noexcept;
// The same for cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us (-1: none).
[[nodiscard]] int CoresOfCfsQuota(std::string_view quota, std::string_view period) noexcept;

// The lowest quota on the way from this process's group up to the root of
// the hierarchy it sees, read from `proc`/self/cgroup and the groups under
// `cgroups` (the system's /proc and /sys/fs/cgroup); 0 when none applies.
[[nodiscard]] int CoresOfCpuQuota(const std::string& proc = "/proc",
                                  const std::string& cgroups = "/sys/fs/cgroup") noexcept;

}  // namespace qarv::platform

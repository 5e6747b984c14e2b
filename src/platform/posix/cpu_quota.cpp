#include "platform/posix/cpu_quota.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

namespace qarv::platform {
namespace {

// The files read are a line or a few; a longer one is not a control file.
constexpr std::size_t kLongestFile = 4096;
// Bounds the walk up the hierarchy (each step removes one path element).
constexpr int kDeepestGroup = 64;

std::optional<std::string> ReadSmallFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text(kLongestFile, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    text.resize(filled);
    return text;
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\n");
    return text.substr(first, last - first + 1);
}

std::optional<std::uint64_t> Number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int CoresOf(std::uint64_t quota, std::uint64_t period) {
    if (quota == 0 || period == 0) return 0;
    const std::uint64_t cores = quota / period + (quota % period != 0 ? 1 : 0);
    return static_cast<int>(std::min<std::uint64_t>(cores, std::numeric_limits<int>::max()));
}

// The lower of two quotas, where 0 is none.
int Lower(int a, int b) { return a == 0 ? b : b == 0 ? a : std::min(a, b); }

// This process's group in the hierarchy whose controllers include `want`
// ("" for the unified one of cgroup v2), from /proc/self/cgroup's lines
// "ID:CONTROLLERS:PATH".
std::optional<std::string> GroupPath(std::string_view table, std::string_view want) {
    while (!table.empty()) {
        const auto end = table.find('\n');
        const std::string_view line = table.substr(0, end);
        table = end == std::string_view::npos ? std::string_view{} : table.substr(end + 1);
        const auto first = line.find(':');
        const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view path = line.substr(second + 1);
        if (want.empty()) {
            if (line.substr(0, first) == "0" && controllers.empty()) return std::string(path);
            continue;
        }
        for (std::string_view rest = controllers; !rest.empty();) {
            const auto comma = rest.find(',');
            if (rest.substr(0, comma) == want) return std::string(path);
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        }
    }
    return std::nullopt;
}

// The lowest quota from `mount` + `path` up to `mount`, each group's read by
// `quotaOf`. When the group is not under this mount (the process sees another
// mount namespace's paths), the mount's own root group is all there is.
template <typename QuotaOf>
int LowestQuota(const std::string& mount, std::string path, QuotaOf quotaOf) {
    if (::access((mount + path).c_str(), F_OK) != 0) path.clear();
    int lowest = 0;
    for (int depth = 0; depth < kDeepestGroup; ++depth) {
        while (!path.empty() && path.back() == '/') path.pop_back();
        lowest = Lower(lowest, quotaOf(mount + path));
        if (path.empty()) break;
        const auto slash = path.rfind('/');
        path.resize(slash == std::string::npos ? 0 : slash);
    }
    return lowest;
}

}  // namespace

int CoresOfCpuMax(std::string_view text) noexcept {
    text = Trimmed(text);
    const auto space = text.find(' ');
    const std::string_view quota = text.substr(0, space);
    const std::string_view period = space == std::string_view::npos ? "100000" : Trimmed(text.substr(space + 1));
    const std::optional<std::uint64_t> q = Number(quota);
    const std::optional<std::uint64_t> p = Number(period);
    return q && p ? CoresOf(*q, *p) : 0;
}

int CoresOfCfsQuota(std::string_view quota, std::string_view period) noexcept {
    const std::optional<std::uint64_t> q = Number(Trimmed(quota));
    const std::optional<std::uint64_t> p = Number(Trimmed(period));
    return q && p ? CoresOf(*q, *p) : 0;
}

int CoresOfCpuQuota(const std::string& proc, const std::string& cgroups) noexcept {
    try {
        const std::optional<std::string> table = ReadSmallFile(proc + "/self/cgroup");
        if (!table) return 0;
        int lowest = 0;
        if (const std::optional<std::string> unified = GroupPath(*table, "")) {
            lowest = Lower(lowest, LowestQuota(cgroups, *unified, [](const std::string& group) {
                const std::optional<std::string> text = ReadSmallFile(group + "/cpu.max");
                return text ? CoresOfCpuMax(*text) : 0;
            }));
        }
        if (const std::optional<std::string> v1 = GroupPath(*table, "cpu")) {
            // Mounted as cpu,cpuacct with a cpu link to it, or as cpu alone.
            for (const char* name : {"/cpu", "/cpu,cpuacct"}) {
                const std::string mount = cgroups + name;
                if (::access((mount + "/cpu.cfs_quota_us").c_str(), F_OK) != 0) continue;
                lowest = Lower(lowest, LowestQuota(mount, *v1, [](const std::string& group) {
                    const std::optional<std::string> quota = ReadSmallFile(group + "/cpu.cfs_quota_us");
                    const std::optional<std::string> period = ReadSmallFile(group + "/cpu.cfs_period_us");
                    return quota && period ? CoresOfCfsQuota(*quota, *period) : 0;
                }));
                break;
            }
        }
        return lowest;
    } catch (...) {
        return 0;  // out of memory for a path: no quota known
    }
}

}  // namespace qarv::platform

#include "platform/directories.hpp"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace qarv::platform {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// Where an unpacked installer may live, in order of preference. Relative
// values are ignored: they would depend on the medium's directory.
std::vector<std::string> TempCandidates() {
    std::vector<std::string> candidates;
    if (std::string tmpdir = Environment("TMPDIR"); IsAbsolute(tmpdir)) candidates.push_back(tmpdir);
    candidates.emplace_back("/tmp");
    candidates.emplace_back("/var/tmp");
    std::string cache = Environment("XDG_CACHE_HOME");
    if (!IsAbsolute(cache)) {
        const std::string home = Environment("HOME");
        cache = IsAbsolute(home) ? home + "/.cache" : std::string();
    }
    if (!cache.empty()) {
        // The cache folder is the user's own and may not exist yet on a fresh account.
        ::mkdir(cache.c_str(), 0700);
        candidates.push_back(cache);
    }
    return candidates;
}

bool AllowsRunningPrograms(const std::string& dir) {
    struct statvfs info {};
    return ::statvfs(dir.c_str(), &info) == 0 && (info.f_flag & ST_NOEXEC) == 0;
}

}  // namespace

std::string CurrentDirectory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(buffer.find('\0'));
            return buffer;
        }
        if (errno != ERANGE) return {};
        buffer.assign(buffer.size() * 2, '\0');
    }
}

std::optional<std::string> CreatePrivateTempDirectory() {
    // A folder whose file system refuses to run programs is no use: the
    // installer unpacked there could not start. Such candidates are skipped.
    for (const std::string& base : TempCandidates()) {
        if (!AllowsRunningPrograms(base)) continue;
        std::string path = base;
        if (path.back() != '/') path.push_back('/');
        path += "setup-XXXXXX";
        if (::mkdtemp(path.data()) != nullptr) return path + '/';
    }
    return std::nullopt;
}

}  // namespace qarv::platform

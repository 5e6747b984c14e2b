#include "platform/process_path.hpp"

#include <sys/auxv.h>
#include <unistd.h>

#include <vector>

#include "platform/directories.hpp"
#include "platform/posix/program_entry.hpp"

namespace qarv::platform {
namespace {

std::string LinkTarget(const char* link) {
    // readlink truncates silently, so grow until the link fits with room to spare.
    for (std::size_t capacity = 256; capacity <= 65536; capacity *= 2) {
        std::vector<char> buffer(capacity);
        const ssize_t n = ::readlink(link, buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace

std::string ProgramFilePath() {
    std::string path = posix::StartedByDynamicLoader() ? std::string() : LinkTarget("/proc/self/exe");
    if (!path.empty()) return path;
    // Without /proc (a chroot or a container that mounts none): the name the
    // program was started by, as the kernel recorded it at the start; loaded
    // by a dynamic loader (which /proc/self/exe then names): the file that
    // loader was asked to run, which it records in the same place. Either
    // is relative to the folder the program started in, which this process
    // has not left when it asks.
    const auto* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (started == nullptr || *started == '\0') return {};
    path = started;
    if (path.front() == '/') return path;
    const std::string here = CurrentDirectory();
    if (here.empty()) return {};
    return here.back() == '/' ? here + path : here + "/" + path;
}

}  // namespace qarv::platform

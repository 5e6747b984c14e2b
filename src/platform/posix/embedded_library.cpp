#include "platform/embedded_library.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qarv::platform {

void* LoadEmbeddedLibrary(const unsigned char* image, std::size_t size, std::string& error) {
    // An anonymous file in memory: nothing is written to a disk, nothing is
    // left behind, and no other user can swap it before it is loaded.
    const int file = ::memfd_create("qarv-setup-window", MFD_CLOEXEC);
    if (file < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    for (std::size_t done = 0; done < size;) {
        const ssize_t written = ::write(file, image + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error = std::strerror(errno);
            ::close(file);
            return nullptr;
        }
        done += static_cast<std::size_t>(written);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(file);
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) error = ::dlerror();
    // The loaded object keeps its own mapping.
    ::close(file);
    return library;
}

void* EmbeddedLibraryFunction(void* library, const char* name) { return ::dlsym(library, name); }

}  // namespace qarv::platform

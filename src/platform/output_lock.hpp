#pragma once
// One writer at a time for an output: a lock file beside it, held while the
// output is written. A second run that finds it held fails at once, before
// it writes anything, instead of mixing its files with the first run's. The
// system releases the lock when its holder ends, however it ends, so a run
// that was killed leaves at most an unheld file, which the next run takes.
#include <cstdint>
#include <string>

namespace qarv::platform {

class OutputLock {
public:
    enum class Outcome : std::uint8_t { Held, Busy, Failed };

    OutputLock() = default;
    // Removes the lock file and releases the lock.
    ~OutputLock();
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

    // Takes the lock file at `path`, creating it when missing; Busy when
    // another process holds it, Failed with the system's reason otherwise.
    // While held, the file is registered for removal on interrupt.
    [[nodiscard]] Outcome Acquire(const std::string& path, std::string& reason);

private:
    std::string path_;
    std::intptr_t handle_ = -1;
    int slot_ = -1;
};

}  // namespace qarv::platform

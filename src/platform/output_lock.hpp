#pragma once
// One writer at a time for an output: a lock file beside it, held while the
// output is written. A second run that finds it held fails at once, before
// it writes anything, instead of mixing its files with the first run's. The
// system releases the lock when its holder ends, however it ends, so a run
// that was killed leaves at most an unheld file, which the next run takes.
#include <cstdint>
#include <string>

#include "util/outcome.hpp"

namespace qarv::platform {

class OutputLock {
public:
    enum class State : std::uint8_t { Held, Busy };

    OutputLock() = default;
    // Removes the lock file and releases the lock.
    ~OutputLock();
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

    // Takes the lock file at `path`, creating it when missing: Held, or Busy
    // when another process holds it; the system's reason when neither.
    // While held, the file is registered for removal on interrupt.
    [[nodiscard]] Outcome<State> Acquire(const std::string& path);

private:
    std::string path_;
    std::intptr_t handle_ = -1;
    // The interrupt slot of the lock file; Windows needs none, as the file
    // is deleted when its handle closes, however the process ends.
    [[maybe_unused]] int slot_ = -1;
};

}  // namespace qarv::platform

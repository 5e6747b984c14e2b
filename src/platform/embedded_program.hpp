#pragma once
// Running a program that this program carries inside itself, as a helper
// process that talks to it over a channel. The carrier stays one file that
// needs no library at all, while the helper may use the libraries of the
// machine it runs on (a window toolkit): they are looked for only when the
// helper starts, and where they are missing only the helper fails.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace qarv::platform {

// What Receive reports besides a byte.
inline constexpr int kChannelEmpty = -1;   // nothing arrived within the wait
inline constexpr int kChannelClosed = -2;  // the helper closed its end or ended

class HelperProgram {
public:
    HelperProgram(std::intptr_t process, int channel) noexcept : process_(process), channel_(channel) {}
    ~HelperProgram();
    HelperProgram(const HelperProgram&) = delete;
    HelperProgram& operator=(const HelperProgram&) = delete;

    // Sends the bytes whole; false once the helper is gone (never a signal).
    bool Send(std::span<const std::uint8_t> bytes) noexcept;
    // The next byte from the helper: waits up to `timeoutMs` (0: only what
    // has arrived; negative: until something arrives or the helper ends).
    [[nodiscard]] int Receive(int timeoutMs) noexcept;
    // Closes the channel, which tells the helper to end, and waits until it
    // has ended (ending it after a few seconds if it does not), so that no
    // process of it is left for anyone to reap.
    void Finish() noexcept;
    // Ends the helper at once, whatever it is doing, and then finishes.
    void Stop() noexcept;

private:
    std::intptr_t process_;
    int channel_;
};

// Starts the program image with the channel as its file descriptor 3, its
// standard input, output and error on the null device (a helper that cannot
// start says why there, not on this program's terminal) and no signal
// blocked. Nothing is written to a disk: the image runs from memory. Null
// when the system cannot run it at all; a helper whose libraries are missing
// starts and then closes the channel.
[[nodiscard]] std::unique_ptr<HelperProgram> StartHelperProgram(std::span<const std::uint8_t> image, const char* name);

}  // namespace qarv::platform

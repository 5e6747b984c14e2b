#pragma once
// Worker threads that decode the members of one extraction ahead of their
// turn. The host's thread takes the members in list order; for each it asks
// for what a worker made of it. A worker decodes a member into a work file
// beside its target (checked and dated, not yet moved in) and records the
// progress of every block, so that the host can report the same status calls
// a decode on its own thread would have made. A member no worker can finish
// (a volume missing or unreadable, a damaged member, an unsafe name) is
// handed back, and the host decodes it at its turn the ordinary way, which
// raises the same error and may ask its own host for a volume.
//
// Each worker has its own component (decoder table, read and write blocks,
// open volumes): memory grows with the threads, never with a member's size.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qarv {
namespace platform {
class WorkFile;
}

class TQarvCompress;

class MemberDecoders {
public:
    // The members of `host`'s FilesToProcess, as they stand now, are decoded
    // by `threads` workers; a member the overwrite rule will clearly keep is
    // left alone. The host's thread must not change `host`'s settings while
    // this lives, apart from what its events may change.
    MemberDecoders(TQarvCompress& host, int threads);
    // Stops the workers and removes every work file not taken.
    ~MemberDecoders();
    MemberDecoders(const MemberDecoders&) = delete;
    MemberDecoders& operator=(const MemberDecoders&) = delete;

    struct Taken {
        bool Decoded = false;                      // the worker finished the member
        std::unique_ptr<platform::WorkFile> File;  // its work file (none in a test)
        std::int32_t FileBytesDone = 0;            // compressed bytes it read
        std::string LastVolume;                    // the name of the volume it read last
        std::int32_t Replayed = 0;                 // status calls replayed, finished or not
    };
    // What a worker made of list position `index`, which the host found as
    // directory entry `entry` with target `targetPath`. Waits for it while
    // a worker is on it, replaying each block through `replay` (the
    // compressed bytes read when the block was written), and calling
    // `idle` now and then. A member no worker has begun is left to the
    // host. Exceptions of `replay` and `idle` pass through.
    [[nodiscard]] Taken Take(std::size_t index, std::int32_t entry, const std::string& targetPath,
                             const std::function<void(std::int32_t)>& replay, const std::function<void()>& idle);
    // The host has moved past `index`: workers may go further ahead.
    void Passed(std::size_t index);

private:
    enum class State { Waiting, Running, Decoded, GaveUp, Host, None };
    struct Member {
        std::int32_t Entry = -1;
        std::string Name;        // the target's file name, as the host would give it
        std::string TargetPath;
        State Status = State::None;
        std::vector<std::int32_t> BlockBytes;  // FileBytesDone at each block written
        std::unique_ptr<platform::WorkFile> File;
        std::int32_t FileBytesDone = 0;
        std::string LastVolume;
    };

    void Work(TQarvCompress& worker);
    // The next member for a worker, or none once there is nothing more (or a stop).
    [[nodiscard]] Member* Claim(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Member> members_;
    std::size_t turn_ = 0;    // list position the host is at
    std::size_t ahead_ = 0;   // how far past the turn workers may start
    std::atomic<bool> stop_{false};
    std::vector<std::unique_ptr<TQarvCompress>> workers_;
    std::vector<std::thread> threads_;
};

}  // namespace qarv

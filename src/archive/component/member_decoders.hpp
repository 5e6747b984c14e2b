#pragma once
// Worker threads that decode the members of one extraction ahead of their
// turn. The host's thread takes the members in list order; for each it asks
// for what a worker made of it. A worker decodes a member into a work file
// beside its target (checked and dated, not yet moved in) and records the
// progress of every block, so that the host can report the same status calls
// a decode on its own thread would have made. A member a worker fails on
// fails at its turn with the very error the worker met, after the status
// calls of the blocks it wrote: the same outcome as one thread gives, even
// when the fault would not happen twice. Only a member whose volume is
// missing is handed back, so that the host, at its turn, may ask its own
// host for the volume.
//
// Nothing crosses between the threads per block but a store into the
// member's own progress array and a counter: the host reads them when its
// member in turn is done, or when it is time to show progress, and a
// worker wakes the host only when it finishes the member the host waits for.
//
// Each worker has its own component (decoder table, read and write blocks,
// open volumes): memory grows with the threads, never with a member's size.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/format/cmp_TFileHeaders.hpp"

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
        std::unique_ptr<platform::WorkFile> File;  // its work file (none in a test, or when in place)
        std::int32_t FileBytesDone = 0;            // compressed bytes it read
        std::string LastVolume;                    // the name of the volume it read last
        std::int32_t Replayed = 0;                 // status calls replayed, finished or not
        std::exception_ptr Error;                  // what the worker met, raised at the turn
    };
    // What a worker made of list position `index`, which `host` found as
    // directory entry `entry` with target `targetPath`. Waits for it while
    // a worker is on it, replaying each block through the host's
    // ReplayBlockStatus (with the compressed bytes read when the block was
    // written), and letting the application handle its messages now and
    // then. A member no worker has begun is left to the host. Exceptions of
    // both pass through.
    [[nodiscard]] Taken Take(std::size_t index, std::int32_t entry, const std::string& targetPath, TQarvCompress& host);
    // The host has moved past `index`: workers may go further ahead.
    void Passed(std::size_t index);

private:
    // Waiting (for a worker), Claimed (a worker is naming its target),
    // Running, then Decoded, Failed or GaveUp; Host (the host's thread took
    // it first) or None (nothing for a worker) from the start.
    enum class State : std::uint8_t { Waiting, Claimed, Running, Decoded, Failed, GaveUp, Host, None };
    [[nodiscard]] static bool Finished(State s) noexcept {
        return s == State::Decoded || s == State::Failed || s == State::GaveUp;
    }
    // What a worker makes of a member: the worker's until the member's state
    // is final, the host's after. Made only for the members in the window,
    // so that a list of many members costs a few bytes each.
    struct Product {
        std::string TargetPath;  // written while the member is Claimed
        std::unique_ptr<platform::WorkFile> File;
        std::int32_t FileBytesDone = 0;
        std::string LastVolume;
        std::exception_ptr Error;
        // FileBytesDone at each block written; Blocks says how many are
        // there. Sized from the member's recorded size when a worker begins:
        // the few blocks of a small member in FewBlocks, with no allocation
        // of its own (that one would be freed on the other thread).
        std::int32_t* BlockBytes = nullptr;
        std::size_t BlockRoom = 0;
        std::array<std::int32_t, 4> FewBlocks;
        std::unique_ptr<std::int32_t[]> ManyBlocks;
        std::atomic<std::size_t> Blocks{0};
    };
    struct Member {
        std::int32_t Entry = -1;
        bool PlaceOnWorker = false;  // the worker moves the finished file in itself
        std::atomic<State> Status{State::None};
        std::unique_ptr<Product> Made;  // set by the worker that claimed it
    };

    void Work(std::size_t worker);
    void Decode(TQarvCompress& worker, std::size_t index);
    // Decodes claimed list position `index` and the small members after it
    // that it can take with it.
    void DecodeRun(TQarvCompress& worker, std::size_t index);
    [[nodiscard]] TFileHeaders::Extent Extent(std::size_t index) const;
    // The next member for a worker, or none once there is nothing more (or a stop).
    [[nodiscard]] std::size_t Claim(std::size_t worker);
    // On the host's thread, waiting for its member in turn: decodes the next
    // unclaimed member when it is small, as a worker would. False when there
    // was none to take.
    [[nodiscard]] bool HelpWithOne();
    void Finish(std::size_t index, State state);

    std::size_t count_ = 0;
    std::unique_ptr<Member[]> members_;
    std::atomic<std::size_t> next_{0};  // the next list position to claim
    std::atomic<std::size_t> turn_{0};  // list position the host is at
    std::size_t ahead_ = 0;             // how far past the turn workers may start
    std::atomic<bool> stop_{false};
    bool hostOverwriteNever_ = false;

    // A worker that has run too far ahead waits on its own condition until
    // the host's turn comes near the member it claimed; the host waits on
    // its own for its member in turn. Each is woken only when it may go on.
    struct Parked {
        std::condition_variable MayGo;
        std::size_t Index = 0;
        bool Waiting = false;
    };
    std::mutex mutex_;
    std::unique_ptr<Parked[]> parked_;
    std::atomic<int> workersWaiting_{0};
    std::condition_variable memberDone_;
    std::atomic<std::size_t> hostWaitsFor_{SIZE_MAX};

    std::vector<std::unique_ptr<TQarvCompress>> workers_;
    std::unique_ptr<TQarvCompress> helper_;  // the host's thread's, for HelpWithOne
    std::vector<std::thread> threads_;
};

}  // namespace qarv

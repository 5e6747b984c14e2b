#include "archive/component/member_decoders.hpp"

#include <algorithm>
#include <chrono>

#include "archive/component/cmp_TQarvCompress.hpp"
#include "archive/format/EQK.hpp"
#include "platform/TFileStream.hpp"
#include "platform/files.hpp"
#include "platform/usable_cores.hpp"
#include "platform/work_file.hpp"
#include "util/application.hpp"
#include "util/paths.hpp"

namespace qarv {
namespace {

// How many members past the one in turn a worker may start: enough to keep
// every worker busy behind a large member (one of a few MB takes as long as
// some hundred small ones, and with fewer the other workers sat idle behind
// it: a third of the time on eight cores), few enough that a failure early
// in the list wastes little and the work files stay few.
std::size_t MembersAhead(int threads) { return static_cast<std::size_t>(std::max(32, threads * 64)); }

// A worker that ran into the end of the window waits until half of it is
// free again, so that a run of small members wakes it once, not per member.
std::size_t ResumeBelow(std::size_t ahead) { return ahead / 2; }

// How long the host's thread looks again before it sleeps on its member in
// turn, first without a system call, then giving its core away between
// looks: a small member is done within that, and a sleep and a wake cost more.
constexpr int kLooksBeforeSleep = 256;
constexpr int kYieldsBeforeSleep = 2;

// A moment between two looks that leaves the core's other thread the
// pipeline (a few dozen cycles).
inline void Pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// How often the host's thread, waiting for its member in turn, reports the
// blocks written meanwhile and lets its own host handle window messages.
constexpr auto kIdleInterval = std::chrono::milliseconds(40);

// A member that writes more blocks than its recorded size allows is damaged;
// its blocks are not kept without bound: the host's thread decodes it again
// at its turn and meets the damage itself.
constexpr std::size_t kMostBlocksKept = std::size_t{1} << 20;

// The largest member (compressed) the host's thread decodes while it waits
// for its member in turn: one it is done with well within the interval of
// its progress reports.
constexpr std::int32_t kHelpAtMost = 64 * 1024;

// How many small members one claim takes at most: enough to read them in
// one go, few enough that the others' work stays spread.
constexpr std::size_t kMostInRun = 8;
struct TooManyBlocks {};

}  // namespace

std::int32_t MachineDecodeThreads() noexcept {
    // Past 8 threads the disk, not the decoder, is the limit.
    constexpr int kMostThreads = 8;
    return std::clamp(platform::UsableCores(), 1, kMostThreads);
}

MemberDecoders::MemberDecoders(TQarvCompress& host, int threads)
    : count_(host.FFilesToProcess.size()),
      members_(std::make_unique<Member[]>(count_)),
      ahead_(MembersAhead(threads)),
      hostOverwriteNever_(!host.TestOnly && host.Overwrite == owNever) {
    const std::int32_t* entries = host.ListedEntries();
    bool allSmall = true;
    for (std::size_t i = 0; i < count_; ++i) {
        Member& m = members_[i];
        m.Entry = entries[i];
        // A name missing from the directory fails at its turn.
        if (m.Entry >= 0) {
            m.Status.store(State::Waiting, std::memory_order_relaxed);
            allSmall = allSmall && host.FHeaders->ExtentOf(m.Entry).CompressedSize <= kHelpAtMost;
        }
        m.PlaceOnWorker = host.PlaceAhead && host.OnMemberFailed && !host.TestOnly && host.FreshNameAlone(i);
    }

    // Where the host's thread may take any member (HelpWithOne), it is one
    // of the threads: one worker fewer keeps the cores from being shared.
    if (allSmall && threads > 1) --threads;
    // One component more than threads: the host's own, for the members it
    // decodes while it waits.
    for (int t = 0; t <= threads; ++t) {
        auto worker = std::make_unique<TQarvCompress>();
        worker->FCompressedFile = host.FCompressedFile;
        worker->FProgramFile = host.FProgramFile;
        worker->ArchiveOffset = host.ArchiveOffset;
        // A host that checks its volumes checks them for every reader.
        worker->VolumeSource = host.VolumeSource;
        worker->FHeaders = host.FHeaders;
        worker->FHeadersLoaded = true;
        worker->FNames = host.Names();
        worker->ExtractDirectory = host.ExtractDirectory;
        worker->KeepFolders = host.KeepFolders;
        worker->TestOnly = host.TestOnly;
        worker->CheckIntegrity = host.CheckIntegrity;
        worker->FOnWorker = true;
        worker->FCancel = &stop_;
        workers_.push_back(std::move(worker));
    }
    helper_ = std::move(workers_.back());
    workers_.pop_back();
    parked_ = std::make_unique<Parked[]>(workers_.size());
    for (std::size_t w = 0; w < workers_.size(); ++w) threads_.emplace_back([this, w] { Work(w); });
}

MemberDecoders::~MemberDecoders() {
    stop_ = true;
    {
        const std::lock_guard lock(mutex_);
        for (std::size_t w = 0; w < workers_.size(); ++w) parked_[w].MayGo.notify_one();
    }
    for (std::thread& thread : threads_) thread.join();
}

std::size_t MemberDecoders::Claim(std::size_t worker) {
    for (;;) {
        const std::size_t index = next_.fetch_add(1);
        if (index >= count_ || stop_) return count_;
        Member& m = members_[index];
        if (m.Status.load(std::memory_order_acquire) != State::Waiting) continue;
        if (index > turn_.load() + ahead_) {
            Parked& self = parked_[worker];
            std::unique_lock lock(mutex_);
            self.Index = index;
            self.Waiting = true;
            ++workersWaiting_;
            self.MayGo.wait(lock, [&] { return stop_ || index <= turn_.load() + ResumeBelow(ahead_); });
            --workersWaiting_;
            self.Waiting = false;
        }
        if (stop_) return count_;
        return index;
    }
}

void MemberDecoders::Work(std::size_t worker) {
    for (std::size_t index = Claim(worker); index < count_; index = Claim(worker)) DecodeRun(*workers_[worker], index);
}

TFileHeaders::Extent MemberDecoders::Extent(std::size_t index) const {
    return helper_->FHeaders->ExtentOf(members_[index].Entry);
}

void MemberDecoders::DecodeRun(TQarvCompress& worker, std::size_t index) {
    // The small members that follow the claimed one in its volume, as far as
    // one read of the volume reaches, are taken with it: one read for all.
    std::size_t end = index + 1;
    const TFileHeaders::Extent first = Extent(index);
    std::int64_t reach = static_cast<std::int64_t>(first.LastOffset) + 1;
    const auto alone = [](const TFileHeaders::Extent& rec) {
        return rec.CompressedSize <= kHelpAtMost && rec.FirstVolume == rec.LastVolume;
    };
    if (alone(first)) {
        while (end < count_ && end - index < kMostInRun && end <= turn_.load() + ResumeBelow(ahead_) &&
               members_[end].Status.load(std::memory_order_acquire) == State::Waiting) {
            const TFileHeaders::Extent rec = Extent(end);
            const std::int64_t start = rec.DataOffset;
            const std::int64_t last = static_cast<std::int64_t>(rec.LastOffset) + 1;
            if (!alone(rec) || rec.FirstVolume != first.FirstVolume || start < reach ||
                last - first.DataOffset > static_cast<std::int64_t>(platform::kStreamBufferSize))
                break;
            std::size_t expected = end;
            if (!next_.compare_exchange_strong(expected, end + 1)) break;
            reach = last;
            ++end;
        }
    }
    worker.FRunReadEnd = end > index + 1 ? reach : -1;
    for (std::size_t i = index; i < end && !stop_; ++i) Decode(worker, i);
    worker.FRunReadEnd = -1;
}

void MemberDecoders::Decode(TQarvCompress& worker, std::size_t index) {
    Member& m = members_[index];
    // From here the member is the worker's, unless the host took it first.
    State expected = State::Waiting;
    if (!m.Status.compare_exchange_strong(expected, State::Claimed)) return;
    Product& made = *(m.Made = std::make_unique<Product>());
    try {
        worker.FHeldHeader = worker.FHeaders->GetFileHeaders(m.Entry);
        worker.FCurrentHeader = &worker.FHeldHeader;
        worker.FDestName = worker.TargetFileName(worker.FCurrentHeader->FHeaderRec.FileName());
        made.TargetPath = worker.TargetPath();
    } catch (const std::exception&) {
        Finish(index, State::GaveUp);  // the host meets the error at its turn
        return;
    }
    // A file the rule is sure to keep is not decoded for nothing; should a
    // host decide otherwise at its turn, the host's thread decodes it.
    if (hostOverwriteNever_ && platform::FileExists(made.TargetPath)) {
        Finish(index, State::GaveUp);
        return;
    }
    m.Status.store(State::Running, std::memory_order_release);

    const TFileHeaderRec& rec = worker.FCurrentHeader->FHeaderRec;
    made.BlockRoom = static_cast<std::size_t>(std::clamp<std::int64_t>(rec.OriginalSize() / kQSKBufferSize + 2, 2,
                                                                    static_cast<std::int64_t>(kMostBlocksKept)));
    if (made.BlockRoom <= made.FewBlocks.size()) {
        made.BlockBytes = made.FewBlocks.data();
    } else {
        made.ManyBlocks = std::make_unique_for_overwrite<std::int32_t[]>(made.BlockRoom);
        made.BlockBytes = made.ManyBlocks.get();
    }
    worker.OnStatus = [&made](TQarvCompress&, const TlzhFileStats& stats) {
        const std::size_t n = made.Blocks.load(std::memory_order_relaxed);
        if (n == made.BlockRoom) throw TooManyBlocks{};
        made.BlockBytes[n] = stats.FileBytesDone;
        made.Blocks.store(n + 1, std::memory_order_release);
    };
    State outcome = State::Decoded;
    try {
        worker.FCurrentHeader->FillFileStats(worker.FStats);
        worker.FCreateAtTarget = m.PlaceOnWorker;
        made.File = worker.DecodeCurrentFile(made.TargetPath);
        if (m.PlaceOnWorker && made.File) {
            if (const Outcome<> moved = made.File->Commit(); !moved) throw EQKCouldNotCreateFile(made.TargetPath, moved.Reason());
            made.File.reset();
        }
    } catch (const TooManyBlocks&) {
        outcome = State::GaveUp;
    } catch (const EQKStop&) {
        outcome = State::GaveUp;  // the extraction is over
    } catch (const EQKCannotOpenCorrectPartition&) {
        // The host's thread asks its host for the volume at the member's turn.
        outcome = State::GaveUp;
    } catch (...) {
        made.Error = std::current_exception();
        outcome = State::Failed;
    }
    made.FileBytesDone = worker.FStats.FileBytesDone;
    made.LastVolume = worker.FCompressedFile;
    Finish(index, outcome);
}

bool MemberDecoders::HelpWithOne() {
    std::size_t index = next_.load();
    if (index >= count_ || stop_ || index > turn_.load() + ResumeBelow(ahead_)) return false;
    const Member& m = members_[index];
    if (m.Status.load(std::memory_order_acquire) != State::Waiting) return false;
    if (Extent(index).CompressedSize > kHelpAtMost) return false;
    if (!next_.compare_exchange_strong(index, index + 1)) return true;  // a worker was quicker: look again
    DecodeRun(*helper_, index);
    return true;
}

void MemberDecoders::Finish(std::size_t index, State state) {
    members_[index].Status.store(state);
    if (hostWaitsFor_ != index) return;
    const std::lock_guard lock(mutex_);
    memberDone_.notify_one();
}

MemberDecoders::Taken MemberDecoders::Take(std::size_t index, std::int32_t entry, const std::string& targetPath,
                                           TQarvCompress& host) {
    Taken taken;
    if (index >= count_) return taken;
    Member& m = members_[index];
    State seen = State::Waiting;
    if (m.Status.compare_exchange_strong(seen, State::Host)) return taken;  // no worker has begun it
    if (seen == State::None || seen == State::Host) return taken;
    // Whether what the worker makes is this member's file: a handler may
    // have changed the list, the name or the folder since the worker began.
    // Known once the worker has named the target.
    enum class Match { Unknown, Same, Other } match = Match::Unknown;
    for (;;) {
        const State now = m.Status.load(std::memory_order_acquire);
        if (match == Match::Unknown && now != State::Claimed)
            match = m.Entry == entry && m.Made && m.Made->TargetPath == targetPath ? Match::Same : Match::Other;
        if (match == Match::Same) {
            // After the state was read: a finished member's blocks are all there.
            const std::size_t blocks = m.Made->Blocks.load(std::memory_order_acquire);
            for (; static_cast<std::size_t>(taken.Replayed) < blocks; ++taken.Replayed)
                host.ReplayBlockStatus(m.Made->BlockBytes[static_cast<std::size_t>(taken.Replayed)]);
        }
        if (Finished(now)) break;
        if (HelpWithOne()) continue;
        bool soon = false;
        for (int i = 0; i < kLooksBeforeSleep && !soon; ++i) {
            Pause();
            soon = Finished(m.Status.load(std::memory_order_acquire));
        }
        for (int i = 0; i < kYieldsBeforeSleep && !soon; ++i) {
            std::this_thread::yield();
            soon = Finished(m.Status.load(std::memory_order_acquire));
        }
        if (soon) continue;
        std::unique_lock lock(mutex_);
        hostWaitsFor_ = index;
        const bool moved = memberDone_.wait_for(lock, kIdleInterval, [&] { return Finished(m.Status.load()); });
        hostWaitsFor_ = SIZE_MAX;
        lock.unlock();
        if (!moved) Application().ProcessMessages();
    }
    if (match != Match::Same) return taken;
    switch (m.Status.load(std::memory_order_acquire)) {
        case State::Decoded:
            taken.Decoded = true;
            taken.File = std::move(m.Made->File);
            break;
        case State::Failed: taken.Error = m.Made->Error; break;
        default: return taken;
    }
    taken.FileBytesDone = m.Made->FileBytesDone;
    taken.LastVolume = std::move(m.Made->LastVolume);
    return taken;
}

void MemberDecoders::Passed(std::size_t index) {
    turn_ = index + 1;
    if (index < count_) {
        // What the host has done with needs no keeping: a finished member's
        // leftovers go now (a work file no turn took is removed), so that
        // memory stays with the window, not the list.
        Member& m = members_[index];
        const State s = m.Status.load(std::memory_order_acquire);
        if (Finished(s)) m.Made.reset();
    }
    if (workersWaiting_ == 0) return;
    const std::lock_guard lock(mutex_);
    for (std::size_t w = 0; w < workers_.size(); ++w)
        if (parked_[w].Waiting && parked_[w].Index <= index + 1 + ResumeBelow(ahead_)) parked_[w].MayGo.notify_one();
}

}  // namespace qarv

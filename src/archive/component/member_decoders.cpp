#include "archive/component/member_decoders.hpp"

#include <algorithm>
#include <chrono>

#include "archive/component/cmp_TQarvCompress.hpp"
#include "platform/files.hpp"
#include "platform/work_file.hpp"
#include "util/paths.hpp"

namespace qarv {
namespace {

// How many members past the one in turn a worker may start: enough to keep
// every worker busy behind a large member, few enough that a failure early
// in the list wastes little and the work files stay few.
std::size_t MembersAhead(int threads) { return static_cast<std::size_t>(std::max(8, threads * 4)); }

// How often the host's thread, waiting for a worker, lets its own host
// handle window messages.
constexpr auto kIdleInterval = std::chrono::milliseconds(40);

}  // namespace

std::int32_t MachineDecodeThreads() noexcept {
    constexpr unsigned kMostThreads = 8;
    const unsigned cores = std::thread::hardware_concurrency();  // 0 when unknown
    return static_cast<std::int32_t>(std::clamp(cores, 1U, kMostThreads));
}

MemberDecoders::MemberDecoders(TQarvCompress& host, int threads)
    : members_(host.FFilesToProcess.size()), ahead_(MembersAhead(threads)) {
    const std::vector<std::string>& list = host.FFilesToProcess;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Member& m = members_[i];
        m.Entry = host.ExactNames ? host.FHeaders->IndexOfExactFile(list[i]) : host.FHeaders->IndexOfFile(list[i]);
        if (m.Entry < 0) continue;  // fails at its turn
        try {
            m.Name = host.TargetFileName(host.FHeaders->GetFileHeaders(m.Entry).FHeaderRec.FileName());
        } catch (const std::exception&) {
            continue;  // a name this system cannot give fails at its turn
        }
        if (!host.IsSafeTargetName(m.Name)) continue;
        m.TargetPath = AddBackSlash(host.ExtractDirectory) + m.Name;
        // A file the rule is sure to keep is not decoded for nothing; should a
        // host decide otherwise at its turn, the host's thread decodes it.
        if (!host.TestOnly && host.Overwrite == owNever && platform::FileExists(m.TargetPath)) continue;
        m.Status = State::Waiting;
    }

    for (int t = 0; t < threads; ++t) {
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
    for (const auto& worker : workers_) threads_.emplace_back([this, w = worker.get()] { Work(*w); });
}

MemberDecoders::~MemberDecoders() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

MemberDecoders::Member* MemberDecoders::Claim(std::unique_lock<std::mutex>& lock) {
    for (;;) {
        if (stop_) return nullptr;
        const auto next = std::find_if(members_.begin() + static_cast<std::ptrdiff_t>(std::min(turn_, members_.size())),
                                       members_.end(), [](const Member& m) { return m.Status == State::Waiting; });
        if (next == members_.end()) return nullptr;
        if (static_cast<std::size_t>(next - members_.begin()) <= turn_ + ahead_) return &*next;
        changed_.wait(lock);
    }
}

void MemberDecoders::Work(TQarvCompress& worker) {
    std::unique_lock lock(mutex_);
    while (Member* m = Claim(lock)) {
        m->Status = State::Running;
        lock.unlock();
        worker.OnStatus = [this, m](TQarvCompress&, const TlzhFileStats& stats) {
            {
                const std::lock_guard guard(mutex_);
                m->BlockBytes.push_back(stats.FileBytesDone);
            }
            changed_.notify_all();
        };
        std::unique_ptr<platform::WorkFile> file;
        bool decoded = false;
        try {
            worker.FCurrentHeader = &worker.FHeaders->GetFileHeaders(m->Entry);
            worker.FCurrentHeader->FillFileStats(worker.FStats);
            worker.FDestName = m->Name;
            file = worker.DecodeCurrentFile(m->TargetPath);
            decoded = true;
        } catch (...) {
            // Whatever went wrong is met again, and named, when the host's
            // thread decodes this member at its turn; a stop ends here.
        }
        lock.lock();
        if (decoded) {
            m->File = std::move(file);
            m->FileBytesDone = worker.FStats.FileBytesDone;
            m->LastVolume = worker.FCompressedFile;
        }
        m->Status = decoded ? State::Decoded : State::GaveUp;
        changed_.notify_all();
    }
}

MemberDecoders::Taken MemberDecoders::Take(std::size_t index, std::int32_t entry, const std::string& targetPath,
                                           const std::function<void(std::int32_t)>& replay,
                                           const std::function<void()>& idle) {
    Taken taken;
    std::unique_lock lock(mutex_);
    if (index >= members_.size()) return taken;
    Member& m = members_[index];
    // A handler may have changed the list, the name or the folder since the
    // worker began: what it made is then not this member's file.
    const bool same = m.Entry == entry && m.TargetPath == targetPath;
    if (!same || m.Status == State::Waiting || m.Status == State::None) {
        if (m.Status == State::Waiting) m.Status = State::Host;
        return taken;
    }
    for (;;) {
        while (static_cast<std::size_t>(taken.Replayed) < m.BlockBytes.size()) {
            const std::int32_t bytes = m.BlockBytes[static_cast<std::size_t>(taken.Replayed)];
            lock.unlock();
            replay(bytes);
            ++taken.Replayed;
            lock.lock();
        }
        if (m.Status == State::Decoded) {
            taken.Decoded = true;
            taken.File = std::move(m.File);
            taken.FileBytesDone = m.FileBytesDone;
            taken.LastVolume = m.LastVolume;
            return taken;
        }
        if (m.Status == State::GaveUp) return taken;
        const std::size_t seen = m.BlockBytes.size();
        const bool moved = changed_.wait_for(lock, kIdleInterval, [&] {
            return m.BlockBytes.size() != seen || m.Status != State::Running;
        });
        if (!moved) {
            lock.unlock();
            idle();
            lock.lock();
        }
    }
}

void MemberDecoders::Passed(std::size_t index) {
    {
        const std::lock_guard lock(mutex_);
        turn_ = index + 1;
    }
    changed_.notify_all();
}

}  // namespace qarv

#include "archive/TFileSetReplacement.hpp"

#include <cerrno>
#include <cstring>

#include "archive/EArchiveWriter.hpp"
#include "platform/durable_files.hpp"
#include "platform/files.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "util/paths.hpp"

namespace qarv {
namespace {

// An earlier file is kept under its name with this suffix (and a number, should
// that be taken) until the new set is in place.
constexpr const char* kAsideSuffix = ".old";
constexpr int kAsideNameAttempts = 100;

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace

void TFileSetReplacement::AddFile(std::string workPath, std::string target) {
    FMoves.push_back({std::move(workPath), std::move(target), {}});
}

void TFileSetReplacement::AddStale(std::string path) { FStale.push_back({std::move(path), {}}); }

void TFileSetReplacement::MoveAside(const std::string& path, std::string& aside) {
    if (!platform::FileExists(path)) return;
    for (int attempt = 0; attempt < kAsideNameAttempts; ++attempt) {
        std::string name = path + kAsideSuffix;
        if (attempt > 0) name.append(std::to_string(attempt));
        if (platform::MoveToFreeName(path, name)) {
            aside = std::move(name);
            return;
        }
        if (errno != EEXIST) break;
    }
    const int error = errno;
    std::string message = "Cannot move the earlier " + path + " aside: " + ErrnoText(error);
    message.append(RollBack(0));
    throw EArchiveWriter(message);
}

std::string TFileSetReplacement::RollBack(std::size_t movedIn) noexcept {
    std::string unrestored;
    const auto restore = [&](const std::string& aside, const std::string& path) {
        if (aside.empty()) return;
        if (!platform::MoveReplacing(aside, path)) unrestored.append("; the earlier " + path + " is left as " + aside);
    };
    for (std::size_t i = 0; i < FMoves.size(); ++i) {
        Move& move = FMoves[i];
        // A new file moved in goes back to its working name, so that its owner removes it as before.
        if (i < movedIn && !platform::MoveReplacing(move.Target, move.WorkPath) && move.Aside.empty())
            platform::RemoveFile(move.Target);
        restore(move.Aside, move.Target);
        move.Aside.clear();
    }
    for (Stale& stale : FStale) {
        restore(stale.Aside, stale.Path);
        stale.Aside.clear();
    }
    return unrestored;
}

void TFileSetReplacement::Run() {
    const platform::TInterruptGuard holdInterrupts;
    for (Move& move : FMoves) MoveAside(move.Target, move.Aside);
    for (Stale& stale : FStale) MoveAside(stale.Path, stale.Aside);

    for (std::size_t i = 0; i < FMoves.size(); ++i) {
        const Move& move = FMoves[i];
        if (!platform::MoveReplacing(move.WorkPath, move.Target)) {
            const int error = errno;
            throw EArchiveWriter("Cannot replace " + move.Target + ": " + ErrnoText(error) + RollBack(i));
        }
    }
    // The new names must be durable before the only other copy of the
    // earlier files goes.
    if (!FMoves.empty() && !platform::SyncDirectory(ExtractFilePath(FMoves.front().Target))) {
        const int error = errno;
        throw EArchiveWriter("Cannot sync the folder of " + FMoves.front().Target + ": " + ErrnoText(error) +
                             RollBack(FMoves.size()));
    }

    // The new set is complete; an earlier file that cannot be removed now is
    // only a leftover, not a reason to undo it.
    for (Move& move : FMoves)
        if (!move.Aside.empty()) platform::RemoveFile(move.Aside);
    for (Stale& stale : FStale)
        if (!stale.Aside.empty()) platform::RemoveFile(stale.Aside);
}

}  // namespace qarv

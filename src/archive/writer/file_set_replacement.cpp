#include "archive/writer/file_set_replacement.hpp"

#include "archive/writer/EArchiveWriter.hpp"
#include "platform/files.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/work_file.hpp"
#include "util/paths.hpp"

namespace qarv {

void FileSetReplacement::AddFile(std::string workPath, std::string target) {
    moves_.push_back({std::move(workPath), std::move(target), {}});
}

void FileSetReplacement::AddStale(std::string path) { stale_.push_back({std::move(path), {}}); }

// The earlier file is kept under a work name beside it until the new set is
// in place, where a later run finds it should this one be killed meanwhile.
void FileSetReplacement::MoveAside(const std::string& path, std::string& aside) {
    if (!platform::FileExists(path)) return;
    Outcome<std::string> movedTo = platform::WorkFile::MoveAside(path);
    if (movedTo) {
        aside = std::move(*movedTo);
        return;
    }
    std::string message = "Cannot move the earlier " + path + " aside: " + movedTo.Reason();
    message.append(RollBack(0));
    throw EArchiveWriter(message);
}

std::string FileSetReplacement::RollBack(std::size_t movedIn) noexcept {
    std::string unrestored;
    const auto restore = [&](const std::string& aside, const std::string& path) {
        if (aside.empty()) return;
        if (!platform::MoveReplacing(aside, path))
            unrestored.append("; the earlier " + path + " is left as " + aside);
    };
    for (std::size_t i = 0; i < moves_.size(); ++i) {
        Move& move = moves_[i];
        // A new file moved in goes back to its working name, so that its owner removes it as before.
        if (i < movedIn && !platform::MoveReplacing(move.Target, move.WorkPath) && move.Aside.empty())
            platform::RemoveFile(move.Target);
        restore(move.Aside, move.Target);
        move.Aside.clear();
    }
    for (Stale& stale : stale_) {
        restore(stale.Aside, stale.Path);
        stale.Aside.clear();
    }
    return unrestored;
}

void FileSetReplacement::Run() {
    const platform::InterruptGuard holdInterrupts;
    for (Move& move : moves_) MoveAside(move.Target, move.Aside);
    for (Stale& stale : stale_) MoveAside(stale.Path, stale.Aside);

    for (std::size_t i = 0; i < moves_.size(); ++i) {
        const Move& move = moves_[i];
        if (const Outcome<> moved = platform::MoveReplacing(move.WorkPath, move.Target); !moved)
            throw EArchiveWriter("Cannot replace " + move.Target + ": " + moved.Reason() + RollBack(i));
    }
    // The new names must be durable before the only other copy of the
    // earlier files goes.
    if (!moves_.empty()) {
        if (const Outcome<> synced = platform::SyncDirectory(ExtractFilePath(moves_.front().Target)); !synced)
            throw EArchiveWriter("Cannot sync the folder of " + moves_.front().Target + ": " + synced.Reason() +
                                 RollBack(moves_.size()));
    }

    // The new set is complete; an earlier file that cannot be removed now is
    // only a leftover, not a reason to undo it.
    for (Move& move : moves_)
        if (!move.Aside.empty()) platform::RemoveFile(move.Aside);
    for (Stale& stale : stale_)
        if (!stale.Aside.empty()) platform::RemoveFile(stale.Aside);
}

}  // namespace qarv

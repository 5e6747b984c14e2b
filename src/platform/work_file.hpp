#pragma once
// The files a writer keeps beside a target while it works on it: a new file
// filled under a work name and moved over the target in one step once it is
// complete, so that no reader, later run or overwrite rule ever meets a part
// of it under the real name; and an earlier file moved aside until its
// successor is in place.
//
// Their names are ones no person gives a file, and each holds its target's
// whole name, so that a later run on the same target finds exactly what a
// killed run made for it and nothing of anyone else's:
//   .<target>.qarv-XXXXXX       a new file
//   .<target>.qarv-old-XXXXXX   an earlier file moved aside
// XXXXXX is random (a-z, 0-9). A target name too long to leave room for the
// rest within a file name's 255 bytes is cut (at a character's start) and
// followed by "~" and a hash of the whole name, so a longer name that shares
// the cut part still gives another work name.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TFileStream.hpp"
#include "util/outcome.hpp"

namespace qarv::platform {

enum class WorkFileKind { New, MovedAside };

// A work file found in a folder: its name, and the target name it was made for.
struct FoundWorkFile {
    std::string Name;
    std::string TargetName;
    WorkFileKind Kind = WorkFileKind::New;
};

class WorkFile {
public:
    // Creates a new work file in the folder of `targetPath`, never opening
    // anything that is already there, and registers it for removal on
    // interrupt in the same step; the system's reason when it cannot.
    // `atTarget` creates the target itself, for a target known to be missing
    // in a folder no one else writes to (one this run found empty): no work
    // name, and Commit moves nothing; until it is committed it is removed
    // as a work file is, on failure and on interrupt.
    [[nodiscard]] static Outcome<std::unique_ptr<WorkFile>> Create(std::string targetPath, bool atTarget = false);
    // Removes the file unless it was committed or moved in; close its stream first.
    ~WorkFile();
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;

    // The open stream over the file; the caller owns it from here on.
    [[nodiscard]] std::unique_ptr<TFileStream> TakeStream() { return std::move(stream_); }
    [[nodiscard]] const std::string& Path() const noexcept { return path_; }

    // Moves the closed file over the target, uninterruptibly. When the move
    // fails, the file is still removed by the destructor.
    [[nodiscard]] Outcome<> Commit();
    // For a file that another step has moved over its target (a set of files
    // replaced together): the work name is no longer this object's to
    // remove, on interrupt or at the end. Call it with interrupts held.
    void MovedIn() noexcept;

    // Moves the file at `path` aside, to a fresh work name beside it, which
    // it returns. Not registered for removal on interrupt: it may be the only
    // copy of that file.
    [[nodiscard]] static Outcome<std::string> MoveAside(const std::string& path);

    // What `fileName` (a name without folder) is to a target named
    // `targetName`: the kind of work file made for exactly that name, or
    // none. How a tool that holds the target's lock finds what a killed run
    // left behind.
    [[nodiscard]] static std::optional<WorkFileKind> KindOf(std::string_view fileName, std::string_view targetName);
    // The work files in `folder` (as ExtractFilePath gives it) made for one
    // of `targetNames` (names without folder), in name order: what killed
    // runs writing those targets left there, and nothing of anyone else's.
    [[nodiscard]] static std::vector<FoundWorkFile> FindIn(const std::string& folder,
                                                           const std::vector<std::string>& targetNames);

private:
    explicit WorkFile(std::string targetPath);

    std::string targetPath_;
    std::string path_;
    std::unique_ptr<TFileStream> stream_;
    int slot_ = -1;
    bool atTarget_ = false;  // made under the target's own name
    bool done_ = false;  // committed or moved in: nothing left to remove
};

}  // namespace qarv::platform

#pragma once
// Puts a set of finished files in place of their targets all or nothing, as
// far as the file system allows: the targets that exist (and the stale files
// that are to go without a successor) are moved aside under fresh names, the
// new files moved in, the folder synced, and only then the old files
// removed. Should any step before that fail, every file moved is moved back,
// so the earlier set stays whole and the new files are left where they were
// written. Interrupts are held back while the names change.
#include <string>
#include <vector>

namespace qarv {

class FileSetReplacement {
public:
    // A finished file at `workPath` that is to become `target`.
    void AddFile(std::string workPath, std::string target);
    // A file that is to disappear along with the targets' earlier forms.
    void AddStale(std::string path);

    // Throws EArchiveWriter naming the file and the system's reason; the
    // earlier files are then all back under their names. After success the
    // work paths no longer exist.
    void Run();

private:
    struct Move {
        std::string WorkPath;
        std::string Target;
        std::string Aside;  // where the earlier target went; empty when there was none
    };
    struct Stale {
        std::string Path;
        std::string Aside;
    };

    void MoveAside(const std::string& path, std::string& aside);
    // Undoes every move made so far; returns what could not be put back, for the message.
    std::string RollBack(std::size_t movedIn) noexcept;

    std::vector<Move> moves_;
    std::vector<Stale> stale_;
};

}  // namespace qarv

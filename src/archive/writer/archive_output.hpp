#pragma once
// Where the archive writer puts its bytes: a set of volume files
// (volume_set_writer.hpp) or one program that carries the archive
// (program_writer.hpp), behind one small interface. Either writes work files
// beside its targets and puts them in place only in Commit, all or nothing;
// until then its destructor, or an interrupt, removes every file it made.
// Failures are EArchiveWriter, in one form: "Cannot <do> <file>: <reason>".
#include <cstdint>
#include <string>
#include <vector>

namespace qarv {

// A byte's place in the archive: volume number (1-based) and offset in it.
struct VolumePosition {
    int Volume = 1;
    std::int64_t Offset = 0;
    friend bool operator==(const VolumePosition&, const VolumePosition&) = default;
};

class ArchiveOutput {
public:
    virtual ~ArchiveOutput() = default;

    // Appends bytes of the archive.
    virtual void Write(const std::uint8_t* data, std::size_t size) = 0;
    // Where the next byte appended would go, counting a full volume as
    // still current: its offset is then the volume's size.
    [[nodiscard]] virtual VolumePosition End() const noexcept = 0;
    // Overwrites bytes of volume 1 that were appended as zeros (the room
    // reserved for the directory).
    virtual void PatchVolume1(std::int64_t offset, const std::uint8_t* data, std::size_t size) = 0;
    // Finishes the files and puts them in place of the earlier output.
    // Returns their paths.
    virtual std::vector<std::string> Commit() = 0;
};

// A file that an earlier run writing the same output left behind when it was
// killed (an interrupt removes its own; SIGKILL or a power cut cannot).
struct WriterLeftover {
    std::string Path;    // in the output's folder, as the output names that folder
    std::string Target;  // the program or volume it was made for
    // An earlier volume moved aside whose own name is now empty: it may be
    // the only copy of that volume, so it is to be kept, and named.
    bool MayBeOnlyCopy = false;
};

// What killed runs writing `output` (as given to QarvArchiveWriter::Write;
// `program` when a program image is set) left, in name order: the work files
// made for that program or for a volume of that archive, and nothing else.
// Call it while holding the output's lock, so that none belongs to a run
// still going.
[[nodiscard]] std::vector<WriterLeftover> FindLeftovers(const std::string& output, bool program);

}  // namespace qarv

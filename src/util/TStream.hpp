#pragma once
// A seekable byte stream: what the directory reader and the extraction need
// of a volume or a target file. Files implement it in TFileStream; tests and
// adapters (the directory's read window) implement it over memory.
#include <cstddef>
#include <cstdint>

namespace qarv {

class TStream {
public:
    TStream() = default;
    virtual ~TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Reads up to `count` bytes at the current position; returns how many
    // arrived: fewer only at the end of the data. A stream whose medium can
    // fail raises instead of reporting a failed read as an end (TFileStream
    // raises EFReadError).
    [[nodiscard]] virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes `count` bytes at the current position; returns how many were
    // written. TFileStream writes all or raises EFWriteError.
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    // Moves to an absolute offset. A negative offset is refused: false, and
    // the position stays where it was. An offset past the end is allowed.
    virtual bool Seek(std::int64_t offset) = 0;
    [[nodiscard]] virtual std::int64_t Position() const = 0;
    // The current size in bytes; -1 when it cannot be determined.
    [[nodiscard]] virtual std::int64_t Size() const = 0;
    // A hint from a reader that needs no byte at or past `end` (counted like
    // Position) before it next seeks: a stream that reads ahead reads no
    // further than that, so that readers of neighbouring ranges of one file
    // each read their own bytes once. Other streams ignore it.
    virtual void LimitReadAhead(std::int64_t end) { (void)end; }
};

}  // namespace qarv

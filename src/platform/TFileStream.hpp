#pragma once
// A file as a TStream, over the OS handle it owns, with a buffer between the
// 8192-byte blocks of the extraction and the OS: one system call moves a
// few hundred KiB. Opening failures raise EFOpenError / EFCreateError,
// failed reads EFReadError and failed writes EFWriteError, each with the
// system's reason. Buffered bytes reach the file at Flush, Sync, Close, a
// seek or a date change; the destructor drops a failure to write them back,
// so a writer calls Close (after Sync, when the bytes must survive a power
// cut) before trusting the file.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "util/Exception.hpp"
#include "util/TStream.hpp"

namespace qarv::platform {

// Large enough that system calls vanish from the cost of a block, small
// enough to stay in the processor's cache between filling and handing over.
inline constexpr std::size_t kStreamBufferSize = 256 * 1024;

enum class FileMode : std::uint16_t {
    // Read access; other openers may read and write the file meanwhile
    // (fmOpenRead | fmShareDenyNone). Only regular files are opened.
    OpenReadShared = 0x0040,
    // Read access to a file that must stay as it was read while it is open
    // (fmOpenRead | fmShareDenyWrite): on Windows no other opener may write,
    // rename or delete it meanwhile; POSIX systems have no such sharing
    // rule, so a reader that relies on the bytes checks them again.
    OpenReadDenyWrite = 0x0020,
    // Read and write access to a file that this open creates: it fails when
    // anything, a symbolic link included, is at the path. Other openers may
    // only delete or rename it (an interrupt removes it while it is open).
    CreateNew = 0xFF04,
    // CreateNew for a file made under its final name: not marked as being
    // written (RemoveFileNoOneWrites), since only work names are tidied up.
    CreateNewFinal = 0xFF05,
};

// What an open file looks like now: compared before and after reading it, it
// tells a file that stayed put from one that changed under the reader.
struct FileState {
    std::int64_t Size = 0;
    std::int64_t ModifiedTicks = 0;  // last-write time in the system's finest unit
    friend bool operator==(const FileState&, const FileState&) = default;
};

class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

class EFReadError : public Exception {
public:
    using Exception::Exception;
};

class EFWriteError : public Exception {
public:
    using Exception::Exception;
};

class TFileStream final : public TStream {
public:
    // `origin` is where the stream's position 0 lies in the file: Position,
    // Size and Seek all count from there (a self-extracting program holds
    // its archive behind the loader's bytes).
    TFileStream(const std::string& fileName, FileMode mode, std::int64_t origin = 0);
    // Closes the file; a failure to write back buffered bytes is lost here.
    ~TFileStream() override;

    [[nodiscard]] std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    bool Seek(std::int64_t offset) override;
    [[nodiscard]] std::int64_t Position() const override { return FPosition; }
    [[nodiscard]] std::int64_t Size() const override;
    void LimitReadAhead(std::int64_t end) override { FReadAheadEnd = end; }

    // Reads up to `count` bytes from `offset` (counted from the origin)
    // straight from the file, neither through the buffer nor from the
    // stream's position, which stays; the bytes read (fewer at the end).
    // Several threads may read one stream this way at once. On Windows the
    // system's own file position moves: a stream read with ReadAt is read
    // with ReadAt alone from then on. EFReadError on failure.
    [[nodiscard]] std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) const;

    // Hands the buffered bytes to the OS.
    void Flush();
    // Flushes and forces the file's bytes to the device, so that a file put
    // in place afterwards cannot lose them to a power cut; EFWriteError on
    // failure.
    void Sync();
    // Flushes and closes the handle; a failure of either raises
    // EFWriteError. The stream is unusable afterwards.
    void Close();

    // The last-write time as a packed DOS date (high word) and time (low
    // word) in local time; none when the time has no DOS form (before 1980
    // or after 2107) or cannot be read.
    [[nodiscard]] std::optional<std::uint32_t> LastWriteDosDateTime() const;
    // The last-write time as a file date (days since 1899-12-30, local time,
    // to the millisecond); none when it cannot be read or lies outside the
    // years 1 to 9999.
    [[nodiscard]] std::optional<double> LastWriteDate() const;
    // The file's size (from its start, whatever the origin) and last-write
    // time as the OS has them: bytes still in the buffer are not counted.
    // None when they cannot be read; LastSystemErrorText() then says why.
    [[nodiscard]] std::optional<FileState> State() const;
    // Flushes, then sets the last-write time from a packed DOS date and time
    // in local time. False when the fields name no real moment or the OS refuses.
    [[nodiscard]] bool SetLastWriteDosDateTime(std::uint32_t packed);

    [[nodiscard]] const std::string& FileName() const noexcept { return FFileName; }

private:
    enum class BufferUse : std::uint8_t { None, Reading, Writing };

    [[noreturn]] void RaiseReadError(const std::string& reason) const;
    [[noreturn]] void RaiseWriteError(const std::string& reason) const;
    void DropReadAhead();
    char* Buffer();
    void ReleaseBuffer() noexcept;

    std::string FFileName;
    // The position is kept here rather than asked of the OS, so that the
    // read handler's per-block position test costs no system call.
    std::int64_t FPosition = 0;
    std::int64_t FOrigin = 0;
    std::intptr_t FHandle;  // a file descriptor or a HANDLE, by platform
    bool FOpen = false;
    // Taken when first needed; handed on to the next stream at Close or
    // destruction.
    std::unique_ptr<char[]> FBuffer;
    BufferUse FBufferUse = BufferUse::None;
    std::size_t FBufferFill = 0;  // bytes held: read ahead or waiting to be written
    std::size_t FBufferNext = 0;  // the next read-ahead byte to hand out
    std::int64_t FReadAheadEnd = -1;  // LimitReadAhead's end; none when not past the position
    // The system's position of the handle is not the stream's (after a seek
    // or a read ahead dropped): reads give their offset, a write seeks first.
    bool FHandleBehind = false;
};

}  // namespace qarv::platform

#pragma once
// A file as a TStream, over the OS handle it owns. Opening failures raise
// EFOpenError / EFCreateError; reads, writes and seeks report through their
// results, as streams over a handle do.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/TStream.hpp"
#include "util/Exception.hpp"

namespace qarv {

enum class TFileMode : std::uint16_t {
    // Read access; other openers may read and write the file meanwhile
    // (fmOpenRead | fmShareDenyNone). Only regular files are opened.
    OpenReadShared = 0x0040,
    // Read and write access, no sharing; an existing file is truncated. A
    // symbolic link (or other reparse point) at the path is never followed:
    // the open fails instead.
    CreateExclusive = 0xFF00,
};

class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

class TFileStream final : public TStream {
public:
    // `origin` is where the stream's position 0 lies in the file: Position,
    // Size and Seek all count from there (a self-extracting program holds
    // its archive behind the loader's bytes).
    TFileStream(const std::string& fileName, TFileMode mode, std::int64_t origin = 0);
    ~TFileStream() override;

    [[nodiscard]] std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    bool Seek(std::int64_t offset) override;
    [[nodiscard]] std::int64_t Position() const override { return FPosition; }
    [[nodiscard]] std::int64_t Size() const override;

    // The last-write time as a packed DOS date (high word) and time (low
    // word) in local time; none when the time has no DOS form (before 1980
    // or after 2107) or cannot be read.
    [[nodiscard]] std::optional<std::uint32_t> LastWriteDosDateTime() const;
    // Sets the last-write time from a packed DOS date and time in local
    // time. False when the fields name no real moment or the OS refuses.
    [[nodiscard]] bool SetLastWriteDosDateTime(std::uint32_t packed);

    [[nodiscard]] const std::string& FileName() const noexcept { return FFileName; }

private:
    std::string FFileName;
    // The position is kept here rather than asked of the OS, so that the
    // read handler's per-block position test costs no system call.
    std::int64_t FPosition = 0;
    std::int64_t FOrigin = 0;
    std::intptr_t FHandle;  // a file descriptor or a HANDLE, by platform
};

}  // namespace qarv

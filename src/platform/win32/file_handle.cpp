// The Windows side of TFileStream: file HANDLEs.
#include <windows.h>

#include <cstdint>

#include "platform/file_handle.hpp"
#include "platform/files.hpp"
#include "platform/system_error.hpp"
#include "platform/win32/wide_text.hpp"
#include "util/Exception.hpp"
#include "util/dates.hpp"

namespace qarv::platform::detail {
namespace {

HANDLE H(std::intptr_t handle) noexcept { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t Wrap(HANDLE handle) noexcept { return reinterpret_cast<std::intptr_t>(handle); }

// The file calls count in a DWORD, so larger requests are split: 0x90000000 bytes go as
// 0x40000000, 0x40000000 and 0x10000000.
constexpr DWORD kLargestCall = 0x40000000u;

// Turns a UTC file time into the local date number that EncodeDateTime makes. The shift to local
// time uses the offset in force now, not the one at the file's date.
std::optional<double> LocalDate(const FILETIME& utc) {
    FILETIME local{};
    SYSTEMTIME parts{};
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &parts)) return std::nullopt;
    DateParts date;
    date.Year = parts.wYear;
    date.Month = parts.wMonth;
    date.Day = parts.wDay;
    date.Hour = parts.wHour;
    date.Minute = parts.wMinute;
    date.Second = parts.wSecond;
    date.Millisecond = parts.wMilliseconds;
    // A date that EncodeDateTime rejects becomes an empty result, so callers have one kind of
    // failure to handle.
    try {
        return EncodeDateTime(date);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

// Only disk files: a device name (CON, COM1, ...) given as a volume is refused.
HANDLE OpenRead(const std::string& fileName, DWORD sharing, std::string& reason) {
    const HANDLE handle =
        CreateFileW(WideText(fileName).c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Fetched at once, because a later system call can replace the last error.
        reason = LastSystemErrorText();
    } else if (GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        // This refusal is our own and sets no system error, so it brings its own text.
        reason = "Not a disk file";
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

// CREATE_NEW fails on anything at the path, a link included. Delete sharing
// lets an interrupt remove the file while it is still open.
HANDLE CreateNew(const std::string& fileName, std::string& reason) {
    // Read and write sharing are left out, so nobody else can open the file for either while this
    // handle is open.
    const HANDLE handle = CreateFileW(WideText(fileName).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) reason = LastSystemErrorText();
    return handle;
}

}  // namespace

Outcome<std::intptr_t> OpenHandle(const std::string& fileName, FileMode mode) {
    std::string reason = "Unknown open mode";
    HANDLE handle = INVALID_HANDLE_VALUE;
    switch (mode) {
        case FileMode::OpenReadShared: handle = OpenRead(fileName, FILE_SHARE_READ | FILE_SHARE_WRITE, reason); break;
        // Without write or delete sharing: nobody changes, renames or removes it while it is open.
        case FileMode::OpenReadDenyWrite: handle = OpenRead(fileName, FILE_SHARE_READ, reason); break;
        case FileMode::CreateNew:
        case FileMode::CreateNewFinal: handle = CreateNew(fileName, reason); break;
    }
    if (handle == INVALID_HANDLE_VALUE) return Outcome<std::intptr_t>::Failure(reason);
    return Wrap(handle);
}

// Reads from the file pointer until `count` bytes are there or the file ends, so a short count
// means the end of the file. An error discards the count of what was already read, though the
// pointer has moved past it.
Outcome<std::size_t> ReadHandle(std::intptr_t handle, void* buffer, std::size_t count) {
    auto* out = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < count) {
        const DWORD ask = count - got > kLargestCall ? kLargestCall : static_cast<DWORD>(count - got);
        DWORD n = 0;
        if (!ReadFile(H(handle), out + got, ask, &n, nullptr)) {
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return Outcome<std::size_t>::Failure(LastSystemErrorText());
        }
        if (n == 0) break;
        got += n;
    }
    return got;
}

// Takes its position from `offset` instead of the file pointer. The handles opened here are
// synchronous, so the system still moves the pointer to the end of what was read: a later
// ReadHandle needs a SeekHandle first if it is to start elsewhere.
Outcome<std::size_t> ReadHandleAt(std::intptr_t handle, std::int64_t offset, void* buffer, std::size_t count) {
    auto* out = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < count) {
        const DWORD ask = count - got > kLargestCall ? kLargestCall : static_cast<DWORD>(count - got);
        // Recomputed for each piece and split into two halves: 0x100000010 gives Offset 0x10 and
        // OffsetHigh 1.
        const auto at = static_cast<std::uint64_t>(offset) + got;
        OVERLAPPED place{};
        place.Offset = static_cast<DWORD>(at);
        place.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD n = 0;
        if (!ReadFile(H(handle), out + got, ask, &n, &place)) {
            // With an OVERLAPPED position, reading at the end fails with this error instead of
            // succeeding with 0 bytes.
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return Outcome<std::size_t>::Failure(LastSystemErrorText());
        }
        if (n == 0) break;
        got += n;
    }
    return got;
}

// Succeeds only when all bytes are written; after a failure part of them may already be in the
// file.
Outcome<> WriteHandle(std::intptr_t handle, const void* buffer, std::size_t count) {
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const DWORD ask = count - done > kLargestCall ? kLargestCall : static_cast<DWORD>(count - done);
        DWORD put = 0;
        if (!WriteFile(H(handle), in + done, ask, &put, nullptr)) {
            return Outcome<>::Failure(LastSystemErrorText());
        }
        // A call that succeeds but writes nothing would repeat this loop forever. It leaves no
        // error code, so one is set to give the failure a text.
        if (put == 0) {
            SetLastError(ERROR_DISK_FULL);
            return Outcome<>::Failure(LastSystemErrorText());
        }
        done += put;
    }
    return Outcome<>::Success();
}

// A position beyond the end is accepted; the file grows only when something is written there.
bool SeekHandle(std::intptr_t handle, std::int64_t offset) {
    if (offset < 0) return false;
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    return SetFilePointerEx(H(handle), distance, nullptr, FILE_BEGIN) != 0;
}

// Returns -1 on failure, which no real size can be.
std::int64_t HandleSize(std::intptr_t handle) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(H(handle), &size)) return -1;
    return size.QuadPart;
}

// FlushFileBuffers needs write access, so of the modes above only CreateNew yields a handle it can
// flush.
Outcome<> SyncHandle(std::intptr_t handle) {
    if (FlushFileBuffers(H(handle))) return Outcome<>::Success();
    return Outcome<>::Failure(LastSystemErrorText());
}

// Shares its name with the Windows call and hides it in this namespace, so the system's must be
// written with the leading ::.
Outcome<> CloseHandle(std::intptr_t handle) {
    if (::CloseHandle(H(handle))) return Outcome<>::Success();
    return Outcome<>::Failure(LastSystemErrorText());
}

std::optional<std::uint32_t> HandleDosDateTime(std::intptr_t handle) {
    FILETIME utc{}, local{};
    WORD date = 0, time = 0;
    if (!GetFileTime(H(handle), nullptr, nullptr, &utc) || !FileTimeToLocalFileTime(&utc, &local) ||
        !FileTimeToDosDateTime(&local, &date, &time))
        return std::nullopt;
    // Date in the upper half, time in the lower: 15 March 2024, 10:30:20 is 0x586F and 0x53CA,
    // together 0x586F53CA. Seconds are stored halved, so odd ones cannot be kept.
    return static_cast<std::uint32_t>(date) << 16 | time;
}

// Takes size and last write time from one call. The time stays in raw UTC units of 100 ns, so it
// does not shift with the time zone.
std::optional<FileState> HandleState(std::intptr_t handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(H(handle), &info)) return std::nullopt;
    const auto join = [](DWORD high, DWORD low) {
        // Widened before the shift, because shifting a 32-bit value by 32 is undefined.
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
    };
    return FileState{join(info.nFileSizeHigh, info.nFileSizeLow),
                     join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)};
}

std::optional<double> HandleLastWriteDate(std::intptr_t handle) {
    FILETIME utc{};
    if (!GetFileTime(H(handle), nullptr, nullptr, &utc)) return std::nullopt;
    return LocalDate(utc);
}

// Each step runs only if the one before succeeded, so a date that cannot be converted leaves the
// file's time untouched.
bool SetHandleDosDateTime(std::intptr_t handle, std::uint32_t packed) {
    FILETIME local{}, utc{};
    return DosDateTimeToFileTime(static_cast<WORD>(packed >> 16), static_cast<WORD>(packed & 0xFFFF), &local) &&
           LocalFileTimeToFileTime(&local, &utc) && SetFileTime(H(handle), nullptr, nullptr, &utc);
}

}  // namespace qarv::platform::detail

namespace qarv::platform {

std::optional<double> FileDateOfUnixTime(std::int64_t unixSeconds) {
    // FILETIME counts 100 ns from 1601; 1970 is 11644473600 seconds later.
    constexpr std::int64_t kUnixEpoch = 11644473600;
    // Keeps the sum below from going negative and the product within 64 signed bits.
    if (unixSeconds < -kUnixEpoch || unixSeconds > (INT64_MAX / 10'000'000) - kUnixEpoch) return std::nullopt;
    // For 0, the start of 1970, this gives 116444736000000000 ticks.
    const auto ticks = static_cast<std::uint64_t>((unixSeconds + kUnixEpoch) * 10'000'000);
    FILETIME utc{};
    utc.dwLowDateTime = static_cast<DWORD>(ticks);
    utc.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    // The same conversion as in HandleLastWriteDate, so both kinds of date can be compared.
    return detail::LocalDate(utc);
}

}  // namespace qarv::platform

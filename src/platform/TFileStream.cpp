#include "platform/TFileStream.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/file_handle.hpp"

namespace qarv::platform {

using namespace detail;

namespace {

// An extraction opens a source and a target stream for every member, one
// member after another. Fresh buffers of this size come from the system as
// new pages, each faulted in (and, value-initialised, zeroed) before the
// first byte is read into it; for members of a few hundred KiB that cost as
// much as decoding them. A closed stream's buffer therefore waits here for
// the next stream. Two slots serve a source and a target at once; a buffer
// that finds both taken is freed. Lock-free, since a host of the library may
// use streams on several threads.
class SpareBuffers {
public:
    static std::unique_ptr<char[]> Take() {
        for (auto& slot : slots_)
            if (char* spare = slot.exchange(nullptr, std::memory_order_acquire)) return std::unique_ptr<char[]>(spare);
        // Every byte is written before it is read: no value-initialisation.
        return std::make_unique_for_overwrite<char[]>(kStreamBufferSize);
    }

    static void Give(std::unique_ptr<char[]> buffer) noexcept {
        for (auto& slot : slots_) {
            char* empty = nullptr;
            if (slot.compare_exchange_strong(empty, buffer.get(), std::memory_order_release)) {
                (void)buffer.release();
                return;
            }
        }
    }

private:
    // Plain pointers with no destructor to run: the buffers kept at exit
    // are still reachable through these slots.
    static inline std::atomic<char*> slots_[2] = {};
};

}  // namespace

TFileStream::TFileStream(const std::string& fileName, FileMode mode, std::int64_t origin)
    : FFileName(fileName), FOrigin(std::max<std::int64_t>(origin, 0)) {
    const Outcome<std::intptr_t> opened = OpenHandle(fileName, mode);
    if (!opened) {
        if (mode == FileMode::OpenReadShared) throw EFOpenError("Cannot open file \"" + fileName + "\"", opened.Reason());
        throw EFCreateError("Cannot create file \"" + fileName + "\"", opened.Reason());
    }
    FHandle = *opened;
    FOpen = true;
    if (FOrigin != 0 && !SeekHandle(FHandle, FOrigin)) {
        (void)CloseHandle(FHandle);
        throw EFOpenError("Cannot open file \"" + fileName + "\"", "Cannot seek to the archive's start");
    }
}

TFileStream::~TFileStream() {
    if (FOpen) {
        try {
            Flush();
        } catch (const EFWriteError&) {
        }
        (void)CloseHandle(FHandle);
    }
    ReleaseBuffer();
}

char* TFileStream::Buffer() {
    if (!FBuffer) FBuffer = SpareBuffers::Take();
    return FBuffer.get();
}

void TFileStream::ReleaseBuffer() noexcept {
    FBufferUse = BufferUse::None;
    FBufferFill = FBufferNext = 0;
    if (FBuffer) SpareBuffers::Give(std::move(FBuffer));
}

void TFileStream::RaiseReadError(const std::string& reason) const {
    throw EFReadError("Cannot read file \"" + FFileName + "\"", reason);
}

void TFileStream::RaiseWriteError(const std::string& reason) const {
    throw EFWriteError("Cannot write file \"" + FFileName + "\"", reason);
}

// Puts the OS position back where the reader is, forgetting what was read ahead.
void TFileStream::DropReadAhead() {
    if (FBufferUse != BufferUse::Reading) return;
    FBufferUse = BufferUse::None;
    FBufferFill = FBufferNext = 0;
    FHandleBehind = true;  // the next read or write says where it is
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    Flush();
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        if (FBufferUse == BufferUse::Reading && FBufferNext < FBufferFill) {
            const std::size_t n = std::min(count - done, FBufferFill - FBufferNext);
            std::memcpy(out + done, Buffer() + FBufferNext, n);
            FBufferNext += n;
            done += n;
            continue;
        }
        FBufferUse = BufferUse::None;
        const std::int64_t at = FOrigin + FPosition + static_cast<std::int64_t>(done);
        if (count - done >= kStreamBufferSize) {  // large requests bypass the buffer
            const Outcome<std::size_t> got =
                FHandleBehind ? ReadHandleAt(FHandle, at, out + done, count - done) : ReadHandle(FHandle, out + done, count - done);
            if (!got) RaiseReadError(got.Reason());
            done += *got;
            break;
        }
        std::size_t window = kStreamBufferSize;
        const std::int64_t here = FPosition + static_cast<std::int64_t>(done);
        if (FReadAheadEnd > here) window = static_cast<std::size_t>(std::min<std::int64_t>(FReadAheadEnd - here, kStreamBufferSize));
        const Outcome<std::size_t> got =
            FHandleBehind ? ReadHandleAt(FHandle, at, Buffer(), window) : ReadHandle(FHandle, Buffer(), window);
        if (!got) RaiseReadError(got.Reason());
        if (*got == 0) break;  // the end of the file
        FBufferUse = BufferUse::Reading;
        FBufferFill = *got;
        FBufferNext = 0;
    }
    FPosition += static_cast<std::int64_t>(done);
    return done;
}

std::size_t TFileStream::ReadAt(std::int64_t offset, void* buffer, std::size_t count) const {
    const Outcome<std::size_t> got = ReadHandleAt(FHandle, FOrigin + offset, buffer, count);
    if (!got) RaiseReadError(got.Reason());
    return *got;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    DropReadAhead();
    if (FHandleBehind) {
        if (!SeekHandle(FHandle, FOrigin + FPosition)) RaiseWriteError("Cannot seek");
        FHandleBehind = false;
    }
    const auto* in = static_cast<const char*>(buffer);
    if (FBufferUse == BufferUse::None && count >= kStreamBufferSize) {
        if (const Outcome<> written = WriteHandle(FHandle, in, count); !written) RaiseWriteError(written.Reason());
    } else {
        std::size_t done = 0;
        while (done < count) {
            const std::size_t n = std::min(count - done, kStreamBufferSize - FBufferFill);
            std::memcpy(Buffer() + FBufferFill, in + done, n);
            FBufferUse = BufferUse::Writing;
            FBufferFill += n;
            done += n;
            if (FBufferFill == kStreamBufferSize) Flush();
        }
    }
    FPosition += static_cast<std::int64_t>(count);
    return count;
}

void TFileStream::Flush() {
    if (FBufferUse != BufferUse::Writing) return;
    const std::size_t pending = FBufferFill;
    // Forgotten before writing: a failure is reported once, not again by the destructor.
    FBufferUse = BufferUse::None;
    FBufferFill = 0;
    if (pending == 0) return;
    if (const Outcome<> written = WriteHandle(FHandle, Buffer(), pending); !written) RaiseWriteError(written.Reason());
}

void TFileStream::Sync() {
    Flush();
    if (const Outcome<> synced = SyncHandle(FHandle); !synced) RaiseWriteError(synced.Reason());
}

void TFileStream::Close() {
    if (!FOpen) return;
    FOpen = false;
    try {
        Flush();
    } catch (const EFWriteError&) {
        ReleaseBuffer();
        (void)CloseHandle(FHandle);
        throw;
    }
    ReleaseBuffer();
    if (const Outcome<> closed = CloseHandle(FHandle); !closed) RaiseWriteError(closed.Reason());
}

bool TFileStream::Seek(std::int64_t offset) {
    if (offset < 0) return false;
    if (FBufferUse == BufferUse::Reading) {
        // A move within what was read ahead costs no system call.
        const std::int64_t bufferStart = FPosition - static_cast<std::int64_t>(FBufferNext);
        if (offset >= bufferStart && offset <= bufferStart + static_cast<std::int64_t>(FBufferFill)) {
            FBufferNext = static_cast<std::size_t>(offset - bufferStart);
            FPosition = offset;
            return true;
        }
        FBufferUse = BufferUse::None;
        FBufferFill = FBufferNext = 0;
    }
    Flush();
    // The system's position follows only when it is used: reads from here
    // say where they read (a reader moving from member to member makes no
    // seek call), a write seeks first.
    FPosition = offset;
    FHandleBehind = true;
    return true;
}

std::int64_t TFileStream::Size() const {
    const std::int64_t onDisk = HandleSize(FHandle);
    if (onDisk < 0) return -1;
    const std::int64_t size = std::max<std::int64_t>(onDisk - FOrigin, 0);
    // Bytes still in the buffer end at the current position.
    return FBufferUse == BufferUse::Writing ? std::max(size, FPosition) : size;
}

std::optional<std::uint32_t> TFileStream::LastWriteDosDateTime() const { return HandleDosDateTime(FHandle); }

std::optional<double> TFileStream::LastWriteDate() const { return HandleLastWriteDate(FHandle); }

std::optional<FileState> TFileStream::State() const { return HandleState(FHandle); }

bool TFileStream::SetLastWriteDosDateTime(std::uint32_t packed) {
    // Bytes written after the date is set would move it again.
    Flush();
    return SetHandleDosDateTime(FHandle, packed);
}

}  // namespace qarv::platform

/*
 * Serves bounded reads from memory or a file: both sources test the whole range first, then copy,
 * or seek and read until the span is full.
 */
#include "platform/byte_source.hpp"

#include <algorithm>

#include "platform/TFileStream.hpp"

namespace qarv::platform {
namespace {

// Subtracting after the first test cannot wrap, as offset + length could: size 10, offset 8,
// length 3 compares 3 <= 2 and fails.
[[nodiscard]] bool Inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) noexcept {
    return offset <= size && length <= size - offset;
}

}  // namespace

bool MemorySource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (!Inside(offset, out.size(), bytes_.size())) return false;
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
}

FileSource::FileSource(const std::string& path) {
    if (path.empty()) return;
    try {
        stream_ = std::make_unique<TFileStream>(path, FileMode::OpenReadShared);
    } catch (const std::exception&) {
        // stream_ stays null and size_ 0, so the range test refuses every non-empty read.
        return;
    }
    // A device may open but report no sensible size.
    const std::int64_t size = stream_->Size();
    if (size > 0) size_ = static_cast<std::uint64_t>(size);
}

FileSource::~FileSource() = default;

bool FileSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (!Inside(offset, out.size(), size_)) return false;
    // An empty read at offset 0 passes the test even without an open file; returning here keeps
    // the null stream_ untouched.
    if (out.empty()) return true;
    if (!stream_->Seek(static_cast<std::int64_t>(offset))) return false;
    // A read may deliver less than asked before the end of the file.
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t got = stream_->Read(out.data() + done, out.size() - done);
        if (got == 0) return false;
        done += got;
    }
    return true;
}

}  // namespace qarv::platform

#include "platform/byte_source.hpp"

#include <algorithm>
#include <limits>

namespace qarv::platform {
namespace {

[[nodiscard]] bool Inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) noexcept {
    return offset <= size && length <= size - offset;
}

}  // namespace

bool MemorySource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (!Inside(offset, out.size(), FBytes.size())) return false;
    std::copy_n(FBytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
}

FileSource::FileSource(const std::string& path) {
    if (path.empty()) return;
    FStream.open(path, std::ios::binary);
    if (!FStream) return;
    FStream.seekg(0, std::ios::end);
    const std::streamoff end = FStream.tellg();
    // A directory or a device may open but report no sensible size.
    if (!FStream || end <= 0) return;
    FSize = static_cast<std::uint64_t>(end);
}

bool FileSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (!Inside(offset, out.size(), FSize)) return false;
    if (out.empty()) return true;
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max())) return false;
    FStream.clear();
    FStream.seekg(static_cast<std::streamoff>(offset));
    FStream.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<std::size_t>(FStream.gcount()) == out.size();
}

}  // namespace qarv::platform

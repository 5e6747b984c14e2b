#include "loader/own_medium_record.hpp"

#include "archive/medium/loader_manifest.hpp"
#include "platform/own_resource.hpp"

namespace qarv {

#ifdef _WIN32

std::span<const std::uint8_t> OwnMediumRecord() {
    return platform::OwnResourceData(kManifestResourceType, kManifestResourceName);
}

#else

namespace {

// The room the writer fills in the program file: the mark, then zeros.
// Not zero as a whole, so that it takes bytes in the file, not only in memory.
[[gnu::section(".qarv.medium"), gnu::used]] alignas(8) const std::uint8_t kRoom[kMaxManifestSize] = {
    kManifestRoomMark[0], kManifestRoomMark[1], kManifestRoomMark[2], kManifestRoomMark[3],
    kManifestRoomMark[4], kManifestRoomMark[5], kManifestRoomMark[6], kManifestRoomMark[7]};

}  // namespace

std::span<const std::uint8_t> OwnMediumRecord() {
    // The compiler knows what the room held when it was built; what it holds
    // now is only known by reading it.
    const std::uint8_t* room = kRoom;
    asm volatile("" : "+r"(room));
    return {room, sizeof kRoom};
}

#endif

}  // namespace qarv

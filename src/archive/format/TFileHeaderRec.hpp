#pragma once
// The 164-byte directory record of one archived file, exactly as stored in
// volume 1. All integers are little-endian; the record is kept as its raw
// bytes and its fields are read and written at their named offsets, so the
// layout never depends on the compiler's packing or the host's byte order.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "util/little_endian.hpp"

namespace qarv {

struct TFileHeaderRec {
    static constexpr std::size_t kSize = 164;
    // Field offsets.
    static constexpr std::size_t kFileDate = 4;         // double, days since 1899-12-30, local time
    static constexpr std::size_t kLastVolume = 12;      // byte
    static constexpr std::size_t kTagReserved = 13;     // 3 reserved bytes
    static constexpr std::size_t kLastOffset = 16;      // int32, inclusive
    static constexpr std::size_t kFileName = 20;        // short string, room for 103 characters
    static constexpr std::size_t kNextHeader = 124;     // int32
    static constexpr std::size_t kOriginalSize = 128;   // int32
    static constexpr std::size_t kDataOffset = 132;     // int32
    static constexpr std::size_t kCompressedSize = 136; // int32
    static constexpr std::size_t kFirstVolume = 140;    // byte
    static constexpr std::size_t kFileVersion = 141;    // short string, room for 22 characters
    static constexpr std::size_t kIntegrityCrc = 0;     // uint32 CRC-32 of the original bytes, in reserved bytes
    static constexpr std::size_t kFileNameRoom = 103;
    static constexpr std::size_t kFileVersionRoom = 22;

    std::array<std::uint8_t, kSize> Bytes{};

    [[nodiscard]] std::int32_t GetInt32(std::size_t offset) const noexcept {
        return static_cast<std::int32_t>(Le32(&Bytes[offset]));
    }
    void SetInt32(std::size_t offset, std::int32_t value) noexcept {
        PutLe32(&Bytes[offset], static_cast<std::uint32_t>(value));
    }
    // A short string: a length byte, then the characters. A length byte larger
    // than the field's room is cut to the room, so nothing outside the record is read.
    [[nodiscard]] std::string_view ShortStringView(std::size_t offset, std::size_t room) const noexcept {
        const std::size_t length = Bytes[offset] < room ? Bytes[offset] : room;
        return {reinterpret_cast<const char*>(&Bytes[offset + 1]), length};
    }
    [[nodiscard]] std::string GetShortString(std::size_t offset, std::size_t room) const {
        return std::string(ShortStringView(offset, room));
    }
    // Stores at most `room` characters; the caller refuses longer text first.
    void SetShortString(std::size_t offset, std::size_t room, std::string_view text) noexcept {
        const std::size_t length = text.size() < room ? text.size() : room;
        Bytes[offset] = static_cast<std::uint8_t>(length);
        std::memcpy(&Bytes[offset + 1], text.data(), length);
        std::memset(&Bytes[offset + 1 + length], 0, room - length);
    }

    [[nodiscard]] double FileDate() const noexcept { return std::bit_cast<double>(Le64(&Bytes[kFileDate])); }
    void SetFileDate(double date) noexcept { PutLe64(&Bytes[kFileDate], std::bit_cast<std::uint64_t>(date)); }
    [[nodiscard]] std::uint8_t LastVolume() const noexcept { return Bytes[kLastVolume]; }
    void SetLastVolume(std::uint8_t v) noexcept { Bytes[kLastVolume] = v; }
    [[nodiscard]] std::int32_t LastOffset() const noexcept { return GetInt32(kLastOffset); }
    void SetLastOffset(std::int32_t v) noexcept { SetInt32(kLastOffset, v); }
    [[nodiscard]] std::string FileName() const { return GetShortString(kFileName, kFileNameRoom); }
    void SetFileName(std::string_view v) noexcept { SetShortString(kFileName, kFileNameRoom, v); }
    [[nodiscard]] std::int32_t NextHeader() const noexcept { return GetInt32(kNextHeader); }
    void SetNextHeader(std::int32_t v) noexcept { SetInt32(kNextHeader, v); }
    [[nodiscard]] std::int32_t OriginalSize() const noexcept { return GetInt32(kOriginalSize); }
    void SetOriginalSize(std::int32_t v) noexcept { SetInt32(kOriginalSize, v); }
    [[nodiscard]] std::int32_t DataOffset() const noexcept { return GetInt32(kDataOffset); }
    void SetDataOffset(std::int32_t v) noexcept { SetInt32(kDataOffset, v); }
    [[nodiscard]] std::int32_t CompressedSize() const noexcept { return GetInt32(kCompressedSize); }
    void SetCompressedSize(std::int32_t v) noexcept { SetInt32(kCompressedSize, v); }
    [[nodiscard]] std::uint8_t FirstVolume() const noexcept { return Bytes[kFirstVolume]; }
    void SetFirstVolume(std::uint8_t v) noexcept { Bytes[kFirstVolume] = v; }
    [[nodiscard]] std::string FileVersion() const { return GetShortString(kFileVersion, kFileVersionRoom); }
    void SetFileVersion(std::string_view v) noexcept { SetShortString(kFileVersion, kFileVersionRoom, v); }

    // Integrity tag: a CRC-32 of the member's original bytes in the reserved
    // bytes at offset 0, and a marker in the reserved bytes at offset 13
    // saying that the CRC is there. Readers that ignore reserved bytes, as
    // the format requires, read tagged archives unchanged.
    static constexpr std::array<std::uint8_t, 3> kIntegrityMarker = {'C', 'R', 'C'};
    [[nodiscard]] bool HasIntegrityTag() const noexcept {
        return Bytes[kTagReserved] == kIntegrityMarker[0] && Bytes[kTagReserved + 1] == kIntegrityMarker[1] &&
               Bytes[kTagReserved + 2] == kIntegrityMarker[2];
    }
    [[nodiscard]] std::uint32_t IntegrityCrc() const noexcept { return static_cast<std::uint32_t>(GetInt32(kIntegrityCrc)); }
    void SetIntegrityTag(std::uint32_t crc) noexcept {
        SetInt32(kIntegrityCrc, static_cast<std::int32_t>(crc));
        std::memcpy(&Bytes[kTagReserved], kIntegrityMarker.data(), kIntegrityMarker.size());
    }

    friend bool operator==(const TFileHeaderRec&, const TFileHeaderRec&) = default;
};

static_assert(sizeof(TFileHeaderRec) == TFileHeaderRec::kSize);
static_assert(TFileHeaderRec::kFileName + 1 + TFileHeaderRec::kFileNameRoom == TFileHeaderRec::kNextHeader);
static_assert(TFileHeaderRec::kFileVersion + 1 + TFileHeaderRec::kFileVersionRoom == TFileHeaderRec::kSize);

}  // namespace qarv

#pragma once
// Fixtures for the archive tests: archives laid out field by field with
// TFileHeaderRec and qarv::EncodeBuffer, and a stream over memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "archive/format/TFileHeaderRec.hpp"
#include "codec/codec_buffers.hpp"
#include "util/TStream.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"
#include "util/dates.hpp"
#include "util/little_endian.hpp"

namespace qarv::test {

namespace fs = std::filesystem;

inline constexpr std::size_t kRecordSize = TFileHeaderRec::kSize;
inline constexpr std::int64_t kFirstRecord = 5;

// 2021-06-15 10:20:30 local: a date on an even second, exact at the two-second resolution.
inline double EvenSecondDate() { return EncodeDateTime({2021, 6, 15, 10, 20, 30, 0}); }

inline Bytes Pattern(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    // Mostly predictable with some noise: both predicted and literal bytes occur.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(rng() % 8 == 0 ? rng() : i % 61);
    return out;
}

inline void PutInt32(Bytes& out, std::size_t at, std::int32_t v) { PutLe32(&out[at], static_cast<std::uint32_t>(v)); }

struct Member {
    std::string name;
    Bytes data;
    double date = EvenSecondDate();
    std::string version;
};

// One archive as a single byte sequence: count, reserved byte, the records in
// chain order, then every member's compressed data in member order; cut into
// volumes of `volumeSize` bytes (0: one volume). Records are computed from
// where the data falls; `tweak` may then change any record before it is laid down.
struct ArchiveBuilder {
    std::vector<Member> members;
    std::uint8_t reserved = 0x5A;
    std::function<void(std::size_t index, TFileHeaderRec&)> tweak;

    ArchiveBuilder& Add(std::string name, Bytes data, double date = EvenSecondDate(), std::string version = {}) {
        members.push_back({std::move(name), std::move(data), date, std::move(version)});
        return *this;
    }

    [[nodiscard]] std::vector<Bytes> Build(std::size_t volumeSize = 0) const {
        const std::size_t directoryEnd = kFirstRecord + members.size() * kRecordSize;
        Bytes all(directoryEnd, 0);
        PutInt32(all, 0, static_cast<std::int32_t>(members.size()));
        all[4] = reserved;
        std::vector<TFileHeaderRec> records(members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            const Bytes packed = EncodeBuffer(members[i].data);
            const std::size_t start = all.size();
            all.insert(all.end(), packed.begin(), packed.end());
            const std::size_t v = volumeSize == 0 ? SIZE_MAX : volumeSize;
            TFileHeaderRec& rec = records[i];
            rec.SetFileName(members[i].name);
            rec.SetFileDate(members[i].date);
            rec.SetFileVersion(members[i].version);
            rec.SetOriginalSize(static_cast<std::int32_t>(members[i].data.size()));
            rec.SetCompressedSize(static_cast<std::int32_t>(packed.size()));
            rec.SetNextHeader(static_cast<std::int32_t>(kFirstRecord + (i + 1) * kRecordSize));
            rec.SetFirstVolume(static_cast<std::uint8_t>(start / v + 1));
            rec.SetDataOffset(static_cast<std::int32_t>(start % v));
            if (packed.empty()) {
                rec.SetLastVolume(rec.FirstVolume());
                rec.SetLastOffset(rec.DataOffset() - 1);
            } else {
                const std::size_t last = start + packed.size() - 1;
                rec.SetLastVolume(static_cast<std::uint8_t>(last / v + 1));
                rec.SetLastOffset(static_cast<std::int32_t>(last % v));
            }
            if (tweak) tweak(i, rec);
        }
        for (std::size_t i = 0; i < records.size(); ++i)
            std::copy(records[i].Bytes.begin(), records[i].Bytes.end(), all.begin() + static_cast<std::ptrdiff_t>(kFirstRecord + i * kRecordSize));
        if (volumeSize == 0) return {all};
        EXPECT_GE(volumeSize, directoryEnd) << "the directory must fit volume 1";
        std::vector<Bytes> volumes;
        for (std::size_t at = 0; at < all.size(); at += volumeSize)
            volumes.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                                 all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), at + volumeSize)));
        return volumes;
    }
};

// Writes setup.1, setup.2, ... into `dir`; returns the path of volume 1.
inline std::string WriteVolumes(const fs::path& dir, const std::vector<Bytes>& volumes) {
    fs::create_directories(dir);
    for (std::size_t i = 0; i < volumes.size(); ++i) WriteAll(dir / ("setup." + std::to_string(i + 1)), volumes[i]);
    return (dir / "setup.1").string();
}

// A TStream over bytes in memory that counts the reads it serves.
class MemoryStream final : public TStream {
public:
    explicit MemoryStream(Bytes bytes) : FBytes(std::move(bytes)) {}
    std::size_t Read(void* buffer, std::size_t count) override {
        ++Reads;
        const std::size_t at = FPosition < static_cast<std::int64_t>(FBytes.size()) ? static_cast<std::size_t>(FPosition) : FBytes.size();
        const std::size_t n = std::min(count, FBytes.size() - at);
        std::copy_n(FBytes.data() + at, n, static_cast<std::uint8_t*>(buffer));
        FPosition += static_cast<std::int64_t>(n);
        return n;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    bool Seek(std::int64_t offset) override {
        if (offset < 0) return false;
        FPosition = offset;
        return true;
    }
    std::int64_t Position() const override { return FPosition; }
    std::int64_t Size() const override { return static_cast<std::int64_t>(FBytes.size()); }

    std::size_t Reads = 0;

private:
    Bytes FBytes;
    std::int64_t FPosition = 0;
};

}  // namespace qarv::test

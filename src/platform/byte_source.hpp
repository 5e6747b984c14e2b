#pragma once
// Random access to the bytes of a file or of a buffer, for readers that must
// never look outside what they were given.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace qarv {
class TStream;
}

namespace qarv::platform {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    [[nodiscard]] virtual std::uint64_t Size() const noexcept = 0;
    // Fills all of `out` from `offset`; false when any of it lies outside the
    // source or cannot be read.
    [[nodiscard]] virtual bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}
    [[nodiscard]] std::uint64_t Size() const noexcept override { return bytes_.size(); }
    [[nodiscard]] bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;

private:
    std::span<const std::uint8_t> bytes_;
};

// A file opened for reading; a file that cannot be opened reads as empty.
// Built on the file layer rather than iostreams, which would bring locales
// into every program that reads a file this way, the loader among them.
class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::string& path);
    ~FileSource() override;
    [[nodiscard]] std::uint64_t Size() const noexcept override { return size_; }
    [[nodiscard]] bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;

private:
    std::unique_ptr<TStream> stream_;
    std::uint64_t size_ = 0;
};

}  // namespace qarv::platform

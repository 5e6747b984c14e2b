#pragma once
// The OS side of TFileStream: plain calls on a file handle, each reporting
// failure with the system's reason. Used by TFileStream only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/TFileStream.hpp"
#include "util/outcome.hpp"

namespace qarv::platform::detail {

inline constexpr std::intptr_t kNoHandle = -1;

[[nodiscard]] Outcome<std::intptr_t> OpenHandle(const std::string& fileName, FileMode mode);
// Reads until `count` bytes arrived or the file ended; interrupted calls are
// retried. The bytes read.
[[nodiscard]] Outcome<std::size_t> ReadHandle(std::intptr_t handle, void* buffer, std::size_t count);
// The same from `offset`, as one positioned call per piece (safe from
// several threads at once).
[[nodiscard]] Outcome<std::size_t> ReadHandleAt(std::intptr_t handle, std::int64_t offset, void* buffer, std::size_t count);
// Writes all `count` bytes or fails.
[[nodiscard]] Outcome<> WriteHandle(std::intptr_t handle, const void* buffer, std::size_t count);
[[nodiscard]] bool SeekHandle(std::intptr_t handle, std::int64_t offset);
// -1 when it cannot be determined.
[[nodiscard]] std::int64_t HandleSize(std::intptr_t handle);
// Forces the file's bytes (those the OS holds) to the device.
[[nodiscard]] Outcome<> SyncHandle(std::intptr_t handle);
[[nodiscard]] Outcome<> CloseHandle(std::intptr_t handle);
// None when they cannot be read; the system's last error says why.
[[nodiscard]] std::optional<FileState> HandleState(std::intptr_t handle);
[[nodiscard]] std::optional<double> HandleLastWriteDate(std::intptr_t handle);
[[nodiscard]] std::optional<std::uint32_t> HandleDosDateTime(std::intptr_t handle);
[[nodiscard]] bool SetHandleDosDateTime(std::intptr_t handle, std::uint32_t packed);

}  // namespace qarv::platform::detail

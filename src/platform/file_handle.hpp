#pragma once
// The OS side of TFileStream: plain calls on a file handle, each reporting
// failure with the system's reason. Used by TFileStream only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/TFileStream.hpp"

namespace qarv::platform::detail {

inline constexpr std::intptr_t kNoHandle = -1;

// kNoHandle on failure.
[[nodiscard]] std::intptr_t OpenHandle(const std::string& fileName, FileMode mode, std::string& reason);
// Reads until `count` bytes arrived or the file ended; interrupted calls are retried.
[[nodiscard]] bool ReadHandle(std::intptr_t handle, void* buffer, std::size_t count, std::size_t& got,
                              std::string& reason);
// Writes all `count` bytes or fails.
[[nodiscard]] bool WriteHandle(std::intptr_t handle, const void* buffer, std::size_t count, std::string& reason);
[[nodiscard]] bool SeekHandle(std::intptr_t handle, std::int64_t offset);
// -1 when it cannot be determined.
[[nodiscard]] std::int64_t HandleSize(std::intptr_t handle);
// Forces the file's bytes (those the OS holds) to the device.
[[nodiscard]] bool SyncHandle(std::intptr_t handle, std::string& reason);
[[nodiscard]] bool CloseHandle(std::intptr_t handle, std::string& reason);
// None when they cannot be read; the system's last error says why.
[[nodiscard]] std::optional<FileState> HandleState(std::intptr_t handle);
[[nodiscard]] std::optional<double> HandleLastWriteDate(std::intptr_t handle);
[[nodiscard]] std::optional<std::uint32_t> HandleDosDateTime(std::intptr_t handle);
[[nodiscard]] bool SetHandleDosDateTime(std::intptr_t handle, std::uint32_t packed);

}  // namespace qarv::platform::detail

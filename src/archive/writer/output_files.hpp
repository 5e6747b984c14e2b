#pragma once
// The file steps both archive outputs take, each failure an EArchiveWriter
// naming the target (the file's final name) in the outputs' one form.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/TFileStream.hpp"
#include "platform/work_file.hpp"

namespace qarv {

// A work file beside `target`, created exclusively.
[[nodiscard]] std::unique_ptr<platform::WorkFile> CreateWorkFile(const std::string& target);
void WriteTo(platform::TFileStream& file, const std::string& target, const std::uint8_t* data, std::size_t size);
// Overwrites bytes at `at` and goes back to where the file stood.
void PatchAt(platform::TFileStream& file, const std::string& target, std::int64_t at, const std::uint8_t* data,
             std::size_t size);
// Forces the file's bytes to the device and closes it.
void SyncAndClose(platform::TFileStream& file, const std::string& target);

}  // namespace qarv

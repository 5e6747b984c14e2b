#pragma once
// A file filled under a temporary name beside its target and moved over the
// target in one step once it is complete, so that no reader, later run or
// overwrite rule ever meets a part of it under the real name. Until then
// it is registered for removal on interrupt, and abandoning it removes it.
#include <memory>
#include <string>
#include <string_view>

#include "platform/TFileStream.hpp"

namespace qarv::platform {

class TemporaryFile {
public:
    // Creates ".<name>.qarv-XXXXXX" in the folder of `targetPath`, never
    // opening anything that is already there. EFCreateError on failure.
    explicit TemporaryFile(std::string targetPath);
    // Removes the file unless Commit succeeded; close its stream first.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // The open stream over the file; the caller owns it from here on.
    [[nodiscard]] std::unique_ptr<TFileStream> TakeStream() { return std::move(stream_); }
    [[nodiscard]] const std::string& Path() const noexcept { return path_; }

    // Moves the closed file over the target, uninterruptibly. False with the
    // system's reason when the move fails; the file is then still removed
    // by the destructor.
    [[nodiscard]] bool Commit(std::string& reason);

    // Whether `fileName` (a name without folder) has the form of one made
    // for a target named `targetName`: how a tool that holds the target's
    // lock finds what a killed run left behind.
    [[nodiscard]] static bool IsNameFor(std::string_view fileName, std::string_view targetName);

private:
    std::string targetPath_;
    std::string path_;
    std::unique_ptr<TFileStream> stream_;
    int slot_ = -1;
    bool committed_ = false;
};

}  // namespace qarv::platform

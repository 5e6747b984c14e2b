#include "platform/temporary_file.hpp"

#include <random>

#include "platform/files.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "util/paths.hpp"

namespace qarv::platform {
namespace {

// A leading dot and the fixed infix keep the name apart from the members
// beside it; the name part is cut so the whole stays well inside the
// file systems' name limits.
constexpr std::size_t kNameKept = 64;
constexpr int kNameAttempts = 16;

std::string RandomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(6, '0');
    for (char& c : suffix) c = kLetters[pick(engine)];
    return suffix;
}

}  // namespace

TTemporaryFile::TTemporaryFile(std::string targetPath) : FTargetPath(std::move(targetPath)) {
    const std::string folder = ExtractFilePath(FTargetPath);
    const std::string name = ExtractFileName(FTargetPath).substr(0, kNameKept);
    for (int attempt = 1;; ++attempt) {
        std::string candidate = folder + "." + name + ".qarv-" + RandomSuffix();
        try {
            FStream = std::make_unique<TFileStream>(candidate, TFileMode::CreateNew);
            FPath = std::move(candidate);
            break;
        } catch (const EFCreateError&) {
            if (attempt >= kNameAttempts) throw;
        }
    }
    FSlot = RegisterTemporaryFile(FPath);
}

TTemporaryFile::~TTemporaryFile() {
    if (FCommitted) return;
    FStream.reset();
    (void)RemoveFile(FPath);
    UnregisterTemporaryFile(FSlot);
}

bool TTemporaryFile::Commit(std::string& reason) {
    // An interrupt between the move and the unregistering would remove a
    // file of the same name created by someone else in the meantime.
    const TInterruptGuard guard;
    if (!MoveFileReplacing(FPath, FTargetPath, reason)) return false;
    UnregisterTemporaryFile(FSlot);
    FCommitted = true;
    return true;
}

}  // namespace qarv::platform

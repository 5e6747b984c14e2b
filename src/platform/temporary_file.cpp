#include "platform/temporary_file.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>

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
constexpr std::string_view kInfix = ".qarv-";
constexpr std::size_t kSuffixLength = 6;
constexpr std::string_view kSuffixLetters = "abcdefghijklmnopqrstuvwxyz0123456789";

// The name is created exclusively, so a guessed one can do no harm: the
// suffix only has to make clashes rare, between runs and between processes
// extracting into one folder. A mixed clock reading and counter do that
// without a random engine's code and state in every program (the loader's
// size counts).
std::string RandomSuffix() {
    static std::atomic<std::uint32_t> counter{0};
    std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (static_cast<std::uint64_t>(counter.fetch_add(1)) << 40) ^
                      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&x));
    // splitmix64's finaliser spreads every input bit over the whole word.
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    x ^= x >> 31;
    std::string suffix(kSuffixLength, '0');
    for (char& c : suffix) {
        c = kSuffixLetters[static_cast<std::size_t>(x % kSuffixLetters.size())];
        x /= kSuffixLetters.size();
    }
    return suffix;
}

}  // namespace

TemporaryFile::TemporaryFile(std::string targetPath) : targetPath_(std::move(targetPath)) {
    const std::string folder = ExtractFilePath(targetPath_);
    const std::string name = ExtractFileName(targetPath_).substr(0, kNameKept);
    for (int attempt = 1;; ++attempt) {
        std::string candidate = folder + "." + name + std::string(kInfix) + RandomSuffix();
        // Created and registered as one step: an interrupt in between would
        // end the process with the new file unknown to the clean-up.
        const InterruptGuard guard;
        try {
            stream_ = std::make_unique<TFileStream>(candidate, FileMode::CreateNew);
        } catch (const EFCreateError&) {
            if (attempt >= kNameAttempts) throw;
            continue;
        }
        slot_ = RegisterTemporaryFile(candidate);
        path_ = std::move(candidate);
        break;
    }
}

bool TemporaryFile::IsNameFor(std::string_view fileName, std::string_view targetName) {
    std::string stem(1, '.');
    stem.append(targetName.substr(0, kNameKept)).append(kInfix);
    if (fileName.size() != stem.size() + kSuffixLength || !fileName.starts_with(stem)) return false;
    return fileName.substr(stem.size()).find_first_not_of(kSuffixLetters) == std::string_view::npos;
}

TemporaryFile::~TemporaryFile() {
    if (committed_) return;
    stream_.reset();
    (void)RemoveFile(path_);
    UnregisterTemporaryFile(slot_);
}

bool TemporaryFile::Commit(std::string& reason) {
    // An interrupt between the move and the unregistering would remove a
    // file of the same name created by someone else in the meantime.
    const InterruptGuard guard;
    if (!MoveReplacing(path_, targetPath_, reason)) return false;
    UnregisterTemporaryFile(slot_);
    committed_ = true;
    return true;
}

}  // namespace qarv::platform

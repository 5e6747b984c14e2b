#include "platform/work_file.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <utility>

#include "platform/files.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "util/paths.hpp"

namespace qarv::platform {
namespace {

constexpr int kNameAttempts = 16;
constexpr std::string_view kMarker = ".qarv-";
constexpr std::string_view kAsideMark = "old-";
constexpr std::size_t kRandomLength = 6;
constexpr std::string_view kRandomLetters = "abcdefghijklmnopqrstuvwxyz0123456789";

// The longest name a file system takes (NAME_MAX; on Windows 255 UTF-16
// units, which 255 bytes of UTF-8 never exceed), less the leading dot and the
// longest tail: what is left for the target's name.
constexpr std::size_t kNameMax = 255;
constexpr std::size_t kTargetRoom = kNameMax - 1 - kMarker.size() - kAsideMark.size() - kRandomLength;
// "~" and 16 hexadecimal digits, in place of the end of a name that is cut.
constexpr std::size_t kHashLength = 1 + 16;

// FNV-1a: a few lines, and for telling apart the long names of one folder it
// only has to spread every byte over the whole word.
std::uint64_t NameHash(std::string_view name) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

// The target's name as its work names hold it: whole when it fits, else cut
// and followed by a hash of the whole, so that it still stands for that one
// name.
std::string TargetPart(std::string_view targetName) {
    if (targetName.size() <= kTargetRoom) return std::string(targetName);
    std::size_t cut = kTargetRoom - kHashLength;
    // Cut where a character begins: Windows converts the name to UTF-16 and
    // would refuse a broken sequence.
    while (cut > 0 && (static_cast<unsigned char>(targetName[cut]) & 0xC0) == 0x80) --cut;
    std::string part(targetName.substr(0, cut));
    part.push_back('~');
    const std::uint64_t hash = NameHash(targetName);
    for (int shift = 60; shift >= 0; shift -= 4) part.push_back("0123456789abcdef"[(hash >> shift) & 0xF]);
    return part;
}

// Everything of a work name but its random part.
std::string WorkNameStem(std::string_view targetName, WorkFileKind kind) {
    std::string stem(1, '.');
    stem.append(TargetPart(targetName)).append(kMarker);
    if (kind == WorkFileKind::MovedAside) stem.append(kAsideMark);
    return stem;
}

// The name is created (or moved to) exclusively, so a guessed one can do no
// harm: the random part only has to make clashes rare, between runs and
// between processes extracting into one folder. A mixed clock reading and
// counter do that without a random engine's code and state in every program
// (the loader's size counts).
std::string RandomPart() {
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
    std::string part(kRandomLength, '0');
    for (char& c : part) {
        c = kRandomLetters[static_cast<std::size_t>(x % kRandomLetters.size())];
        x /= kRandomLetters.size();
    }
    return part;
}

std::string FreshWorkPath(const std::string& targetPath, WorkFileKind kind) {
    return ExtractFilePath(targetPath) + WorkNameStem(ExtractFileName(targetPath), kind) + RandomPart();
}

}  // namespace

WorkFile::WorkFile(std::string targetPath) : targetPath_(std::move(targetPath)) {}

Outcome<std::unique_ptr<WorkFile>> WorkFile::Create(std::string targetPath, bool atTarget) {
    std::unique_ptr<WorkFile> work(new WorkFile(std::move(targetPath)));
    work->atTarget_ = atTarget;
    for (int attempt = 1;; ++attempt) {
        std::string candidate = atTarget ? work->targetPath_ : FreshWorkPath(work->targetPath_, WorkFileKind::New);
        // Created and registered as one step: an interrupt in between would
        // end the process with the new file unknown to the clean-up.
        const InterruptGuard guard;
        try {
            work->stream_ =
                std::make_unique<TFileStream>(candidate, atTarget ? FileMode::CreateNewFinal : FileMode::CreateNew);
        } catch (const EFCreateError& e) {
            // Only a work name that is taken is worth another guess.
            if (atTarget || attempt >= kNameAttempts || !NameTaken(candidate))
                return Outcome<std::unique_ptr<WorkFile>>::Failure(e.Reason);
            continue;
        }
        work->slot_ = RegisterTemporaryFile(candidate);
        work->path_ = std::move(candidate);
        return work;
    }
}

WorkFile::~WorkFile() {
    if (done_) return;
    stream_.reset();
    (void)RemoveFile(path_);
    UnregisterTemporaryFile(slot_);
}

Outcome<> WorkFile::Commit() {
    // An interrupt between the move and the unregistering would remove a
    // file of the same name created by someone else in the meantime.
    const InterruptGuard guard;
    if (atTarget_) {
        MovedIn();
        return Outcome<>::Success();
    }
    Outcome<> moved = MoveReplacing(path_, targetPath_);
    if (moved) MovedIn();
    return moved;
}

void WorkFile::MovedIn() noexcept {
    UnregisterTemporaryFile(slot_);
    slot_ = -1;
    done_ = true;
}

Outcome<std::string> WorkFile::MoveAside(const std::string& path) {
    for (int attempt = 1;; ++attempt) {
        std::string candidate = FreshWorkPath(path, WorkFileKind::MovedAside);
        const Outcome<> moved = MoveToFreeName(path, candidate);
        if (moved) return candidate;
        if (attempt >= kNameAttempts || !NameTaken(candidate)) return Outcome<std::string>::Failure(moved.Reason());
    }
}

std::optional<WorkFileKind> WorkFile::KindOf(std::string_view fileName, std::string_view targetName) {
    // Most names in a folder fail here, before a stem is built.
    if (!fileName.starts_with('.') || fileName.find(kMarker) == std::string_view::npos) return std::nullopt;
    const std::string stem = WorkNameStem(targetName, WorkFileKind::New);
    if (!fileName.starts_with(stem)) return std::nullopt;
    std::string_view rest = fileName.substr(stem.size());
    WorkFileKind kind = WorkFileKind::New;
    if (rest.starts_with(kAsideMark)) {
        kind = WorkFileKind::MovedAside;
        rest.remove_prefix(kAsideMark.size());
    }
    if (rest.size() != kRandomLength || rest.find_first_not_of(kRandomLetters) != std::string_view::npos)
        return std::nullopt;
    return kind;
}

std::vector<FoundWorkFile> WorkFile::FindIn(const std::string& folder, const std::vector<std::string>& targetNames) {
    // A work name holds its target's part between the leading dot and the
    // last marker: one look-up per name in the folder, however many targets.
    // The targets sorted by their part, those of one part in their order
    // (the pointers into targetNames rise with it), for a binary search.
    // Not a hash map: that would bring libstdc++'s rehashing into the
    // loader, which links this file for its work files.
    std::vector<std::pair<std::string, const std::string*>> byPart;
    byPart.reserve(targetNames.size());
    for (const std::string& target : targetNames) byPart.emplace_back(TargetPart(target), &target);
    std::sort(byPart.begin(), byPart.end());
    std::vector<std::string> names = FileNamesIn(folder);
    std::sort(names.begin(), names.end());
    std::vector<FoundWorkFile> found;
    for (std::string& name : names) {
        const std::size_t marker = name.rfind(kMarker);
        if (!name.starts_with('.') || marker == std::string::npos || marker == 0) continue;
        const std::string_view part = std::string_view(name).substr(1, marker - 1);
        auto candidate = std::lower_bound(byPart.begin(), byPart.end(), part,
                                          [](const auto& entry, std::string_view p) { return entry.first < p; });
        for (; candidate != byPart.end() && candidate->first == part; ++candidate) {
            if (const std::optional<WorkFileKind> kind = KindOf(name, *candidate->second)) {
                found.push_back({std::move(name), *candidate->second, *kind});
                break;
            }
        }
    }
    return found;
}

}  // namespace qarv::platform

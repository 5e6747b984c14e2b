// Arbitrary bytes as an archive: volume 1, and when the input's last byte
// says so, a volume 2 cut from the end of the input. The listed members are
// extracted into a scratch folder, flat and then with their stored folders. Every damaged or hostile input must end
// in a clean run or an error of the system's own family (never a crash,
// hang or exhausted memory), and nothing may appear or change outside the
// extraction folder: a sentinel file beside it is checked after every run.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include "archive/component/cmp_TQarvCompress.hpp"

namespace {

namespace fs = std::filesystem;

constexpr char kSentinelText[] = "the sentinel must stay as it is";
// Extracting every member of a large fuzzed directory only repeats work.
constexpr std::int32_t kMaxMembers = 8;

class Scratch {
public:
    Scratch() {
        std::random_device rd;
        do Root = fs::temp_directory_path() / ("qarv_fuzz_archive_" + std::to_string(rd()));
        while (!fs::create_directory(Root));
        std::ofstream(Root / "sentinel", std::ios::binary) << kSentinelText;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(Root, ec);
    }
    fs::path Root;
};

Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

void WriteVolume(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void CheckNothingOutsideTheTarget(const fs::path& root) {
    static const std::set<std::string> allowed = {"setup.1", "setup.2", "sentinel", "target"};
    for (const auto& entry : fs::directory_iterator(root))
        if (!allowed.contains(entry.path().filename().string())) std::abort();
    std::ifstream in(root / "sentinel", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text != kSentinelText) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& root = TheScratch().Root;
    std::error_code ec;
    fs::remove_all(root / "target", ec);
    fs::remove(root / "setup.2", ec);

    // The last byte steers the run: its high five bits how many 16-byte
    // steps of the input's end become volume 2, its low bits the overwrite rule.
    const std::uint8_t control = size == 0 ? 0 : data[size - 1];
    const std::size_t body = size == 0 ? 0 : size - 1;
    const std::size_t tail = std::min<std::size_t>(body, static_cast<std::size_t>(control >> 3) * 16);
    WriteVolume(root / "setup.1", data, body - tail);
    if (tail != 0) WriteVolume(root / "setup.2", data + body - tail, tail);

    qarv::TQarvCompress archive;
    archive.SetCompressedFile((root / "setup.1").string());
    archive.ExtractDirectory = (root / "target").string();
    archive.Overwrite = static_cast<qarv::TOverwriteType>(control % 5);
    archive.OnNewDisk = [](qarv::TQarvCompress&, std::int32_t, std::string&) {};  // leaves the path: asked again, boundedly
    try {
        const std::int32_t count = std::min(archive.GetFileCount(), kMaxMembers);
        for (std::int32_t i = 0; i < count; ++i) archive.FilesToProcess().push_back(archive.GetFileStats(i).FileName);
        archive.Extract();
        // A second run meets existing targets and applies the overwrite rule.
        for (std::int32_t i = 0; i < count; ++i) archive.FilesToProcess().push_back(archive.GetFileStats(i).FileName);
        archive.Extract();
    } catch (const qarv::Exception&) {
        // The archive's errors and the run-time errors of the system's own
        // family are the expected outcome of a damaged input; anything else
        // (std::bad_alloc, std::out_of_range, ...) leaves and is reported.
    }
    // The same members with their stored folders (every stored path is
    // hostile), beside a link planted in the target that leads out of it.
    fs::create_directories(root / "target", ec);
    fs::create_directory_symlink(root, root / "target" / "lnk", ec);
    archive.KeepFolders = true;
    try {
        const std::int32_t count = std::min(archive.GetFileCount(), kMaxMembers);
        for (std::int32_t i = 0; i < count; ++i) archive.FilesToProcess().push_back(archive.GetFileStats(i).FileName);
        archive.Extract();
    } catch (const qarv::Exception&) {
        // The archive's errors and the run-time errors of the system's own
        // family are the expected outcome of a damaged input; anything else
        // (std::bad_alloc, std::out_of_range, ...) leaves and is reported.
    }
    CheckNothingOutsideTheTarget(root);
    return 0;
}

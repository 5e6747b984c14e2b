// Extraction: per-member cost from 1,000 to 100,000 members (flat when the
// name lookup and the totals cost nothing per member), one 256 MiB member
// extracted to disk against decoding it in memory, and one 128 MiB member
// extracted from and to tmpfs (/dev/shm) against decoding the same member in
// memory: there the file layer's own cost is all that separates the two.
// Last, a product's shape (hundreds of members of mixed sizes) extracted
// onto tmpfs, timed beside its decode-only pass and the plain write of the
// same files, where what one member costs apart from its bytes shows: once
// through the library in this process, once through the `qarv` tool.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "archive/format/TFileHeaderRec.hpp"
#include "archive/writer/QarvArchiveWriter.hpp"
#include "archive/component/cmp_TQarvCompress.hpp"
#include "archive/component/medium_check.hpp"
#include "archive/medium/loader_manifest.hpp"
#include "platform/byte_source.hpp"
#include "support/elf_image.hpp"
#include "util/sha256.hpp"
#include "bench_corpus.hpp"
#include "codec/codec_buffers.hpp"
#include "util/little_endian.hpp"

namespace qarv::bench {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// One private folder for the run's archives and targets, removed at exit.
struct Workspace {
    fs::path root;
    Workspace() {
        std::random_device rd;
        do root = fs::temp_directory_path() / ("qarv_bench_archive_" + std::to_string(rd()));
        while (!fs::create_directory(root));
    }
    ~Workspace() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Workspace& Work() {
    static Workspace work;
    return work;
}

void PutInt32(Bytes& out, std::size_t at, std::int32_t v) { PutLe32(&out[at], static_cast<std::uint32_t>(v)); }

// A single-volume archive: count, reserved byte, the records in order, then
// the compressed data of every member.
void WriteArchive(const fs::path& volume1, const std::vector<std::pair<std::string, Bytes>>& members) {
    constexpr std::size_t kRecord = TFileHeaderRec::kSize;
    const std::size_t directoryEnd = 5 + members.size() * kRecord;
    Bytes all(directoryEnd, 0);
    PutInt32(all, 0, static_cast<std::int32_t>(members.size()));
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Bytes packed = EncodeBuffer(members[i].second);
        TFileHeaderRec rec;
        rec.SetFileName(members[i].first);
        rec.SetFileDate(44362.43090277778);  // 2021-06-15 10:20:30
        rec.SetNextHeader(static_cast<std::int32_t>(5 + (i + 1) * kRecord));
        rec.SetOriginalSize(static_cast<std::int32_t>(members[i].second.size()));
        rec.SetCompressedSize(static_cast<std::int32_t>(packed.size()));
        rec.SetFirstVolume(1);
        rec.SetLastVolume(1);
        rec.SetDataOffset(static_cast<std::int32_t>(all.size()));
        rec.SetLastOffset(static_cast<std::int32_t>(all.size() + packed.size()) - 1);
        std::memcpy(all.data() + 5 + i * kRecord, rec.Bytes.data(), kRecord);
        all.insert(all.end(), packed.begin(), packed.end());
    }
    std::ofstream(volume1, std::ios::binary).write(reinterpret_cast<const char*>(all.data()),
                                                   static_cast<std::streamsize>(all.size()));
}

// What the loader does: list every member by GetFileStats, then Extract;
// `testOnly` decodes everything the same way and writes nothing; `threads`
// decode members side by side.
// With `check`, each volume is held to the record as the loader holds it,
// the program at `program` carrying the record's block lists.
void ExtractEverything(const fs::path& volume1, const fs::path& target, bool testOnly = false, int threads = 1,
                       const MediumManifest* check = nullptr, const std::string& program = {}) {
    TQarvCompress archive;
    std::optional<MediumCheck> medium;
    if (check != nullptr) {
        medium.emplace(*check, program);
        medium->BindVolumes(archive, volume1.string());
    } else {
        archive.SetCompressedFile(volume1.string());
    }
    archive.ExtractDirectory = target.string();
    archive.TestOnly = testOnly;
    archive.DecodeThreads = threads;
    const std::int32_t count = archive.GetFileCount();
    for (std::int32_t i = 0; i < count; ++i) archive.FilesToProcess().push_back(archive.GetFileStats(i).FileName);
    archive.Extract();
}

const fs::path& ManyMembers(std::int64_t count) {
    static std::map<std::int64_t, fs::path> built;
    auto& path = built[count];
    if (path.empty()) {
        std::vector<std::pair<std::string, Bytes>> members;
        std::mt19937 rng(static_cast<unsigned>(count));
        for (std::int64_t i = 0; i < count; ++i) {
            std::string text = "member " + std::to_string(i) + " of a benchmark archive;";
            while (text.size() < 200) text += static_cast<char>('a' + rng() % 26);
            members.emplace_back("Member" + std::to_string(i) + ".txt", Bytes(text.begin(), text.end()));
        }
        path = Work().root / ("many" + std::to_string(count)) / "setup.1";
        fs::create_directories(path.parent_path());
        WriteArchive(path, members);
    }
    return path;
}

void BM_ExtractEveryMember(benchmark::State& state) {
    const fs::path& volume1 = ManyMembers(state.range(0));
    const fs::path target = volume1.parent_path() / "out";
    // Every run extracts into a fresh folder, as the loader does into its
    // private temporary folder; clearing it is not timed.
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
        ExtractEverything(volume1, target);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["us_per_member"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

constexpr std::size_t kLargeSize = 256u << 20;
constexpr std::size_t kTmpfsSize = 128u << 20;

struct LargeMember {
    Bytes data;
    Bytes packed;
    fs::path volume1;
};

// `size` bytes cut from the benchmark corpora in turn (text, binary-like,
// runs), as a one-member archive in `folder`.
LargeMember MakeLarge(std::size_t size, const fs::path& folder) {
    LargeMember m;
    m.data.reserve(size);
    for (std::size_t i = 0; m.data.size() < size; ++i) {
        const Bytes& part = Corpora()[i % Corpora().size()].data;
        m.data.insert(m.data.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(std::min(part.size(), size - m.data.size())));
    }
    m.packed = EncodeBuffer(m.data);
    m.volume1 = folder / "setup.1";
    fs::create_directories(folder);
    WriteArchive(m.volume1, {{"large.bin", m.data}});
    return m;
}

const LargeMember& Large() {
    static const LargeMember large = MakeLarge(kLargeSize, Work().root / "large");
    return large;
}

// The tmpfs case's folder, removed at exit; the system's temporary folder
// stands in where there is no /dev/shm.
struct TmpfsWorkspace {
    fs::path root;
    TmpfsWorkspace() {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::random_device rd;
        do root = base / ("qarv_bench_tmpfs_" + std::to_string(rd()));
        while (!fs::create_directory(root));
    }
    ~TmpfsWorkspace() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

const LargeMember& TmpfsMember() {
    static TmpfsWorkspace work;
    static const LargeMember member = MakeLarge(kTmpfsSize, work.root);
    return member;
}

void ExtractLarge(benchmark::State& state, const LargeMember& m) {
    const fs::path target = m.volume1.parent_path() / "out";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
        ExtractEverything(m.volume1, target);
    }
    if (fs::file_size(target / "large.bin") != m.data.size()) state.SkipWithError("extracted size differs");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.data.size()));
}

void DecodeInMemory(benchmark::State& state, const LargeMember& m) {
    Bytes out(m.data.size());
    TQarvStreamCompress decoder;
    std::size_t in = 0, produced = 0;
    decoder.OnReadBuffer = [&](TQarvStreamCompress&, TQSKBuffer& buf, std::int32_t& bib) {
        const std::size_t n = std::min(buf.size(), m.packed.size() - in);
        std::memcpy(buf.data(), m.packed.data() + in, n);
        in += n;
        bib = static_cast<std::int32_t>(n);
    };
    decoder.OnWriteBuffer = [&](TQarvStreamCompress&, TQSKBuffer& buf, std::int32_t bib) {
        std::memcpy(out.data() + produced, buf.data(), static_cast<std::size_t>(bib));
        produced += static_cast<std::size_t>(bib);
    };
    for (auto _ : state) {
        in = produced = 0;
        decoder.Decompress();
    }
    if (out != m.data) state.SkipWithError("decoded data differs");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.data.size()));
}

void BM_ExtractLargeToDisk(benchmark::State& state) { ExtractLarge(state, Large()); }
void BM_DecodeLargeInMemory(benchmark::State& state) { DecodeInMemory(state, Large()); }
// The pair to compare: bytes_per_second of the first over that of the second.
void BM_Extract128MiBOnTmpfs(benchmark::State& state) { ExtractLarge(state, TmpfsMember()); }
void BM_Decode128MiBInMemory(benchmark::State& state) { DecodeInMemory(state, TmpfsMember()); }

// A product's shape: 300 files from 10 KB to 4 MB, many small and a few
// large (10 KB * 400^(t^2.8) for t evenly from 0 to 1: 85.6 MB in all), in
// twelve folders. Shared libraries mix code with symbol text, so each file
// is cut from the binary-like and the text corpus in turns of 64 KiB.
struct Product {
    std::vector<std::pair<std::string, Bytes>> members;
    fs::path volume1;
};

const Product& TmpfsProduct() {
    static TmpfsWorkspace work;
    static const Product product = [] {
        constexpr int kFiles = 300;
        constexpr std::size_t kChunk = 64 * 1024;
        const std::size_t kinds = std::min<std::size_t>(Corpora().size(), 2);
        std::mt19937 rng(300);
        Product p;
        for (int i = 0; i < kFiles; ++i) {
            const double t = static_cast<double>(i) / (kFiles - 1);
            const auto size = static_cast<std::size_t>(10000 * std::pow(400.0, std::pow(t, 2.8)));
            Bytes data;
            data.reserve(size);
            for (std::size_t chunk = 0; data.size() < size; ++chunk) {
                const Bytes& part = Corpora()[(static_cast<std::size_t>(i) + chunk) % kinds].data;
                const std::size_t n = std::min({kChunk, size - data.size(), part.size()});
                const std::size_t from = rng() % (part.size() - n + 1);
                data.insert(data.end(), part.begin() + static_cast<std::ptrdiff_t>(from),
                            part.begin() + static_cast<std::ptrdiff_t>(from + n));
            }
            p.members.emplace_back("lib" + std::to_string(i % 12) + "\\lib" + std::to_string(i) + ".so", std::move(data));
        }
        // Sizes mixed through the archive, as names order a real product's files.
        std::shuffle(p.members.begin(), p.members.end(), rng);
        p.volume1 = work.root / "product" / "setup.1";
        fs::create_directories(p.volume1.parent_path());
        WriteArchive(p.volume1, p.members);
        return p;
    }();
    return product;
}

// The kernel's part of an extraction: the same files, each created and
// written in one call, flat in one folder as extraction puts them.
void WritePlain(const Product& p, const fs::path& folder) {
    fs::create_directories(folder);
    for (const auto& [name, data] : p.members) {
        const fs::path file = folder / name.substr(name.rfind('\\') + 1);
        std::FILE* f = std::fopen(file.string().c_str(), "wb");
        if (f == nullptr) std::abort();
        std::setvbuf(f, nullptr, _IONBF, 0);
        if (std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0) std::abort();
    }
}

template <typename F>
double Seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The time reported is the extraction's. Each iteration also times the
// decode-only pass and the plain write, so the three see the same machine;
// limit_ratio = (decode + write) / extract, 1 when extraction costs nothing
// beyond them.
template <typename Extract, typename Decode>
void ProductAgainstItsLimit(benchmark::State& state, Extract extract, Decode decode) {
    const Product& p = TmpfsProduct();
    const fs::path target = p.volume1.parent_path() / "out";
    const fs::path plain = p.volume1.parent_path() / "plain";
    double extracting = 0, decoding = 0, writing = 0;
    std::size_t bytes = 0;
    for (const auto& member : p.members) bytes += member.second.size();
    for (auto _ : state) {
        fs::remove_all(target);
        fs::remove_all(plain);
        const double once = Seconds([&] { extract(p.volume1, target); });
        decoding += Seconds([&] { decode(p.volume1); });
        writing += Seconds([&] { WritePlain(p, plain); });
        extracting += once;
        state.SetIterationTime(once);
    }
    for (const auto& [name, data] : p.members)
        if (fs::file_size(target / name.substr(name.rfind('\\') + 1)) != data.size()) state.SkipWithError("extracted size differs");
    const auto perRun = [&](double seconds) { return benchmark::Counter(seconds * 1e3 / static_cast<double>(state.iterations())); };
    state.counters["decode_ms"] = perRun(decoding);
    state.counters["write_ms"] = perRun(writing);
    state.counters["limit_ratio"] = (decoding + writing) / extracting;
    state.counters["members"] = static_cast<double>(p.members.size());
    // Archive over payload: real shared libraries come to about 0.55.
    state.counters["archive_ratio"] = static_cast<double>(fs::file_size(p.volume1)) / static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// In this process, whose heap the payload has grown: a large freed block
// stays with the allocator here, so per-member buffers cost no new pages.
void BM_ExtractProductOnTmpfs(benchmark::State& state) {
    ProductAgainstItsLimit(
        state, [](const fs::path& volume1, const fs::path& target) { ExtractEverything(volume1, target); },
        [](const fs::path& volume1) { ExtractEverything(volume1, {}, true); });
}

// `qarv extract` and `qarv test` as a user runs them: a fresh process, whose
// allocator returns large freed blocks to the system, so a buffer made per
// member arrives as new pages every time.
void BM_QarvExtractProductOnTmpfs(benchmark::State& state) {
    const auto run = [&](const std::string& arguments) {
        const std::string command = "\"" QARV_TOOL_PATH "\" " + arguments;
        if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
    };
    ProductAgainstItsLimit(
        state,
        [&](const fs::path& volume1, const fs::path& target) {
            run("extract -q -j 1 \"" + volume1.string() + "\" -d \"" + target.string() + "\"");
        },
        [&](const fs::path& volume1) { run("test -q -j 1 \"" + volume1.string() + "\""); });
}

// Members decoded side by side: the product extracted with state.range(0)
// threads (0: one per core, as the loader asks). Each iteration also runs
// the one-thread extraction, its decode-only pass and the plain write, so
// all meet the same machine. one_thread_ratio = threads' time / one
// thread's time (0.5 would be perfect on two cores); limit_ratio = (decode +
// write) / threads' time, the one-thread limit, above 1 once threads beat it.
void BM_ExtractProductThreadsOnTmpfs(benchmark::State& state) {
    const int threads = state.range(0) == 0 ? MachineDecodeThreads() : static_cast<int>(state.range(0));
    const Product& p = TmpfsProduct();
    const fs::path target = p.volume1.parent_path() / "out-threads";
    const fs::path alone = p.volume1.parent_path() / "out-one";
    const fs::path plain = p.volume1.parent_path() / "plain-threads";
    double several = 0, one = 0, decoding = 0, writing = 0;
    for (auto _ : state) {
        fs::remove_all(target);
        fs::remove_all(alone);
        fs::remove_all(plain);
        const double once = Seconds([&] { ExtractEverything(p.volume1, target, false, threads); });
        one += Seconds([&] { ExtractEverything(p.volume1, alone); });
        decoding += Seconds([&] { ExtractEverything(p.volume1, {}, true); });
        writing += Seconds([&] { WritePlain(p, plain); });
        several += once;
        state.SetIterationTime(once);
    }
    for (const auto& [name, data] : p.members)
        if (fs::file_size(target / name.substr(name.rfind('\\') + 1)) != data.size()) state.SkipWithError("extracted size differs");
    state.counters["threads"] = threads;
    state.counters["one_thread_ms"] = benchmark::Counter(one * 1e3 / static_cast<double>(state.iterations()));
    state.counters["one_thread_ratio"] = several / one;
    state.counters["limit_ratio"] = (decoding + writing) / several;
    std::size_t bytes = 0;
    for (const auto& member : p.members) bytes += member.second.size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// A medium whose loader records it, as `create --loader` makes one: the
// product in volumes of 20 MB, extracted with one thread per core, each
// block checked against its digest as it is read, against the same medium
// extracted unchecked in the same iteration; and the same medium under a
// record of whole parts (each volume hashed whole when first opened, its
// blocks hashed again as read), as loaders made before check it.
// bound_ratio = checked by blocks / unchecked (1.05 at most is the aim);
// whole_parts_ratio = checked whole / unchecked.
void BM_BoundMediumOnTmpfs(benchmark::State& state) {
    const Product& p = TmpfsProduct();
    const fs::path folder = p.volume1.parent_path() / "bound";
    const std::string program = (folder / "setup").string();
    static std::vector<std::string> volumes;
    static MediumManifest blocks, whole;
    if (volumes.empty()) {
        fs::create_directories(folder);
        QarvArchiveWriter writer;
        writer.SetVolumeSize(20 << 20);
        for (const auto& [name, data] : p.members) writer.AddMemory(name, data, 44362.43090277778);
        volumes = writer.Write((folder / "setup.1").string()).VolumePaths;
        Outcome<MeasuredMedium> measured = MeasureVolumes(volumes);
        if (!measured) {
            state.SkipWithError(measured.Reason().c_str());
            volumes.clear();
            return;
        }
        // A stand-in loader image, the lists behind it.
        Bytes loader(200000, 0x90);
        blocks = measured->Manifest;
        blocks.BlockListsOffset = loader.size();
        loader.insert(loader.end(), measured->BlockLists.begin(), measured->BlockLists.end());
        std::ofstream(program, std::ios::binary)
            .write(reinterpret_cast<const char*>(loader.data()), static_cast<std::streamsize>(loader.size()));
        whole = {MediumKind::Volumes, 0, {}};
        for (const std::string& volume : volumes) {
            std::ifstream in(volume, std::ios::binary);
            const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            whole.Parts.push_back({bytes.size(), Sha256Of(bytes)});
        }
    }
    const int threads = MachineDecodeThreads();
    const fs::path checked = folder / "out-checked", unchecked = folder / "out-unchecked", old = folder / "out-whole";
    double bound = 0, plain = 0, wholeParts = 0;
    for (auto _ : state) {
        fs::remove_all(checked);
        fs::remove_all(unchecked);
        fs::remove_all(old);
        plain += Seconds([&] { ExtractEverything(volumes.front(), unchecked, false, threads); });
        const double once =
            Seconds([&] { ExtractEverything(volumes.front(), checked, false, threads, &blocks, program); });
        wholeParts += Seconds([&] { ExtractEverything(volumes.front(), old, false, threads, &whole, program); });
        bound += once;
        state.SetIterationTime(once);
    }
    state.counters["volumes"] = static_cast<double>(volumes.size());
    state.counters["threads"] = threads;
    state.counters["unchecked_ms"] = benchmark::Counter(plain * 1e3 / static_cast<double>(state.iterations()));
    state.counters["bound_ratio"] = bound / plain;
    state.counters["whole_parts_ratio"] = wholeParts / plain;
    state.counters["sha256_extensions"] = Sha256UsesProcessorExtensions() ? 1 : 0;
}

// A single-file setup as `create --sfx` makes one, about 1 GB in many
// members (QARV_BENCH_SFX_MB sets the size), its archive also copied out as
// a plain volume beside a plain loader.
struct SingleFileSetup {
    fs::path program, volume1;
    std::size_t members = 0;
};

const SingleFileSetup& TmpfsSingleFileSetup() {
    static TmpfsWorkspace work;
    static const SingleFileSetup setup = [] {
        const char* mb = std::getenv("QARV_BENCH_SFX_MB");
        const std::size_t total = static_cast<std::size_t>(mb != nullptr ? std::atoll(mb) : 1024) << 20;
        const std::size_t kinds = std::min<std::size_t>(Corpora().size(), 2);
        std::mt19937 rng(35);
        SingleFileSetup s;
        s.program = work.root / "sfx" / "product.run";
        s.volume1 = work.root / "plain" / "setup.1";
        fs::create_directories(s.program.parent_path());
        fs::create_directories(s.volume1.parent_path());
        QarvArchiveWriter writer;
        writer.SetProgramImage(test::MinimalElf());
        // Members of 1 to 52 KB (26 KB on average, 40,000 in 1 GiB), cut from
        // the corpora.
        for (std::size_t done = 0; done < total; ++s.members) {
            const std::size_t size = std::min<std::size_t>(1024 + rng() % (51 * 1024), total - done);
            const Bytes& part = Corpora()[s.members % kinds].data;
            const std::size_t n = std::min(size, part.size());
            const std::size_t from = rng() % (part.size() - n + 1);
            writer.AddMemory("data\\f" + std::to_string(s.members) + ".bin",
                             Bytes(part.begin() + static_cast<std::ptrdiff_t>(from),
                                   part.begin() + static_cast<std::ptrdiff_t>(from + n)),
                             44362.43090277778);
            done += n;
        }
        (void)writer.Write(s.program.string());
        // The same archive as the plain volume it is inside the program.
        platform::FileSource file(s.program.string());
        const Outcome<std::optional<MediumManifest>> record = ReadProgramManifest(file);
        if (!record || !*record) std::abort();
        std::ifstream in(s.program, std::ios::binary);
        in.seekg(static_cast<std::streamoff>((*record)->ArchiveOffset));
        Bytes archive((*record)->Parts[0].Size);
        in.read(reinterpret_cast<char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
        std::ofstream(s.volume1, std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
        return s;
    }();
    return setup;
}

// What the loader does with a single-file setup, one thread per core: the
// archive bound through its record's check (each block checked as read),
// against the same archive as a plain volume extracted in the same
// iteration. single_file_ratio = single-file / plain (1.05 at most is the aim).
void BM_SingleFileSetupOnTmpfs(benchmark::State& state) {
    const SingleFileSetup& s = TmpfsSingleFileSetup();
    platform::FileSource file(s.program.string());
    const Outcome<std::optional<MediumManifest>> record = ReadProgramManifest(file);
    if (!record || !*record) {
        state.SkipWithError("the program records no archive");
        return;
    }
    const int threads = MachineDecodeThreads();
    const fs::path bound = s.program.parent_path() / "out", plain = s.volume1.parent_path() / "out";
    const auto extract = [&](const fs::path& target, bool checked) {
        MediumCheck check(**record, s.program.string());
        TQarvCompress archive;
        if (checked)
            check.BindCarriedArchive(archive);
        else
            archive.SetCompressedFile(s.volume1.string());
        archive.ExtractDirectory = target.string();
        archive.DecodeThreads = threads;
        const std::int32_t count = archive.GetFileCount();
        for (std::int32_t i = 0; i < count; ++i) archive.FilesToProcess().push_back(archive.GetFileStats(i).FileName);
        archive.Extract();
    };
    double single = 0, alone = 0;
    for (auto _ : state) {
        fs::remove_all(bound);
        fs::remove_all(plain);
        alone += Seconds([&] { extract(plain, false); });
        const double once = Seconds([&] { extract(bound, true); });
        single += once;
        state.SetIterationTime(once);
    }
    fs::remove_all(bound);
    fs::remove_all(plain);
    state.counters["members"] = static_cast<double>(s.members);
    state.counters["archive_mb"] = static_cast<double>((*record)->Parts[0].Size) / 1e6;
    state.counters["threads"] = threads;
    state.counters["plain_ms"] = benchmark::Counter(alone * 1e3 / static_cast<double>(state.iterations()));
    state.counters["single_file_ratio"] = single / alone;
}

// Wall-clock time: extraction waits for the file system, and that wait is part of its cost.
BENCHMARK(BM_ExtractEveryMember)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ExtractLargeToDisk)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_DecodeLargeInMemory)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_Extract128MiBOnTmpfs)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_Decode128MiBInMemory)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_ExtractProductOnTmpfs)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseManualTime();
BENCHMARK(BM_ExtractProductThreadsOnTmpfs)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseManualTime();
BENCHMARK(BM_BoundMediumOnTmpfs)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseManualTime();
BENCHMARK(BM_SingleFileSetupOnTmpfs)->Unit(benchmark::kMillisecond)->MinTime(10.0)->UseManualTime();
BENCHMARK(BM_QarvExtractProductOnTmpfs)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseManualTime();

}  // namespace
}  // namespace qarv::bench

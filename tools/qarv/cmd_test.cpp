// qarv test: decodes every member as an extraction would, writing nothing,
// and checks its size and, when it carries one, its integrity tag.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/format/EQK.hpp"
#include "archive/component/archive_open.hpp"
#include "archive/component/cmp_TQarvCompress.hpp"
#include "archive/component/medium_check.hpp"
#include "bound_loader.hpp"
#include "opened_archive.hpp"
#include "archive_text.hpp"
#include "commands.hpp"
#include "output.hpp"
#include "progress.hpp"

namespace qarv::tool {
namespace {

struct TestOptions {
    std::string Archive;
    std::string Loader;  // --loader: the loader whose record the volumes are held to
    bool Quiet = false;
    int Threads = MachineDecodeThreads();
    int CodePage = kCodePageAsRecorded;
};

struct Outcome {
    int Passed = 0;
    int Failed = 0;
    int Unreachable = 0;
};

// The volumes against the record of the loader they were made with, the
// one named or those found beside volume 1: every file that does not belong
// is named, and then nothing is decoded. Otherwise `compress` is bound to
// the first loader's check, so that each block is checked as it is decoded.
std::unique_ptr<MediumCheck> CheckMedium(const TestOptions& options, TQarvCompress& compress,
                                         const std::string& volume1) {
    std::vector<BoundLoader> loaders;
    if (!options.Loader.empty())
        loaders.push_back(ReadBoundLoader(options.Loader));
    else if (IsVolumeOne(volume1))
        loaders = FindBoundLoaders(volume1, RefusingLoader::Fails);
    bool mismatched = false;
    for (const BoundLoader& loader : loaders) {
        const std::vector<std::string> problems = MediumCheck(loader.Manifest, loader.Path).CheckAllVolumes(volume1);
        for (const std::string& problem : problems)
            Print(stderr, "qarv: {} (as {} records the medium)\n", Shown(problem), Shown(loader.Path));
        if (problems.empty() && !options.Quiet)
            Print("Medium: {} as {} records them\n", CountOf(static_cast<std::int64_t>(loader.Manifest.Parts.size()),
                                                              "volume", "volumes"), loader.Path);
        mismatched = mismatched || !problems.empty();
    }
    if (mismatched) throw FailuresReported();
    return loaders.empty() ? nullptr : BindToLoader(compress, loaders.front());
}

void RunTest(const TestOptions& options) {
    TQarvCompress compress;
    OpenNamedArchive(compress, options.Archive);
    const std::unique_ptr<MediumCheck> check =
        compress.ArchiveOffset == 0 ? CheckMedium(options, compress, compress.CompressedFile()) : nullptr;
    const ArchiveNames names = NamesOf(compress, options.CodePage);
    const std::int32_t count = compress.GetFileCount();
    // Most files that are no archive read as one without members: that is no pass.
    if (count == 0) throw ToolError(fmt::format("{}: the archive holds no members", compress.CompressedFile()));
    std::vector<TlzhFileStats> members;
    std::int64_t totalCompressed = 0;
    int tagged = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        members.push_back(compress.GetFileStats(i));
        totalCompressed += members.back().CompressedSize;
        tagged += members.back().Header.HasIntegrityTag() ? 1 : 0;
    }

    compress.TestOnly = true;
    compress.CheckIntegrity = true;
    ProgressBar bar(!options.Quiet);
    std::int64_t doneBefore = 0;
    std::string label;
    compress.OnStatus = [&](TQarvCompress&, const TlzhFileStats& s) {
        bar.Update(doneBefore + s.FileBytesDone, totalCompressed, label);
    };

    // A failure ends only its own member, so every damaged member is named,
    // not just the first. A member that an extraction by its name never
    // reaches (an earlier one has the same name) is warned of, not tested.
    Outcome outcome;
    std::vector<std::string> list;
    std::vector<std::int32_t> tested;  // directory index of each entry of `list`
    for (std::int32_t i = 0; i < count; ++i) {
        const TlzhFileStats& member = members[static_cast<std::size_t>(i)];
        const std::int32_t found = compress.Headers().IndexOfFile(member.FileName);
        if (found >= 0 && found != i) {
            ++outcome.Unreachable;
            bar.PrintError(fmt::format("qarv: warning: {}: an earlier member has the same name; this one "
                                       "is never extracted\n", names.ToShown(member.FileName)));
            continue;
        }
        list.push_back(member.FileName);
        tested.push_back(i);
    }
    std::size_t turn = 0;  // members of `list` taken up so far
    bool inTurn = false;   // the events of the member in turn have begun
    const auto takeUp = [&] {
        if (turn > 0) doneBefore += members[static_cast<std::size_t>(tested[turn - 1])].CompressedSize;
        const std::int32_t index = tested[turn++];
        inTurn = true;
        label = fmt::format("{}/{} {}", index + 1, count, names.ToShown(list[turn - 1]));
        bar.Update(doneBefore, totalCompressed, label);
    };
    compress.OnBeforeExtracting = [&](TQarvCompress&, const TlzhFileStats&) { takeUp(); };
    compress.OnAfterExtracting = [&](TQarvCompress&, const TlzhFileStats& s) {
        inTurn = false;
        ++outcome.Passed;
        if (!options.Quiet) bar.Print(fmt::format("  OK      {}\n", names.ToShown(s.FileName)));
    };
    compress.OnMemberFailed = [&](TQarvCompress&, const std::string& member, const std::exception& error) {
        if (!inTurn) takeUp();
        inTurn = false;
        ++outcome.Failed;
        const std::string shown = names.ToShown(member);
        if (!options.Quiet) bar.Print(fmt::format("  FAILED  {}\n", shown));
        bar.PrintError(fmt::format("qarv: {}: {}\n", shown, names.ToShownMessage(error.what())));
    };
    compress.DecodeThreads = options.Threads;
    compress.SetFilesToProcess(list);
    compress.Extract();
    bar.Clear();

    if (!options.Quiet) {
        std::string summary = fmt::format("Tested {} ({} with integrity tags): ",
                                          CountOf(count, "member", "members"), tagged);
        if (outcome.Failed == 0) summary += "all OK";
        else summary += fmt::format("{} OK, {} failed", outcome.Passed, outcome.Failed);
        if (outcome.Unreachable > 0) summary += fmt::format(", {} never extracted", outcome.Unreachable);
        Print("{}\n", summary);
    }
    if (outcome.Failed > 0) throw FailuresReported();
}

}  // namespace

void RegisterTestCommand(CLI::App& app) {
    auto options = std::make_shared<TestOptions>();
    auto* cmd = app.add_subcommand("test", "Check that every member of an archive extracts intact, writing nothing");
    cmd->add_option("ARCHIVE", options->Archive, "the archive (any volume's name)")->required();
    cmd->add_flag("-q,--quiet", options->Quiet, "print only the failures (no member lines, no summary, no progress bar)");
    cmd->add_option("-j,--threads", options->Threads,
                    fmt::format("members decoded side by side (default: one per core, at most 8; here {})",
                                MachineDecodeThreads()))
        ->check(CLI::Range(1, 64))
        ->type_name("N");
    cmd->add_option("--loader", options->Loader,
                    "hold the volumes to this loader's record of them (default: the loaders beside volume 1 "
                    "that record one)")
        ->type_name("FILE");
    AddCodePageOption(*cmd, options->CodePage);
    cmd->footer(
        "A medium made with create --loader is first held to its loader's record: each volume missing, of\n"
        "another size or content, or beyond the recorded count is named, and nothing is decoded.\n"
        "Each member is decoded from its volumes as an extraction would decode it. A member fails when its\n"
        "data cannot be read, it decodes to another size than its record states, its bytes differ from\n"
        "its integrity tag (list shows CRC for tagged members), or its stored date has no form a file can\n"
        "be given (before 1980 or after 2099): what would make extract and the loader fail. Each failing\n"
        "member is named on standard error; the exit status is 1 when any failed.");
    cmd->callback([options] { RunTest(*options); });
}

}  // namespace qarv::tool

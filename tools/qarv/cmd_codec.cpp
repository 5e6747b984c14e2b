// qarv encode / qarv decode: raw predictive streams, '-' standing for stdin/stdout.
#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "codec/QarvEncoder.hpp"
#include "commands.hpp"
#include "platform/TFileStream.hpp"
#include "platform/files.hpp"
#include "platform/stdio_mode.hpp"
#include "platform/work_file.hpp"

namespace qarv::tool {

std::unique_ptr<platform::TFileStream> OpenInput(const std::string& path) {
    try {
        return std::make_unique<platform::TFileStream>(path, platform::FileMode::OpenReadShared);
    } catch (const platform::EFOpenError& e) {
        throw ToolError(fmt::format("cannot open {}: {}", path, e.Reason));
    }
}

namespace {

constexpr const char* kStandardStream = "-";

// The output is written under a temporary name beside it and only then takes
// its place, so a failed run leaves an earlier file as it was and nothing
// partial. What is at the name must be a file: a device or a link would be
// replaced, not written to.
std::unique_ptr<platform::WorkFile> CreateOutput(const std::string& path) {
    if (const Outcome<> replaceable = platform::IsReplaceableTarget(path); !replaceable)
        throw ToolError(fmt::format("cannot open {}: {}", path, replaceable.Reason()));
    Outcome<std::unique_ptr<platform::WorkFile>> created = platform::WorkFile::Create(path);
    if (!created) throw ToolError(fmt::format("cannot open {}: {}", path, created.Reason()));
    return std::move(*created);
}

// Runs one codec over IN -> OUT. The input is opened first, so that a
// missing input creates nothing.
template <typename Codec>
void Transcode(const std::string& inPath, const std::string& outPath, Codec codec) {
    const bool standardIn = inPath == kStandardStream, standardOut = outPath == kStandardStream;
    if (standardIn || standardOut) platform::SetBinaryStdio();
    // Refused before anything is created: the input would be replaced by
    // what was made from it, and lost.
    if (!standardIn && !standardOut && platform::SameFile(inPath, outPath))
        throw ToolError(fmt::format("{}: the output is the input file itself; name another output", outPath));
    const std::unique_ptr<platform::TFileStream> in = standardIn ? nullptr : OpenInput(inPath);
    const std::unique_ptr<platform::WorkFile> output = standardOut ? nullptr : CreateOutput(outPath);
    // Closed before the temporary file is committed or removed.
    const std::unique_ptr<platform::TFileStream> out = output ? output->TakeStream() : nullptr;
    const auto failedWrite = [&](const std::string& reason) {
        return ToolError(fmt::format("cannot write {}: {}", outPath, reason));
    };
    try {
        codec(
            [&](std::uint8_t* data, std::size_t size) {
                if (in) return in->Read(data, size);
                const std::size_t n = std::fread(data, 1, size, stdin);
                if (n == 0 && std::ferror(stdin)) throw ToolError(fmt::format("cannot read {}", inPath));
                return n;
            },
            [&](const std::uint8_t* data, std::size_t size) {
                if (out) {
                    out->Write(data, size);
                } else if (std::fwrite(data, 1, size, stdout) != size) {
                    throw failedWrite(std::strerror(errno));
                }
            });
        if (out) {
            out->Close();
        } else if (std::fflush(stdout) != 0) {
            throw failedWrite(std::strerror(errno));
        }
    } catch (const platform::EFReadError& e) {
        throw ToolError(fmt::format("cannot read {}: {}", inPath, e.Reason));
    } catch (const platform::EFWriteError& e) {
        throw failedWrite(e.Reason);
    }
    if (!output) return;
    if (const Outcome<> moved = output->Commit(); !moved)
        throw ToolError(fmt::format("cannot replace {}: {}", outPath, moved.Reason()));
}

void AddCodecCommand(CLI::App& app, const char* name, const char* description, bool encode) {
    auto* cmd = app.add_subcommand(name, description);
    auto in = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    cmd->add_option("IN", *in, "input file, or - for standard input")->required();
    cmd->add_option("OUT", *out, "output file, or - for standard output")->required();
    cmd->callback([in, out, encode] {
        if (encode)
            Transcode(*in, *out, [](const ReadFn& r, const WriteFn& w) { EncodeStream(r, w); });
        else
            Transcode(*in, *out, [](const ReadFn& r, const WriteFn& w) { DecodeStream(r, w); });
    });
}

}  // namespace

void RegisterCodecCommands(CLI::App& app) {
    AddCodecCommand(app, "encode", "Compress IN into a raw predictive stream OUT", true);
    AddCodecCommand(app, "decode", "Decompress the raw predictive stream IN into OUT", false);
}

}  // namespace qarv::tool

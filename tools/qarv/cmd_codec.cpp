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
#include "platform/stdio_mode.hpp"

namespace qarv::tool {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const noexcept {
        if (f != stdin && f != stdout) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenFile(const std::string& path, const char* mode) {
    if (path == "-") return FilePtr(mode[0] == 'w' ? stdout : stdin);
    FilePtr f(std::fopen(path.c_str(), mode));
    if (!f) throw ToolError(fmt::format("cannot open {}: {}", path, std::strerror(errno)));
    return f;
}

// Runs one codec over IN -> OUT. The input is opened first so that a missing
// input never truncates an existing output; a failure removes the partial output.
template <typename Codec>
void Transcode(const std::string& inPath, const std::string& outPath, Codec codec) {
    if (inPath == "-" || outPath == "-") platform::SetBinaryStdio();
    FilePtr in = OpenFile(inPath, "rb");
    FilePtr out = OpenFile(outPath, "wb");
    try {
        codec(
            [&](std::uint8_t* data, std::size_t size) {
                const std::size_t n = std::fread(data, 1, size, in.get());
                if (n == 0 && std::ferror(in.get())) throw ToolError(fmt::format("cannot read {}", inPath));
                return n;
            },
            [&](const std::uint8_t* data, std::size_t size) {
                if (std::fwrite(data, 1, size, out.get()) != size)
                    throw ToolError(fmt::format("cannot write {}: {}", outPath, std::strerror(errno)));
            });
        if (std::fflush(out.get()) != 0) throw ToolError(fmt::format("cannot write {}: {}", outPath, std::strerror(errno)));
    } catch (...) {
        if (outPath != "-") {
            out.reset();
            std::remove(outPath.c_str());
        }
        throw;
    }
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

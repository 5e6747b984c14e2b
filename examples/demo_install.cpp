// demo-install: a stand-in for the installation program of a medium. The
// loader unpacks it into a fresh temporary folder and starts it with the
// medium's directory as argument; it reports what it was given and what was
// unpacked beside it, on standard output and in <medium>/demo-install.log.
// Texts are UTF-8; on Windows the command line is read in UTF-16, so that a
// folder outside the ANSI code page arrives as it is.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// The arguments as UTF-8: on Windows from the UTF-16 command line, not from
// the ANSI argv, which turns every character outside the code page into '?'.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    std::vector<std::string> result;
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) result.push_back(Utf8(fs::path(wide[i])));
        LocalFree(wide);
    }
    return result;
#else
    return std::vector<std::string>(argv, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = Arguments(argc, argv);
    // Windows hands the argument over unquoted: a directory with blanks in
    // its name arrives in pieces, which belong together.
    std::string sourceDir;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (i > 1) sourceDir += ' ';
        sourceDir += args[i];
    }

    std::error_code error;
    const fs::path self = fs::absolute(args.empty() ? fs::path("demo-install") : PathOf(args[0]), error);
    std::ostringstream report;
    report << "demo installer\n";
    report << "arguments: " << (args.empty() ? 0 : args.size() - 1) << "\n";
    report << "source directory: " << sourceDir << "\n";
    report << "working directory: " << Utf8(fs::current_path(error)) << "\n";
    report << "program: " << Utf8(self) << "\n";
    report << "beside it:\n";
    std::vector<std::string> lines;
    for (const fs::directory_entry& entry : fs::directory_iterator(self.parent_path(), error)) {
        const auto size = entry.is_regular_file(error) ? entry.file_size(error) : 0;
        lines.push_back("  " + Utf8(entry.path().filename()) + " (" + std::to_string(size) + " bytes)");
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) report << line << "\n";

    std::cout << report.str() << std::flush;
    const fs::path logDir = sourceDir.empty() ? fs::current_path(error) : PathOf(sourceDir);
    std::ofstream log(logDir / "demo-install.log", std::ios::binary | std::ios::trunc);
    log << report.str();
    return log ? 0 : 1;
}

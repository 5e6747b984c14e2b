// demo-install: a stand-in for the installation program of a medium. The
// loader unpacks it into a fresh temporary folder and starts it with the
// medium's directory as argument; it reports what it was given and what was
// unpacked beside it, on standard output and in <medium>/demo-install.log.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    // Windows hands the argument over unquoted: a directory with blanks in
    // its name arrives in pieces, which belong together.
    std::string sourceDir;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) sourceDir += ' ';
        sourceDir += argv[i];
    }

    std::error_code error;
    const fs::path self = fs::absolute(fs::path(argc > 0 ? argv[0] : "demo-install"), error);
    std::ostringstream report;
    report << "demo installer\n";
    report << "arguments: " << (argc - 1) << "\n";
    report << "source directory: " << sourceDir << "\n";
    report << "working directory: " << fs::current_path(error).string() << "\n";
    report << "program: " << self.string() << "\n";
    report << "beside it:\n";
    std::vector<std::string> lines;
    for (const fs::directory_entry& entry : fs::directory_iterator(self.parent_path(), error)) {
        const auto size = entry.is_regular_file(error) ? entry.file_size(error) : 0;
        lines.push_back("  " + entry.path().filename().string() + " (" + std::to_string(size) + " bytes)");
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) report << line << "\n";

    std::cout << report.str() << std::flush;
    const fs::path logDir = sourceDir.empty() ? fs::current_path(error) : fs::path(sourceDir);
    std::ofstream log(logDir / "demo-install.log", std::ios::binary | std::ios::trunc);
    log << report.str();
    return log ? 0 : 1;
}

// The installer of the Windows hosting tests: writes what it was given to
// host-installer.log in the medium's folder (its first argument), one
// argument a line, and ends with the exit code restart-needing installers use.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string log = std::string(argv[1]) + "\\host-installer.log";
    std::FILE* out = std::fopen(log.c_str(), "w");
    if (out == nullptr) return 2;
    std::fprintf(out, "count %d\n", argc - 1);
    for (int i = 1; i < argc; ++i) std::fprintf(out, "[%s]\n", argv[i]);
    std::fclose(out);
    return 3010;
}

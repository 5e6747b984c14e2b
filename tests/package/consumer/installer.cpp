// The installer of the consumer's setup: shows what the setup unpacked
// beside it, so that the test sees the payload of the build that made it.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int, char** argv) {
    const std::filesystem::path here = std::filesystem::path(argv[0]).parent_path();
    for (const char* name : {"notes.txt", "data.txt"}) {
        std::ifstream in(here / name);
        std::cout << name << ": " << std::string(std::istreambuf_iterator<char>(in), {});
    }
    return 0;
}

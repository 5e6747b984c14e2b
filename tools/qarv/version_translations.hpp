#pragma once
// A file's version information by translation: a string table is kept per
// language and code page, and real files seldom carry the one the version
// component asks for by default (US English, 1252). Like Explorer's Details
// page, the tool reads the translations the file itself lists.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "version/TVersionInfo.hpp"

namespace qarv::tool {

struct Translation {
    std::uint16_t Language = 0;
    std::uint16_t CodePage = 0;

    // "040904B0": how the string table is named in the file.
    [[nodiscard]] std::string Key() const;
    // The key with the names the version component gives both parts, when it has them.
    [[nodiscard]] std::string Described() const;
    friend bool operator==(const Translation&, const Translation&) = default;
};

class FileVersionBlock {
public:
    // Nothing when the file has no (readable) version information.
    [[nodiscard]] static std::optional<FileVersionBlock> Read(const std::string& fileName);

    // The translations the file lists, in its order; when it lists none, the
    // usual ones that have a string table.
    [[nodiscard]] std::vector<Translation> Translations();
    // The fixed information and the string table of `translation`.
    [[nodiscard]] TVersionInfo InfoFor(const Translation& translation);

private:
    explicit FileVersionBlock(std::vector<std::uint8_t> block) : FBlock(std::move(block)) {}
    [[nodiscard]] std::optional<std::string> Text(const std::string& subBlock);

    std::vector<std::uint8_t> FBlock;
};

}  // namespace qarv::tool

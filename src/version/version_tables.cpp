#include "version/version_tables.hpp"

#include "util/Exception.hpp"

namespace qarv {

namespace {

template <typename Enum, std::size_t N>
std::uint16_t Lookup(const std::array<std::uint16_t, N>& ids, Enum value) {
    const auto ordinal = static_cast<std::size_t>(value);
    if (ordinal >= ids.size()) throw Exception("");
    return ids[ordinal];
}

}  // namespace

std::uint16_t LanguageToId(TLanguage language) { return Lookup(kLanguageIds, language); }
std::uint16_t CharacterSetToCodePage(TCharacterSet characterSet) { return Lookup(kCodePages, characterSet); }

}  // namespace qarv

#pragma once
// Text helpers shared by the directory, the component and the tools.
#include <cstdint>
#include <string>
#include <string_view>

namespace qarv {

// The N-th piece of S between occurrences of Separator, counting from 1.
// N <= 1 gives the first piece; fewer than N pieces give an empty result.
std::string GetToken(std::string_view S, int N, char Separator);

// File and archive names compare equal when they have the same length and
// match after folding a-z onto A-Z; no other characters are folded.
[[nodiscard]] bool SameName(std::string_view a, std::string_view b) noexcept;

// Upper-cases a-z only: the key under which SameName considers names equal.
std::string FoldName(std::string_view s);

// A hash (FNV-1a) of FoldName(s), made without a copy: SameName-equal names
// hash alike.
[[nodiscard]] std::uint64_t FoldedNameHash(std::string_view s) noexcept;

// Removes every leading and trailing character of code 0 to 32.
std::string_view Trim(std::string_view s) noexcept;

// True when nothing but characters of code 0 to 32 is left after trimming.
[[nodiscard]] inline bool IsBlank(std::string_view s) noexcept { return Trim(s).empty(); }

// A name as shown on a terminal: control characters (codes 0 to 31 and 127)
// as \xNN, so that a hostile name cannot move the cursor or ring the bell.
[[nodiscard]] std::string Shown(std::string_view text);

}  // namespace qarv

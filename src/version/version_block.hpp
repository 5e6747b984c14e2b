#pragma once
// The version-information block that our version library hands out, and the
// queries on it, with the results version.dll gives: the fixed information
// under "\", texts under "\StringFileInfo\<language><code page>\<key>", any
// other node by its path. Standard C++ only.
//
// Layout of a block made from a resource of R bytes (R being the root node's
// length, cut to the resource's size):
//   [0, R)                  the resource as stored: UTF-16 keys and texts;
//   [A, A + R * 3 / 2 + 4)  with A = R rounded up to 4, plus 4: UTF-8 copies
//                           of texts, written as they are queried.
// A UTF-16 unit never needs more than 3 bytes of UTF-8, so the copy of a text
// stored at offset o fits at A + o * 3 / 2 without reaching the copy of the
// next text, and every copy ends in a zero byte inside the block.
#include <cstdint>
#include <span>
#include <string_view>

namespace qarv {

// Bytes needed for the block made from `resource`; 0 when it cannot hold a
// version node.
[[nodiscard]] std::uint32_t VersionBlockSize(std::span<const std::uint8_t> resource) noexcept;

// Makes the block in `block`; false when it is smaller than VersionBlockSize.
[[nodiscard]] bool BuildVersionBlock(std::span<const std::uint8_t> resource, std::span<std::uint8_t> block) noexcept;

// Finds the node at `subBlock` (components separated by '\', empty ones
// skipped, keys matched with a-z and A-Z alike; "\" or "" is the root) in a
// block made by BuildVersionBlock. A text node's value is handed out as UTF-8
// ending in a zero byte, `length` counting that byte; any other value as
// stored, `length` being its size in bytes. Every node on the path must lie
// inside its parent; false when the path leads nowhere.
[[nodiscard]] bool QueryVersionBlock(std::uint8_t* block, std::string_view subBlock, const std::uint8_t*& value,
                                     std::uint32_t& length) noexcept;

}  // namespace qarv

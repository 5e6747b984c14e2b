#include "version/version_block.hpp"

#include <algorithm>
#include <optional>

#include "util/little_endian.hpp"

namespace qarv {
namespace {


// A node: length, value length (in UTF-16 units for texts, bytes otherwise),
// type (1 text, 0 binary), the key in UTF-16 ending in a zero unit, then the
// value and the children, each starting on a 4-byte boundary.
constexpr std::uint32_t kNodeHeaderSize = 6;
constexpr std::uint16_t kTextType = 1;

[[nodiscard]] constexpr std::uint32_t Align4(std::uint32_t n) noexcept { return (n + 3u) & ~3u; }

[[nodiscard]] std::uint32_t RootLength(std::span<const std::uint8_t> resource) noexcept {
    if (resource.size() < kNodeHeaderSize) return 0;
    const std::uint32_t length = std::min<std::uint32_t>(Le16(resource.data()), static_cast<std::uint32_t>(
                                                             std::min<std::size_t>(resource.size(), 0xFFFF)));
    return length < kNodeHeaderSize ? 0 : length;
}

[[nodiscard]] constexpr std::uint32_t TextArea(std::uint32_t rootLength) noexcept { return Align4(rootLength) + 4; }

struct Node {
    std::uint32_t Start;
    std::uint32_t End;
    std::uint32_t KeyUnits;  // without the terminating zero
    bool KeyTerminated;
    bool Text;
    std::uint32_t ValueStart;
    std::uint32_t ValueBytes;  // as declared; not yet cut to the node
    std::uint32_t ChildrenStart;
};

// The node at `start`, which must lie inside [start, limit).
std::optional<Node> ParseNode(const std::uint8_t* block, std::uint32_t start, std::uint32_t limit) noexcept {
    if (start > limit || limit - start < kNodeHeaderSize) return std::nullopt;
    const std::uint32_t length = Le16(block + start);
    if (length < kNodeHeaderSize || length > limit - start) return std::nullopt;
    Node node{};
    node.Start = start;
    node.End = start + length;
    const std::uint32_t valueLength = Le16(block + start + 2);
    node.Text = Le16(block + start + 4) == kTextType;
    std::uint32_t pos = start + kNodeHeaderSize;
    while (pos + 2 <= node.End && Le16(block + pos) != 0) pos += 2;
    node.KeyUnits = (pos - start - kNodeHeaderSize) / 2;
    node.KeyTerminated = pos + 2 <= node.End;
    node.ValueStart = node.KeyTerminated ? std::min(Align4(pos + 2), node.End) : node.End;
    node.ValueBytes = node.Text ? valueLength * 2u : valueLength;
    node.ChildrenStart = Align4(node.ValueStart + node.ValueBytes);
    return node;
}

[[nodiscard]] constexpr std::uint32_t FoldUnit(std::uint32_t u) noexcept {
    return (u >= 'a' && u <= 'z') ? u - ('a' - 'A') : u;
}

// Decodes one UTF-8 sequence of `s` from `i`; malformed bytes give U+FFFD.
std::uint32_t NextCodePoint(std::string_view s, std::size_t& i) noexcept {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t lead = byte(i++);
    if (lead < 0x80) return lead;
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) extra = 1, cp = lead & 0x1Fu;
    else if ((lead & 0xF0) == 0xE0) extra = 2, cp = lead & 0x0Fu;
    else if ((lead & 0xF8) == 0xF0) extra = 3, cp = lead & 0x07u;
    else return 0xFFFD;
    for (std::size_t k = 0; k < extra; ++k) {
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3Fu);
    }
    return cp;
}

// Whether the node's key equals `name` (UTF-8) with ASCII letters folded, as
// version.dll matches keys.
bool KeyMatches(const std::uint8_t* block, const Node& node, std::string_view name) noexcept {
    if (!node.KeyTerminated) return false;
    const std::uint8_t* key = block + node.Start + kNodeHeaderSize;
    std::uint32_t unit = 0;
    for (std::size_t i = 0; i < name.size();) {
        std::uint32_t cp = NextCodePoint(name, i);
        std::uint32_t units[2] = {cp, 0};
        std::uint32_t count = 1;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            units[0] = 0xD800 + (cp >> 10), units[1] = 0xDC00 + (cp & 0x3FF), count = 2;
        }
        for (std::uint32_t k = 0; k < count; ++k, ++unit)
            if (unit >= node.KeyUnits || FoldUnit(Le16(key + 2 * unit)) != FoldUnit(units[k])) return false;
    }
    return unit == node.KeyUnits;
}

// The child of `parent` named `name`. Each step moves on by at least 8 bytes,
// so the search ends within the parent.
std::optional<Node> FindChild(const std::uint8_t* block, const Node& parent, std::string_view name) noexcept {
    std::uint32_t pos = parent.ChildrenStart;
    while (pos < parent.End) {
        const std::optional<Node> child = ParseNode(block, pos, parent.End);
        if (!child) return std::nullopt;
        if (KeyMatches(block, *child, name)) return child;
        pos = Align4(child->End);
    }
    return std::nullopt;
}

void PutUtf8(std::uint32_t cp, std::uint8_t*& out) noexcept {
    if (cp < 0x80) {
        *out++ = static_cast<std::uint8_t>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<std::uint8_t>(0xC0 | (cp >> 6));
        *out++ = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<std::uint8_t>(0xE0 | (cp >> 12));
        *out++ = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<std::uint8_t>(0xF0 | (cp >> 18));
        *out++ = static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    }
}

// Writes `units` UTF-16 units from `in` as UTF-8 up to the first zero unit,
// then a zero byte; returns the bytes written, the zero included. Unpaired
// surrogates become U+FFFD, which keeps within 3 bytes per unit.
std::uint32_t Utf16ToUtf8(const std::uint8_t* in, std::uint32_t units, std::uint8_t* out) noexcept {
    std::uint8_t* const begin = out;
    for (std::uint32_t i = 0; i < units; ++i) {
        std::uint32_t u = Le16(in + 2 * i);
        if (u == 0) break;
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const std::uint32_t low = Le16(in + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                PutUtf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), out);
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;
        PutUtf8(u, out);
    }
    *out++ = 0;
    return static_cast<std::uint32_t>(out - begin);
}

}  // namespace

std::uint32_t VersionBlockSize(std::span<const std::uint8_t> resource) noexcept {
    const std::uint32_t rootLength = RootLength(resource);
    return rootLength == 0 ? 0 : TextArea(rootLength) + rootLength * 3 / 2 + 4;
}

bool BuildVersionBlock(std::span<const std::uint8_t> resource, std::span<std::uint8_t> block) noexcept {
    const std::uint32_t size = VersionBlockSize(resource);
    if (size == 0 || block.size() < size) return false;
    const std::uint32_t rootLength = RootLength(resource);
    std::fill(block.begin(), block.end(), std::uint8_t{0});
    std::copy_n(resource.begin(), rootLength, block.begin());
    // A root longer than the resource is cut to it, so every walk stays inside.
    PutLe16(block.data(), static_cast<std::uint16_t>(rootLength));
    return true;
}

bool QueryVersionBlock(std::uint8_t* block, std::string_view subBlock, const std::uint8_t*& value,
                       std::uint32_t& length) noexcept {
    length = 0;
    const std::uint32_t rootLength = Le16(block);
    std::optional<Node> node = ParseNode(block, 0, rootLength);
    // Every component of the path takes at least one character, so the walk
    // ends after as many steps as the path is long.
    for (std::size_t pos = 0; node && pos < subBlock.size();) {
        const std::size_t slash = std::min(subBlock.find('\\', pos), subBlock.size());
        if (slash > pos) node = FindChild(block, *node, subBlock.substr(pos, slash - pos));
        pos = slash + 1;
    }
    if (!node) return false;

    const std::uint32_t available = node->End - node->ValueStart;
    if (node->Text) {
        const std::uint32_t units = std::min(node->ValueBytes, available) / 2;
        std::uint8_t* copy = block + TextArea(rootLength) + node->ValueStart * 3 / 2;
        length = Utf16ToUtf8(block + node->ValueStart, units, copy);
        value = copy;
    } else {
        length = std::min(node->ValueBytes, available);
        value = block + node->ValueStart;
    }
    return true;
}

}  // namespace qarv

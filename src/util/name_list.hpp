#pragma once
// A list of names kept compactly: their bytes in one string, 8 bytes of
// place and length per entry. A name that already lies in a shared text (a
// directory's stored names) may be listed where it lies, the list then
// keeping that text alive: a list of every member of a large archive costs
// 8 bytes a member. Entries are read as views, valid until the list changes.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qarv {

// Texts one after another, shared by their owner and the lists naming them.
using SharedText = std::shared_ptr<std::vector<std::uint8_t>>;

class NameList {
public:
    NameList() = default;
    NameList(std::initializer_list<std::string_view> names) { *this = names; }
    NameList& operator=(std::initializer_list<std::string_view> names);
    NameList& operator=(const std::vector<std::string>& names);
    NameList(const NameList& other) { *this = other; }
    NameList& operator=(const NameList& other);
    NameList(NameList&&) noexcept = default;
    NameList& operator=(NameList&&) noexcept = default;

    void push_back(std::string_view name);
    // Lists the `length` bytes at `place` of `text` without copying them
    // (copied when the list already names another shared text).
    void PushShared(const SharedText& text, std::uint32_t place, std::uint32_t length);
    [[nodiscard]] std::size_t size() const noexcept { return entries_.size() / sizeof(Entry); }
    [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
    // Outside 0..size-1 is the caller's fault, as with a vector.
    [[nodiscard]] std::string_view operator[](std::size_t index) const noexcept;
    void clear() noexcept;
    void reserve(std::size_t count) { entries_.reserve(count * sizeof(Entry)); }

    friend bool operator==(const NameList& list, const std::vector<std::string>& names) noexcept;

private:
    struct Entry {
        std::uint32_t Place;   // in text_, or in shared_ when Length has kShared
        std::uint32_t Length;
    };
    static constexpr std::uint32_t kShared = std::uint32_t{1} << 31;
    // The entries' bytes one after another: the loaders, which carry this
    // list, then need no vector code of its own for them.
    std::string entries_;
    void Append(Entry entry);
    std::string text_;
    SharedText shared_;
};

}  // namespace qarv

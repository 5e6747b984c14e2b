#include "util/name_list.hpp"

#include <new>

namespace qarv {

NameList& NameList::operator=(std::initializer_list<std::string_view> names) {
    clear();
    for (const std::string_view name : names) push_back(name);
    return *this;
}

NameList& NameList::operator=(const std::vector<std::string>& names) {
    clear();
    entries_.reserve(names.size());
    for (const std::string& name : names) push_back(name);
    return *this;
}

NameList& NameList::operator=(const NameList& other) {
    if (this == &other) return *this;
    clear();
    entries_.reserve(other.size());
    for (std::size_t i = 0; i < other.size(); ++i) push_back(other[i]);
    return *this;
}

void NameList::push_back(std::string_view name) {
    if (name.size() <= TextArena::kMostBytes && text_.Fits(name.size())) {
        entries_.push_back({text_.Add(name), static_cast<std::uint32_t>(name.size())});
        return;
    }
    // Rare: a name longer than a block, or 4 GiB of names already.
    if (name.size() > UINT32_MAX || long_.size() >= UINT32_MAX) throw std::bad_alloc();
    long_.emplace_back(name);
    entries_.push_back({static_cast<std::uint32_t>(long_.size() - 1), UINT32_MAX});
}

std::string_view NameList::operator[](std::size_t index) const noexcept {
    const Entry& entry = entries_[index];
    if (entry.Length == UINT32_MAX) return long_[entry.Place];
    return text_.At(entry.Place, entry.Length);
}

void NameList::clear() noexcept {
    entries_.clear();
    text_.Clear();
    long_.clear();
}

bool operator==(const NameList& list, const std::vector<std::string>& names) noexcept {
    if (list.size() != names.size()) return false;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (list[i] != names[i]) return false;
    return true;
}

}  // namespace qarv

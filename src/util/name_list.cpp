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
    for (std::size_t i = 0; i < other.size(); ++i) {
        const Entry& entry = other.entries_[i];
        if (entry.Length != kLong && (entry.Length & kShared) != 0)
            PushShared(other.shared_, entry.Place, entry.Length & ~kShared);
        else
            push_back(other[i]);
    }
    return *this;
}

void NameList::push_back(std::string_view name) {
    if (name.size() <= TextArena::kMostBytes && text_.Fits(name.size())) {
        entries_.push_back({text_.Add(name), static_cast<std::uint32_t>(name.size())});
        return;
    }
    // Rare: a name longer than a block, or 4 GiB of names already.
    if (long_.size() >= UINT32_MAX) throw std::bad_alloc();
    long_.emplace_back(name);
    entries_.push_back({static_cast<std::uint32_t>(long_.size() - 1), kLong});
}

void NameList::PushShared(const std::shared_ptr<const TextArena>& arena, std::uint32_t place, std::uint32_t length) {
    if (!shared_) shared_ = arena;
    if (shared_ != arena || length > TextArena::kMostBytes) {
        push_back(arena->At(place, length));
        return;
    }
    entries_.push_back({place, length | kShared});
}

std::string_view NameList::operator[](std::size_t index) const noexcept {
    const Entry& entry = entries_[index];
    if (entry.Length == kLong) return long_[entry.Place];
    if ((entry.Length & kShared) != 0) return shared_->At(entry.Place, entry.Length & ~kShared);
    return text_.At(entry.Place, entry.Length);
}

void NameList::clear() noexcept {
    entries_.clear();
    text_.Clear();
    shared_.reset();
    long_.clear();
}

bool operator==(const NameList& list, const std::vector<std::string>& names) noexcept {
    if (list.size() != names.size()) return false;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (list[i] != names[i]) return false;
    return true;
}

}  // namespace qarv

#include "util/name_list.hpp"

#include <cstring>
#include <new>

namespace qarv {

NameList& NameList::operator=(std::initializer_list<std::string_view> names) {
    clear();
    for (const std::string_view name : names) push_back(name);
    return *this;
}

NameList& NameList::operator=(const std::vector<std::string>& names) {
    clear();
    reserve(names.size());
    for (const std::string& name : names) push_back(name);
    return *this;
}

NameList& NameList::operator=(const NameList& other) {
    if (this != &other) {
        entries_ = other.entries_;
        text_ = other.text_;
        shared_ = other.shared_;
    }
    return *this;
}

void NameList::push_back(std::string_view name) {
    // Places are 32 bits and lengths 31: 4 GiB of names is as far as a list goes.
    if (name.size() >= kShared || text_.size() + name.size() > UINT32_MAX) throw std::bad_alloc();
    Append({static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(name.size())});
    text_.append(name);
}

void NameList::PushShared(const SharedText& text, std::uint32_t place, std::uint32_t length) {
    if (!shared_) shared_ = text;
    if (shared_ != text || length >= kShared) {
        push_back({reinterpret_cast<const char*>(text->data()) + place, length});
        return;
    }
    Append({place, length | kShared});
}

void NameList::Append(Entry entry) { entries_.append(reinterpret_cast<const char*>(&entry), sizeof entry); }

std::string_view NameList::operator[](std::size_t index) const noexcept {
    Entry entry;
    std::memcpy(&entry, entries_.data() + index * sizeof(Entry), sizeof entry);
    if ((entry.Length & kShared) == 0) return {text_.data() + entry.Place, entry.Length};
    return {reinterpret_cast<const char*>(shared_->data()) + entry.Place, entry.Length & ~kShared};
}

void NameList::clear() noexcept {
    entries_.clear();
    text_.clear();
    shared_.reset();
}

bool operator==(const NameList& list, const std::vector<std::string>& names) noexcept {
    if (list.size() != names.size()) return false;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (list[i] != names[i]) return false;
    return true;
}

}  // namespace qarv

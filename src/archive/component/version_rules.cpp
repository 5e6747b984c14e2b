#include "archive/component/version_rules.hpp"

#include "util/strings.hpp"
#include "version/cmp_TVersion.hpp"

namespace qarv {

std::uint8_t CompareVersionStrings(std::string_view first, std::string_view second) {
    for (int i = 1;; ++i) {
        const std::string a = GetToken(first, i, '.');
        const std::string b = GetToken(second, i, '.');
        if (a.empty() || b.empty()) return a.empty() && b.empty() ? 0 : (b.empty() ? 1 : 2);
        // std::string compares char_traits<char>, which orders by unsigned byte value.
        const int order = a.compare(b);
        if (order < 0) return 2;
        if (order > 0) return 1;
    }
}

std::string ExistingFileVersion(const std::string& path) {
    TVersionResource& resource = SharedVersionResource();
    resource.SetFileName(path);
    return resource.VersionInfo().FileVersion;
}

}  // namespace qarv

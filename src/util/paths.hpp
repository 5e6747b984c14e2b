#pragma once
// Path helpers. Real paths use the platform's delimiter ('\' on Windows, '/'
// elsewhere); archive member names are reduced on '\', '/' and ':' on every
// platform, since they come from the archive and not from this machine.
#include <string>
#include <string_view>

namespace qarv {

#ifdef _WIN32
inline constexpr char PathDelim = '\\';
// Windows takes '/' between folders as well (`-o media/setup.1`).
inline constexpr std::string_view kPathSeparators = "\\/:";
#else
inline constexpr char PathDelim = '/';
inline constexpr std::string_view kPathSeparators = "/";
#endif

// S followed by one delimiter, unless S is empty or already ends in one.
std::string AddBackSlash(std::string_view S);
// S without its last character when that is a delimiter; at most one is removed.
std::string RemoveBackSlash(std::string_view S);

// Everything up to and including the last delimiter (or drive colon on Windows).
std::string ExtractFilePath(std::string_view path);
// What follows the last delimiter; the whole path when it has none.
std::string ExtractFileName(std::string_view path);
// Drops the extension (from the last '.' after the last delimiter) and appends Ext.
std::string ChangeFileExt(std::string_view path, std::string_view Ext);

// The name an archive member is extracted under: its last component after
// '\', '/' or ':'. Empty when the member name ends in one of them.
std::string MemberFileName(std::string_view memberName);
// A target name that cannot leave the extraction folder: not empty, "." or "..".
[[nodiscard]] bool IsSafeMemberFileName(std::string_view fileName) noexcept;

}  // namespace qarv

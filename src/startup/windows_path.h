// The form in which a path goes to Windows' file calls. Windows refuses a
// path of MAX_PATH (260) characters or more unless it carries the "\\?\"
// prefix, which in turn takes the path as it stands: full, with backslashes,
// no "." or ".." in it. A game folder deep in a user's profile, a music
// folder with long album names, or the configuration's ".bak.new" beside a
// deep game reach that limit.
//
//   HANDLE file = CreateFileW(windows_path(utf8_path).c_str(), ...);
//   HANDLE same = CreateFileW(long_form(wide_path).c_str(), ...);
#pragma once

#include <string>
#include <string_view>

// Paths from this length on are given in the long form (a folder's listing
// pattern, "\*", and a folder's files reach the limit a little earlier).
constexpr std::size_t LONG_FORM_FROM = 248;

// `path` as Windows takes it at any length: a shorter one as it is; a
// longer one made full and normal (GetFullPathNameW) and given the prefix,
// "\\?\C:\..." or "\\?\UNC\server\share\...". One already in that form, or
// one that cannot be made full, stays as it is.
std::wstring long_form(std::wstring_view path);

// The UTF-8 path in the wide form, as long_form gives it.
std::wstring windows_path(std::string_view utf8_path);

// Replacing a file's contents so that a failure at any point leaves either the
// old file or the new one, never a part of the new text:
//
//   if (!replace_file_contents("C:\\Game\\zyn.x86.ini", text)) { /* old file as it was */ }
#pragma once

#include <string>
#include <string_view>

// The bytes go into `path` + ".new" beside the file, which then takes the
// file's place. False, with the old file untouched and no ".new" file left,
// when the file is marked read-only, the new file cannot be written whole or
// cannot take the old one's place; GetLastError then tells why. `path` is
// UTF-8.
bool replace_file_contents(const std::string& path, std::string_view bytes);

// The name of the file written beside `path`.
std::string replacement_path(const std::string& path);

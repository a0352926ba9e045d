// A configuration file's text as Notepad saves it in "Unicode": UTF-16 with
// its byte-order mark, little-endian, or big-endian for "Unicode big endian".
//
//   test::write_file(ini, utf16_file("[trax]\r\na.mp3 = FE\r\n", true));
#pragma once

#include <string>

#include "startup/text_encoding.h"

inline std::string utf16_file(const std::string& utf8, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (wchar_t unit : wide_from_utf8(utf8)) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += little ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

// Text in the three forms the plug-in meets on Windows: UTF-8, in which it
// holds every name, path and text of its own; UTF-16, which Windows' wide
// calls take and give; and the ANSI code page, in which older configuration
// files were written and game 1's banner is drawn.
//
//   HANDLE file = CreateFileW(wide_from_utf8(path).c_str(), ...);
//   std::string name = utf8_from_wide(entry.cFileName);
//   std::string shown = ansi_from_wide(wide_from_utf8(title));   // "?" where it cannot
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Invalid UTF-8 sequences become U+FFFD.
std::wstring wide_from_utf8(std::string_view utf8);
// Bytes in the ANSI code page (or in the Windows code page given); ones it
// does not define become its default character.
std::wstring wide_from_ansi(std::string_view ansi, unsigned code_page = 0 /* CP_ACP */);

// Unpaired surrogates become U+FFFD.
std::string utf8_from_wide(std::wstring_view wide);
// The ANSI code page's form, with one "?" for each character it cannot hold
// (one for a character beyond U+FFFF, not one per half of its pair). Where
// that code page is UTF-8, every character is kept.
std::string ansi_from_wide(std::wstring_view wide);

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF. The empty text is.
bool is_valid_utf8(std::string_view bytes);
// A high surrogate without the low one after it, or a low one alone: a
// name that no UTF-8 text can give back exactly.
bool has_unpaired_surrogate(std::wstring_view wide);

// Bytes that begin with a UTF-16 byte-order mark, little- or big-endian, as
// UTF-8 without the mark (unpaired surrogates become U+FFFD; an odd last
// byte is dropped); nothing for other bytes. Notepad's "Unicode" is such a
// file.
std::optional<std::string> utf8_from_utf16_bytes(std::string_view bytes);
// Whether the bytes can be the text of a file: they hold no NUL byte, or
// they are UTF-16 with its mark and hold no NUL character. What a crash
// leaves of a file whose write had not reached the disk, zeros, cannot.
bool could_be_text(std::string_view bytes);

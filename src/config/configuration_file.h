// The configuration file's bytes on disk: UTF-8 with a byte-order mark, in
// the INI document's text form. Files of older versions, written in the ANSI
// code page without the mark, files an editor saved in UTF-8 with or
// without one, and files saved in UTF-16 with its mark (Notepad's "Unicode"
// and "Unicode big endian"), read as the same text.
//
//   IniDocument* doc = read_configuration_file(config_path);   // nullptr: unreadable
//   ini_doc_put(doc, "core", "volume", "40");
//   write_configuration_file(doc, config_path);                // in one piece
//
// Paths are UTF-8, of any length. Which form a file is in: one that begins
// with a UTF-8 or UTF-16 mark is in that form; one without is UTF-8 where
// all of it is well-formed UTF-8, and otherwise text in the ANSI code page,
// whose names and values are read as they always were, byte for byte, and
// then converted.
#pragma once

#include <string>
#include <string_view>

#include "config/ini_document.h"

inline constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The document of the file's bytes, as above; `ansi_code_page` is the one an
// older file is in (0: the system's).
IniDocument* configuration_from_bytes(std::string_view bytes, unsigned ansi_code_page = 0);

// Reads the whole file. nullptr when it cannot be opened or read whole (a
// folder, no permission); GetLastError then tells why. An empty file gives
// an empty document. `text`, when given, says whether its bytes could be
// text (could_be_text): zeros a crash left are not.
IniDocument* read_configuration_file(const std::string& path, bool* text = nullptr);

// What write_configuration_file writes: the mark and the writer's text.
// Empty when memory runs out.
std::string configuration_bytes(const IniDocument* doc);

// The mark and the writer's text (ini_doc_to_text), replacing the file
// without ever leaving a half-written one (config/file_replace.h). False when
// it could not be written, and then the old file is untouched: a file marked
// read-only is left as it is. GetLastError tells why.
bool write_configuration_file(const IniDocument* doc, const std::string& path);

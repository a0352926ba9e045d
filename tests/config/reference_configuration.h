// The configuration's algorithms in their plain form: every lookup walks the
// whole document, a merge is one put per entry, and a key is searched for in
// the file's text one by one. Slow (quadratic), but obviously right; the
// tests hold the real code to the same bytes. The file itself is read and
// written as the plug-in does (config/configuration_file.h).
#pragma once

#include <string>

#include "config/ini_document.h"

const char* reference_lookup(const IniDocument* doc, const char* section, const char* key);
int reference_merge(IniDocument* dest, const IniDocument* source);
// load_configuration_in with the plain algorithms.
void reference_load_configuration_in(const std::string& library_folder);

// The fuzz targets never write files; this stands in for the Windows file
// replacement behind ini_doc_write_file.
#include "config/file_replace.h"

std::string replacement_path(const std::string& path) { return path + ".new"; }

bool replace_file_contents(const std::string&, std::string_view) { return false; }

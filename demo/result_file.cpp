/*
 * Reaches the Linux path through Wine's Z: drive, /tmp/code becoming Z:\tmp\code; without an
 * absolute path, or when opening fails, it writes nothing.
 */
#include "result_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>

void write_result_file(int code) {
    const char* path = std::getenv("ZYN_RESULT_FILE");
    if (!path || path[0] != '/') {
        return;
    }
    std::string dos = std::string("Z:") + path;
    for (char& c : dos) {
        if (c == '/') c = '\\';
    }
    if (std::FILE* file = std::fopen(dos.c_str(), "w")) {
        std::fprintf(file, "%d\n", code);
        std::fclose(file);
    }
}

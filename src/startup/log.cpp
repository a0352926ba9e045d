#include "startup/log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <iostream>

#include "startup/log_file.h"

namespace {

std::string log_line(const std::string& message) { return "[ INFO ] " + message + "\n"; }

}  // namespace

void log_info(const std::string& message) {
    std::cout << "[ ";
    std::cout.write("INFO", 4);
    std::cout << " ] ";
    // By length, not up to a zero byte: a message may hold one.
    std::cout.write(message.data(), static_cast<std::streamsize>(message.size()));
    std::cout.put('\n');
    log_file_append(log_line(message));
}

void log_note(const std::string& message) { log_file_append(log_line(message)); }

std::string windows_error_text(unsigned long code) {
    char text[256] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                          text[length - 1] == ' ')) {
        --length;
    }
    std::string result(text, length);
    return (result.empty() ? "Error" : result) + " (" + std::to_string(code) + ")";
}

std::string format_message(const char* format, ...) {
    char buffer[512] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    buffer[sizeof buffer - 1] = '\0';
    return std::string(buffer);
}

#include "startup/log.h"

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

std::string format_message(const char* format, ...) {
    char buffer[512] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    buffer[sizeof buffer - 1] = '\0';
    return std::string(buffer);
}

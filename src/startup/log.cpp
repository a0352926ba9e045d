#include "startup/log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <iostream>

#include "startup/log_file.h"
#include "startup/text_encoding.h"

namespace {

std::string log_line(const std::string& message) { return "[ INFO ] " + message + "\n"; }

// Drops the UTF-8 character at the end of a text cut short, if the cut left
// it unfinished.
void drop_unfinished_character(std::string& text) {
    std::size_t lead = text.size();
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead == 0) {
        return;
    }
    const auto first = static_cast<unsigned char>(text[--lead]);
    const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (text.size() - lead < length) {
        text.resize(lead);
    }
}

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
    // Wide, for the UTF-8 log, in whatever language Windows speaks.
    wchar_t text[256] = {};
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, 256, nullptr);
    while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r' ||
                          text[length - 1] == L' ')) {
        --length;
    }
    std::string result = utf8_from_wide(std::wstring_view(text, length));
    return (result.empty() ? "Error" : result) + " (" + std::to_string(code) + ")";
}

std::string format_message(const char* format, ...) {
    char buffer[512] = {};
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    buffer[sizeof buffer - 1] = '\0';
    std::string text(buffer);
    if (length >= static_cast<int>(sizeof buffer) && text.size() == sizeof buffer - 1) {
        drop_unfinished_character(text);  // it would show as a broken one
    }
    return text;
}

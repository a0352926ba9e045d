/*
 * Gathers report lines from any thread in one list behind report_lock, and holds the text helpers
 * and the exit used on failure.
 */
#include "host_report.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex report_lock;
std::vector<std::string> report;

}  // namespace

void add_report(std::initializer_list<std::string> fields) {
    std::string line;
    for (const std::string& field : fields) {
        line += (line.empty() ? "" : "\t") + field;
    }
    // The line is built before the lock is taken, so threads wait only for the append.
    std::lock_guard hold(report_lock);
    report.push_back(line);
}

std::vector<std::string> report_lines() {
    std::lock_guard hold(report_lock);
    return report;
}

// 255 gives "0xff"; the longest result, ten characters, fits the buffer with its end mark.
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(value));
    return text;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}


void fail(int code, const std::string& message) {
    std::fprintf(stderr, "zyn_demo_host: %s\n", message.c_str());
    std::fflush(stderr);
    std::exit(code);
}

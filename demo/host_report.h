// The host's report: tab-separated lines, the first field naming the record.
// Lines may be added from any of the host's threads. And the host's end on a
// failure.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

void add_report(std::initializer_list<std::string> fields);
// Every line added so far, in order.
std::vector<std::string> report_lines();

std::string hex(std::uint32_t value);
// Tabs, line breaks and backslashes written as \t, \n, \r and \\.
std::string escaped(const std::string& text);

// Says what went wrong on the standard error and ends the host with `code`.
[[noreturn]] void fail(int code, const std::string& message);

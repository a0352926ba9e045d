// The host's report: tab-separated lines, the first field naming the record.
// Lines may be added from any of the host's threads.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

void add_report(std::initializer_list<std::string> fields);
// Every line added so far, in order.
std::vector<std::string> report_lines();

// The exit code, also into the file ZYN_RESULT_FILE names (a path of the Linux
// side): tools/wine-run answers with it should the exit itself hang, as it now
// and then does under the emulator on a busy machine, after the report.
void write_result_file(int code);

std::string hex(std::uint32_t value);
// Tabs, line breaks and backslashes written as \t, \n, \r and \\.
std::string escaped(const std::string& text);

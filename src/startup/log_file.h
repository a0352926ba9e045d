// The log file "zyn.x86.log" beside the plug-in: every line of the debug
// console, and the lines a player needs to tell us what happened, after a
// header that names the version and the game. A thread of its own writes it,
// so that no game thread ever waits for the disk. Rewritten at every start;
// it stops at 1 MB with a last line that says so. The text is UTF-8, and so
// is the file's path.
//
//   log_file_append("[ INFO ] ...\n");          // any thread; kept until the file opens
//   open_log_file(folder + "zyn.x86.log", header_line);   // once the game is known
//   close_log_file();                            // before the library unloads
#pragma once

#include <cstddef>
#include <string>

constexpr std::size_t LOG_FILE_LIMIT = 1 << 20;

// Queues one finished line (ending in "\n"). Lines queued before the file
// opens are written after its header; after a failed open they are dropped.
void log_file_append(std::string line);

// Creates or empties the file, writes `header_line` first and starts the
// writer. False when the file cannot be written (a read-only folder): the
// plug-in then carries on without it.
bool open_log_file(const std::string& path, const std::string& header_line);

// Writes what is queued and ends the writer; the file is closed. Lines
// queued while no file was open are dropped. Until the next open_log_file,
// appended lines are kept again.
void close_log_file();

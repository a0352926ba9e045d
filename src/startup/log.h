// The start-up's log lines and the printf-style formatter the other
// subsystems share.
//
//   log_info("No game found! Switching to universal mode.");
//   log_info(format_message("Game = %i", id));
//
// A line is "[ INFO ] " + message + "\n" on the standard output, which the
// start-up reopens on the hidden debug console, and in the log file
// (startup/log_file.h). Messages are UTF-8.
#pragma once

#include <string>

void log_info(const std::string& message);

// A line for the log file only, in the same form: what a player needs to
// know when something goes wrong (a track that cannot be played, the render
// API, the audio device, the configuration file). Any thread; never waits
// for the disk.
void log_note(const std::string& message);

// Windows' own text for an error code (GetLastError), on one line, with the
// code: "Access is denied. (5)".
std::string windows_error_text(unsigned long code);

// Formats into a 512-byte buffer: the result holds at most 511 bytes, longer
// results are cut there, or before it where a UTF-8 character would be cut.
// Safe to call from any thread.
std::string format_message(const char* format, ...)
    __attribute__((format(gnu_printf, 1, 2)));

// Small helpers the Windows test programs share: scratch folders, a scoped
// current directory, files, the log's lines, and starting another program
// with a time bound.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test {

// A fresh folder under the temporary directory, removed with its contents.
struct TempFolder {
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path path;
};

// Changes the process's current directory for its lifetime.
struct CurrentDirectory {
    explicit CurrentDirectory(const std::filesystem::path& folder);
    ~CurrentDirectory();
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

    std::filesystem::path previous;
};

void write_file(const std::filesystem::path& file, const std::string& bytes);
std::string read_file(const std::filesystem::path& file);

// The log file (startup/log_file.h), opened anew in a folder of its own for
// the lines the code under test writes.
struct LogCapture {
    LogCapture();
    // Closes the file once its writer has written every line queued, and
    // gives the lines that hold `text`.
    std::vector<std::string> lines_with(const std::string& text);

    TempFolder folder;
};

struct ProgramResult {
    bool started = false;
    bool timed_out = false;
    DWORD exit_code = 0;
};

// Runs a command line in `folder`, without a console as a game started from
// the desktop has none, and waits at most `timeout_ms`; a program that does not
// end in time is killed.
ProgramResult run_program(const std::string& command_line, const std::filesystem::path& folder,
                          DWORD timeout_ms = 60000);

}  // namespace test

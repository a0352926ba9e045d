// Loads the plug-in as a game's loader would, waits for its start-up thread to
// end and writes what it saw into a report file:
//   loaded=1
//   startup_exit=<exit code of the start-up thread, in hex>
//   console_title=<title>
//   console_visible=<0 or 1>
//   console: <each non-blank line of the console screen>
//
//   plugin_probe <plugin file> <report file>
#include <windows.h>
#include <tlhelp32.h>

#include <set>
#include <string>
#include <vector>

// The snapshot holds the threads of every process, whatever id is passed for it, so they are
// filtered by owner here.
static std::set<DWORD> own_threads() {
    std::set<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) {
            ids.insert(entry.th32ThreadID);
        }
        // The calls may overwrite dwSize with the number of bytes they filled in, so it is set
        // again before each next one.
        entry.dwSize = sizeof entry;
    }
    CloseHandle(snapshot);
    return ids;
}

static std::vector<std::string> console_lines() {
    std::vector<std::string> lines;
    // CONOUT$ names the active screen buffer even when the standard output is redirected.
    HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (console == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console, &info)) {
        return lines;
    }
    std::vector<char> row(info.dwSize.X);
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterA(console, row.data(), info.dwSize.X, COORD{0, y}, &read);
        std::string line(row.data(), read);
        // Cuts trailing blanks and zero bytes; the count 2 makes the zero part of the set. For a
        // row of blanks only, npos + 1 is 0 and the whole line is erased.
        line.erase(line.find_last_not_of(" \0", std::string::npos, 2) + 1);
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    CloseHandle(console);
    return lines;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        return 64;
    }
    std::string report;
    // Must be taken before the load: a thread that is not in this set afterwards counts as started
    // by the plug-in.
    std::set<DWORD> before = own_threads();
    HMODULE plugin = LoadLibraryA(argv[1]);
    report += "loaded=" + std::to_string(plugin != nullptr) + "\n";
    if (plugin) {
        for (DWORD id : own_threads()) {
            if (before.count(id)) {
                continue;
            }
            // Waiting needs SYNCHRONIZE, reading the exit code needs the query right.
            HANDLE thread = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, id);
            if (!thread) {
                // Such a thread leaves no startup_exit line in the report.
                continue;  // already gone
            }
            // A thread still running after 30 seconds is reported as 103, which is STILL_ACTIVE
            // (259) in hex.
            WaitForSingleObject(thread, 30000);
            DWORD code = 0;
            GetExitCodeThread(thread, &code);
            CloseHandle(thread);
            char text[32];
            wsprintfA(text, "%lx", code);
            report += std::string("startup_exit=") + text + "\n";
        }
    }
    char title[256] = {};
    GetConsoleTitleA(title, sizeof title);
    report += std::string("console_title=") + title + "\n";
    HWND console_window = GetConsoleWindow();
    // No console window at all also gives 0. The plug-in stays loaded up to the end of the
    // process, so its console can still be read below.
    report += "console_visible=" +
              std::to_string(console_window != nullptr && IsWindowVisible(console_window)) + "\n";
    for (const std::string& line : console_lines()) {
        report += "console: " + line + "\n";
    }

    HANDLE file = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
    CloseHandle(file);
    return 0;
}

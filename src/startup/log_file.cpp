/*
 * Appended lines gather in a queue under a lock, and one writer thread swaps the whole queue out
 * and writes it with the lock released. open_log_file writes the header itself, then starts the
 * writer, which first takes whatever was queued earlier. close_log_file raises the stop flag,
 * waits for the writer's last pass and resets the state, so that queuing can begin afresh.
 */
#include "startup/log_file.h"

#include <windows.h>

#include <mutex>
#include <vector>

#include "startup/windows_path.h"

namespace {

constexpr const char* FULL_LINE = "[ INFO ] The log is full (1 MB): later lines are left out.\n";

struct LogFile {
    std::mutex lock;  // the fields below
    std::vector<std::string> queued;
    std::size_t queued_bytes = 0;
    bool refused = false;  // the file could not be opened: drop lines
    bool stopping = false;
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE wake = nullptr;    // set when lines are queued or the writer is to stop
    HANDLE writer = nullptr;
    std::size_t written = 0;  // writer thread only, once started
    bool full = false;        // writer thread only
};

LogFile log_file;

void write_text(const std::string& text) {
    DWORD done = 0;
    WriteFile(log_file.file, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
    log_file.written += text.size();
}

void write_lines(const std::vector<std::string>& lines) {
    const std::size_t full_line = std::char_traits<char>::length(FULL_LINE);
    for (const std::string& line : lines) {
        if (log_file.full) {
            return;
        }
        // Room for the closing line is held back, so the file stays within the limit: FULL_LINE is
        // 59 bytes, which leaves 1,048,517 of the 1,048,576 for the other lines. Once one line
        // does not fit, later ones are left out too, even shorter ones.
        if (log_file.written + line.size() + full_line > LOG_FILE_LIMIT) {
            write_text(FULL_LINE);
            log_file.full = true;
            return;
        }
        write_text(line);
    }
}

DWORD WINAPI write_log_file(LPVOID) {
    for (;;) {
        // The event resets itself as the wait ends, and several signals may merge into one. No
        // line is lost by that, since each pass takes the whole queue.
        WaitForSingleObject(log_file.wake, INFINITE);
        std::vector<std::string> lines;
        bool stopping = false;
        {
            std::lock_guard guard(log_file.lock);
            lines.swap(log_file.queued);
            log_file.queued_bytes = 0;
            // Read under the same lock as the swap: lines queued before the stop was asked for are
            // in this last batch.
            stopping = log_file.stopping;
        }
        write_lines(lines);
        if (stopping) {
            return 0;
        }
    }
}

}  // namespace

void log_file_append(std::string line) {
    std::lock_guard guard(log_file.lock);
    // Before the file opens nothing is written yet: keep no more than it takes.
    if (log_file.refused || log_file.queued_bytes + line.size() > LOG_FILE_LIMIT) {
        return;
    }
    log_file.queued_bytes += line.size();
    log_file.queued.push_back(std::move(line));
    // Null until the file opens; the line then simply waits in the queue.
    if (log_file.wake) {
        SetEvent(log_file.wake);
    }
}

bool open_log_file(const std::string& path, const std::string& header_line) {
    HANDLE file = CreateFileW(windows_path(path).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Taken only after the file is created, so appending threads do not wait for that.
    std::lock_guard guard(log_file.lock);
    if (file == INVALID_HANDLE_VALUE) {
        log_file.refused = true;
        log_file.queued.clear();
        log_file.queued_bytes = 0;
        return false;
    }
    log_file.file = file;
    log_file.written = 0;
    log_file.full = false;
    log_file.stopping = false;
    // Must come before the writer starts: from then on the written count and the full flag belong
    // to that thread.
    write_lines({header_line});
    log_file.wake = CreateEventA(nullptr, FALSE, TRUE, nullptr);  // set: write what is queued
    log_file.writer = CreateThread(nullptr, 0, write_log_file, nullptr, 0, nullptr);
    if (!log_file.writer) {
        CloseHandle(log_file.wake);
        // Back to null, or a later append would signal a closed handle.
        log_file.wake = nullptr;
        CloseHandle(file);
        log_file.file = INVALID_HANDLE_VALUE;
        log_file.refused = true;
        return false;
    }
    return true;
}

void close_log_file() {
    HANDLE writer = nullptr;
    {
        std::lock_guard guard(log_file.lock);
        writer = log_file.writer;
        log_file.stopping = true;
        if (log_file.wake) {
            SetEvent(log_file.wake);
        }
    }
    // Waited for without the lock, because the writer needs it to fetch its last batch; holding it
    // here would deadlock.
    if (writer) {
        WaitForSingleObject(writer, INFINITE);
        CloseHandle(writer);
    }
    std::lock_guard guard(log_file.lock);
    if (log_file.file != INVALID_HANDLE_VALUE) {
        CloseHandle(log_file.file);
    }
    if (log_file.wake) {
        CloseHandle(log_file.wake);
    }
    log_file.file = INVALID_HANDLE_VALUE;
    log_file.wake = nullptr;
    log_file.writer = nullptr;
    log_file.queued.clear();  // with no file open, nothing took them
    log_file.queued_bytes = 0;
    log_file.refused = false;
    log_file.stopping = false;
}

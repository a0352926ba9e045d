/*
 * A thread posts mouse moves to a window while the window's procedure counts them in, and the gap
 * between the two atomic counters holds the thread back. Stopping clears the flag, waits for the
 * thread to end and reports the total.
 */
#include "host_mouse_storm.h"

#include <atomic>
#include <string>

#include "host_report.h"

namespace {

constexpr long MOST_AHEAD = 32;

std::atomic<bool> storming{false};
std::atomic<long> posted{0};
std::atomic<long> arrived{0};
HANDLE storm_thread = nullptr;
ULONGLONG started_at = 0;

DWORD WINAPI storm(LPVOID parameter) {
    const HWND window = static_cast<HWND>(parameter);
    for (int step = 0; storming.load(); ++step) {
        // With 40 posted and 8 arrived the gap is 32, so the thread sleeps instead of filling the
        // window's queue.
        if (posted.load() - arrived.load() >= MOST_AHEAD) {
            Sleep(1);
            continue;
        }
        const int x = 20 + step * 7 % 700;
        const int y = 20 + step * 13 % 500;
        if (PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y))) {
            ++posted;
        }
    }
    return 0;
}

}  // namespace

void start_mouse_storm(HWND window) {
    storming = true;
    started_at = GetTickCount64();
    storm_thread = CreateThread(nullptr, 0, storm, window, 0, nullptr);
}

void stop_mouse_storm() {
    // Without a running thread, a stop reports nothing.
    if (storm_thread == nullptr) {
        return;
    }
    storming = false;
    WaitForSingleObject(storm_thread, INFINITE);
    CloseHandle(storm_thread);
    storm_thread = nullptr;
    add_report({"mouse-storm", std::to_string(posted.load()),
                std::to_string(GetTickCount64() - started_at)});
}

void stop_mouse_storm_once_stormed() {
    if (posted.load() >= LEAST_STORM_MOVES) {
        stop_mouse_storm();
    }
}

void mouse_move_arrived() { ++arrived; }

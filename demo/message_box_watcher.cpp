#include "message_box_watcher.h"

#include "host_frame_clock.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Far above a frame's time under emulation, and the time the game may still
// take to open its renderer when a box comes before its first frame.
constexpr DWORD FRAMES_BOUND_MS = 60000;

std::atomic<HWND> game_window{nullptr};
std::mutex seen_lock;
std::vector<SeenMessageBox> seen;
std::set<HWND> closed;

BOOL CALLBACK close_if_message_box(HWND window, LPARAM) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char class_name[16] = {};
    GetClassNameA(window, class_name, sizeof class_name);
    if (process != GetCurrentProcessId() || std::string(class_name) != "#32770" ||
        !IsWindowVisible(window)) {
        return TRUE;
    }
    char caption[512] = {};
    char text[2048] = {};
    GetWindowTextA(window, caption, sizeof caption);
    GetDlgItemTextA(window, 0xFFFF, text, sizeof text);  // the box's static text
    {
        std::lock_guard<std::mutex> hold(seen_lock);
        if (closed.count(window)) {
            return TRUE;  // already clicked; still closing
        }
    }
    const HWND game = game_window.load();
    SeenMessageBox box{caption, text};
    box.game_enabled = game && IsWindowEnabled(game);
    box.frames_went_on = game && wait_for_frames(2, FRAMES_BOUND_MS);
    {
        std::lock_guard<std::mutex> hold(seen_lock);
        closed.insert(window);
        seen.push_back(box);
    }
    HWND ok = GetDlgItem(window, IDOK);
    if (ok) {
        PostMessageA(ok, BM_CLICK, 0, 0);
    } else {
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
    return TRUE;
}

}  // namespace

void start_message_box_watcher() {
    static std::once_flag started;
    std::call_once(started, [] {
        // The first window enumeration loads the display driver; done on
        // another thread while the render API starts it deadlocks Wine's loader.
        EnumWindows(close_if_message_box, 0);
        std::thread([] {
            for (;;) {
                EnumWindows(close_if_message_box, 0);
                Sleep(50);
            }
        }).detach();
    });
}

void watch_game_under_message_boxes(HWND window) { game_window = window; }

std::vector<SeenMessageBox> seen_message_boxes() {
    std::lock_guard<std::mutex> hold(seen_lock);
    return seen;
}

#include "message_box_watcher.h"

#include <windows.h>

#include <mutex>
#include <set>
#include <thread>

namespace {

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
        if (!closed.insert(window).second) {
            return TRUE;  // already clicked; still closing
        }
        seen.push_back(SeenMessageBox{caption, text});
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

std::vector<SeenMessageBox> seen_message_boxes() {
    std::lock_guard<std::mutex> hold(seen_lock);
    return seen;
}

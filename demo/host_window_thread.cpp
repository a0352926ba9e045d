/*
 * Two events carry the handshakes: one tells the creator that its window exists, the other that
 * the queue has been served up to a marker message. A window's messages go to the thread that
 * created it, so creation and loop share one thread.
 */
#include "host_window_thread.h"

namespace {

// Posted behind everything else; the loop answers it before dispatching.
constexpr UINT SETTLE_MESSAGE = WM_APP + 0x5E7;

struct Start {
    HWND (*create)(int, int);
    int width;
    int height;
    HANDLE made;
    HWND window;
};

DWORD WINAPI window_thread(LPVOID parameter) {
    Start& start = *static_cast<Start*>(parameter);
    start.window = start.create(start.width, start.height);
    SetEvent(start.made);  // `start` is gone from here on
    MSG message;
    // WM_QUIT gives 0 and an error -1; both end the loop.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.message == SETTLE_MESSAGE) {
            SetEvent(reinterpret_cast<HANDLE>(message.wParam));
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

}  // namespace

HWND create_window_on_own_thread(HWND (*create)(int, int), int width, int height) {
    Start start{create, width, height, CreateEventA(nullptr, TRUE, FALSE, nullptr), nullptr};
    HANDLE thread = CreateThread(nullptr, 0, window_thread, &start, 0, nullptr);
    if (thread == nullptr) {
        return nullptr;
    }
    CloseHandle(thread);
    WaitForSingleObject(start.made, INFINITE);
    CloseHandle(start.made);
    return start.window;
}

// Call it from another thread: the window's own would wait for itself. A failed post skips the
// wait, since nothing would set the event.
void settle_window_thread(HWND window) {
    HANDLE settled = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (PostMessageA(window, SETTLE_MESSAGE, reinterpret_cast<WPARAM>(settled), 0)) {
        WaitForSingleObject(settled, INFINITE);
    }
    CloseHandle(settled);
}

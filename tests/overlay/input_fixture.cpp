/*
 * Puts a window in front, sends keys and mouse input through SendInput, and pumps this thread's
 * messages until a condition holds. Sent input is only queued, so a test pumps before it looks for
 * the effect in its window. The window's own set-up ends with the same pump, waiting for the
 * foreground and the focus.
 */
#include "overlay/input_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr DWORD BOUND_MS = 10000;

}  // namespace

HWND make_window_in_front(WNDPROC procedure) {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = procedure ? procedure : DefWindowProcA;
    window_class.hInstance = GetModuleHandleA(nullptr);
    // Two names, because a class keeps the procedure it was first registered with.
    window_class.lpszClassName = procedure ? "ZynInputTestWithProcedure" : "ZynInputTest";
    RegisterClassA(&window_class);
    HWND window = CreateWindowExA(0, window_class.lpszClassName, "Game",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                  nullptr, window_class.hInstance, nullptr);
    EXPECT_NE(window, nullptr);
    SetForegroundWindow(window);
    SetFocus(window);
    // The mouse's buttons press where the cursor is: in the window.
    POINT middle{200, 150};
    ClientToScreen(window, &middle);
    SetCursorPos(middle.x, middle.y);
    EXPECT_TRUE(take_messages_until(
        [&] { return GetForegroundWindow() == window && GetFocus() == window; }))
        << "the window never came to the front";
    return window;
}

void send_key(WORD virtual_key, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtual_key;
    // The scan code goes along for readers that go by it, as DirectInput does.
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtual_key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
}

void send_mouse(DWORD flags, LONG dx, LONG dy) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    input.mi.dx = dx;
    input.mi.dy = dy;
    SendInput(1, &input, sizeof input);
}

bool take_messages_until(const std::function<bool()>& done) {
    const DWORD start = GetTickCount();
    // The check first: it may read input that the messages would take away
    // (GetRawInputBuffer reads the WM_INPUT messages still queued).
    while (!done()) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // Unsigned subtraction survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        if (GetTickCount() - start > BOUND_MS) {
            // One last check, as the messages just dispatched may have made it hold.
            return done();
        }
        Sleep(1);
    }
    return true;
}

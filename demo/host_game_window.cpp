#include "host_game_window.h"

#include <windowsx.h>

#include <string>

#include "host_app_command.h"
#include "host_capture.h"
#include "host_exclusive.h"
#include "host_game_input.h"
#include "host_mouse_storm.h"
#include "host_report.h"
#include "host_typing.h"

GameWindowWays game_window_ways;
std::atomic<bool> quit_requested{false};

namespace {

bool key_is_down[256] = {};

const char* button_message_name(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP: return "WM_RBUTTONUP";
    case WM_MOUSEWHEEL: return "WM_MOUSEWHEEL";
    }
    return nullptr;
}

const char* key_message_name(UINT message) {
    switch (message) {
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
    case WM_SYSKEYUP: return "WM_SYSKEYUP";
    case WM_CHAR: return "WM_CHAR";
    case WM_SYSCHAR: return "WM_SYSCHAR";
    }
    return nullptr;
}

}  // namespace

LRESULT CALLBACK game_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (const char* name = key_message_name(message)) {
        add_report({"key", name, hex(wparam), hex(lparam)});
        if (message == WM_CHAR) {
            note_typed_character(wparam);
        }
        return 0;  // not to DefWindowProc: Alt would open a menu loop the game has no use for
    }
    if (game_window_ways.capture_mouse) {
        note_capture_message(window, message);
    }
    if (const char* name = button_message_name(message)) {
        add_report({"button", name, std::to_string(GET_X_LPARAM(lparam)),
                    std::to_string(GET_Y_LPARAM(lparam))});
    }
    exclusive_window_message(window, message, wparam);
    switch (message) {
    case WM_INPUT:
        note_raw_input(lparam);
        break;
    case WM_MOUSEMOVE:
        mouse_move_arrived();
        break;
    case WM_SYSCOMMAND:
        add_report({"syscommand", hex(wparam & 0xFFF0)});
        if (game_window_ways.system_commands) {
            break;
        }
        return 0;  // a game keeps its window as it is
    case WM_APPCOMMAND:
        note_app_command(lparam);
        return TRUE;
    case WM_ACTIVATE:
        if (LOWORD(wparam) == WA_INACTIVE) {
            // A click meant for the game goes with the front: who took it.
            DWORD process = 0;
            GetWindowThreadProcessId(reinterpret_cast<HWND>(lparam), &process);
            add_report({"front-taken-by", process == 0                      ? "none"
                                          : process == GetCurrentProcessId() ? "this-process"
                                                                             : "other-process"});
        }
        break;
    case WM_CLOSE:
        quit_requested = true;
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

void resize_game_window(HWND window, int width, int height) {
    RECT frame{0, 0, width, height};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND create_game_window(int width, int height) {
    static const ATOM window_class = [] {
        WNDCLASSA window_class{};
        window_class.lpfnWndProc = game_window_procedure;
        window_class.hInstance = GetModuleHandleA(nullptr);
        window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
        window_class.lpszClassName = "ZynDemoGame";
        return RegisterClassA(&window_class);
    }();
    RECT frame{0, 0, width, height};
    DWORD style = WS_OVERLAPPEDWINDOW;
    if (game_window_ways.full_screen) {
        style = WS_POPUP;
        frame = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    } else {
        AdjustWindowRect(&frame, style, FALSE);
    }
    HWND window = window_class ? CreateWindowA("ZynDemoGame", "ZYN demo host", style, 0, 0,
                                               frame.right - frame.left,
                                               frame.bottom - frame.top, nullptr, nullptr,
                                               GetModuleHandleA(nullptr), nullptr)
                               : nullptr;
    if (window) {
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        SetFocus(window);
    }
    return window;
}

void send_key_input(unsigned key, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(key);
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
}

void send_mouse_input(DWORD flags, DWORD data) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    input.mi.mouseData = data;
    SendInput(1, &input, sizeof input);
}

void post_key(HWND window, unsigned key, bool down) {
    if (game_window_ways.real_input) {
        send_key_input(key, down);
        return;
    }
    bool alt = key_is_down[VK_MENU] && key != VK_MENU;
    UINT message = down ? (alt || key == VK_MENU ? WM_SYSKEYDOWN : WM_KEYDOWN)
                        : (alt ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lparam = 1 | (MapVirtualKeyA(key, MAPVK_VK_TO_VSC) << 16);
    if (alt) lparam |= 1 << 29;
    if (key_is_down[key]) lparam |= 1 << 30;
    if (!down) lparam |= 1u << 31 | 1 << 30;
    key_is_down[key] = down;
    PostMessageA(window, message, key, lparam);
}

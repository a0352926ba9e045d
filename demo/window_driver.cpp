// Drives the window of a program this project did not write, as a player at
// the keyboard and mouse would, and takes pictures of it from the screen.
// Reads one command a line on its standard input and answers each with one
// line on its standard output, so that a test can wait for what it needs to
// see between two steps.
//
//   zyn_window_driver [--desktop NAME]
// --desktop works in the desktop NAME (one of Wine's virtual desktops), where
// windows, cursor and foreground are apart from every other desktop's.
//
//   find TITLE      the visible top-level window titled TITLE becomes the
//                   target: "window W H" (its client size) or "none"
//   move X Y        the target's frame to the screen point X Y
//   size W H        the target's client area becomes W x H pixels
//   key VK          the virtual key VK (0x7A is F11) pressed and released
//   mouse X Y       the cursor to the point X Y of the client area: "cursor X Y",
//                   where the system put it
//   down | up       the left button pressed or released where the cursor is
//   shot FILE.png   the client area's picture as the screen shows it: "shot W H"
//   minimize | restore
//                   the WM_SYSCOMMAND that the taskbar sends when the player
//                   clicks the window's button: "ok"
//   state           "minimized", "maximized" or "restored"
//   close           asks the target to close
// Other answers: "ok", or "error <what went wrong>".
//
// Input is posted to the target's window: without a window manager the
// system's keyboard focus is not ours to direct, the window's message queue is.
// The picture comes from the screen, not from the window: what a program
// draws with Direct3D is not in the window's own device context.
#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "png_writer.h"

namespace {

std::string desktop_name;  // empty: the desktop the driver started in
bool in_desktop = false;
HWND target = nullptr;
POINT cursor{0, 0};  // client coordinates of the last `mouse`

SIZE client_size(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right - client.left, client.bottom - client.top};
}

// The desktop may not exist yet when the driver starts: it is entered on the
// first `find` that sees it.
bool enter_desktop() {
    if (desktop_name.empty() || in_desktop) {
        return true;
    }
    HDESK desktop = OpenDesktopA(desktop_name.c_str(), 0, FALSE, GENERIC_ALL);
    in_desktop = desktop && SetThreadDesktop(desktop);
    if (desktop && !in_desktop) {
        CloseDesktop(desktop);
    }
    return in_desktop;
}

std::string find_window(const std::string& title) {
    if (!enter_desktop()) {
        return "none";
    }
    HWND window = FindWindowA(nullptr, title.c_str());
    if (!window || !IsWindowVisible(window)) {
        return "none";
    }
    target = window;
    const SIZE size = client_size(window);
    return "window " + std::to_string(size.cx) + " " + std::to_string(size.cy);
}

std::string resize(int width, int height) {
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, GetWindowLongA(target, GWL_STYLE), GetMenu(target) != nullptr,
                       GetWindowLongA(target, GWL_EXSTYLE));
    if (!SetWindowPos(target, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)) {
        return "error SetWindowPos failed (" + std::to_string(GetLastError()) + ")";
    }
    return "ok";
}

void post_key(unsigned key) {
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC)) << 16;
    PostMessageA(target, WM_KEYDOWN, key, 1 | scan);
    PostMessageA(target, WM_KEYUP, key, 1 | scan | (LPARAM(1) << 30) | (LPARAM(1) << 31));
}

// Dear ImGui's examples read the cursor only while their window is the one in
// front; another program's window may have come up since.
std::string move_mouse(int x, int y) {
    SetForegroundWindow(target);
    cursor = {x, y};
    POINT point = cursor;
    ClientToScreen(target, &point);
    SetCursorPos(point.x, point.y);
    PostMessageA(target, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    GetCursorPos(&point);
    ScreenToClient(target, &point);
    return "cursor " + std::to_string(point.x) + " " + std::to_string(point.y);
}

// The client area's pixels, top-down BGRA; empty when the screen could not
// be read.
std::vector<std::uint8_t> copy_from_screen(SIZE size) {
    POINT origin{0, 0};
    ClientToScreen(target, &origin);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<std::uint8_t> bgra;
    if (bitmap) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, size.cx, size.cy, screen, origin.x, origin.y, SRCCOPY)) {
            GdiFlush();
            const auto* first = static_cast<const std::uint8_t*>(bits);
            bgra.assign(first, first + static_cast<std::size_t>(size.cx) * size.cy * 4);
        }
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return bgra;
}

// Wine's copy from the screen fails now and then while the program draws on a
// busy machine: a failed copy is made again.
constexpr int COPY_TRIES = 5;

std::string screenshot(const std::string& file) {
    const SIZE size = client_size(target);
    std::vector<std::uint8_t> bgra;
    for (int attempt = 0; attempt < COPY_TRIES && bgra.empty(); ++attempt) {
        bgra = copy_from_screen(size);
    }
    if (bgra.empty()) {
        return "error cannot copy from the screen";
    }
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(size.cx) * size.cy * 3);
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
        rgb.insert(rgb.end(), {bgra[i + 2], bgra[i + 1], bgra[i]});
    }
    if (!write_png(file, size.cx, size.cy, rgb)) {
        return "error cannot write " + file;
    }
    return "shot " + std::to_string(size.cx) + " " + std::to_string(size.cy);
}

std::string run(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "find") {
        std::string title;
        std::getline(in >> std::ws, title);
        return find_window(title);
    }
    if (!target || !IsWindow(target)) {
        return "error no window";
    }
    int x = 0, y = 0;
    if (command == "move" && in >> x >> y) {
        return SetWindowPos(target, nullptr, x, y, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) ? "ok" : "error move";
    }
    if (command == "size" && in >> x >> y) {
        return resize(x, y);
    }
    if (command == "key") {
        std::string key;
        in >> key;
        post_key(static_cast<unsigned>(std::strtoul(key.c_str(), nullptr, 0)));
        return "ok";
    }
    if (command == "mouse" && in >> x >> y) {
        return move_mouse(x, y);
    }
    if (command == "down" || command == "up") {
        SetForegroundWindow(target);
        PostMessageA(target, command == "down" ? WM_LBUTTONDOWN : WM_LBUTTONUP,
                     command == "down" ? MK_LBUTTON : 0, MAKELPARAM(cursor.x, cursor.y));
        return "ok";
    }
    if (command == "shot") {
        std::string file;
        std::getline(in >> std::ws, file);
        return screenshot(file);
    }
    if (command == "minimize" || command == "restore") {
        PostMessageA(target, WM_SYSCOMMAND, command == "minimize" ? SC_MINIMIZE : SC_RESTORE, 0);
        return "ok";
    }
    if (command == "state") {
        return IsIconic(target) ? "minimized" : IsZoomed(target) ? "maximized" : "restored";
    }
    if (command == "close") {
        PostMessageA(target, WM_CLOSE, 0, 0);
        return "ok";
    }
    return "error unknown command: " + line;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--desktop") {
        desktop_name = argv[2];
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::cout << run(line) << std::endl;
    }
    return 0;
}

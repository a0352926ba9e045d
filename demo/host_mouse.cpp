#include "host_mouse.h"

#include <string>
#include <vector>

#include "host_report.h"

namespace {

// Frames between a press and what follows it, so that the game draws a frame
// with the button down.
constexpr int HOLD_FRAMES = 2;
// How long a cursor that will not stay put is moved again.
constexpr DWORD CURSOR_BOUND_MS = 20000;

enum class Act { MoveTo, Press, Hold, Release };

struct GestureStep {
    Act act;
    POINT point;
};

HWND gesture_window = nullptr;
std::vector<GestureStep> gesture;
std::size_t next_act = 0;
int hold_frames_left = 0;
DWORD move_deadline = 0;
POINT cursor_goal{};
bool gave_up = false;  // on keeping the cursor at cursor_goal

// The cursor is the desktop's: the window that reads it must be the one in
// front, as a game is while its player uses the mouse (another program's
// window may have come up since).
void move_mouse(POINT to) {
    SetForegroundWindow(gesture_window);
    POINT screen = to;
    ClientToScreen(gesture_window, &screen);
    SetCursorPos(screen.x, screen.y);
    PostMessageA(gesture_window, WM_MOUSEMOVE, 0, MAKELPARAM(to.x, to.y));
}

bool cursor_is_at(POINT point) {
    POINT cursor;
    return GetCursorPos(&cursor) && ScreenToClient(gesture_window, &cursor) &&
           cursor.x == point.x && cursor.y == point.y;
}

// The cursor was moved away behind our back: moved again, until the bound.
bool cursor_held() {
    if (gave_up || cursor_is_at(cursor_goal)) {
        return true;
    }
    if (GetTickCount() - move_deadline < 0x80000000u) {
        add_report({"cursor-lost", std::to_string(cursor_goal.x), std::to_string(cursor_goal.y)});
        gave_up = true;
        return true;  // go on; what the gesture meant to do shows whether it did
    }
    move_mouse(cursor_goal);
    return false;
}

void begin(HWND window, std::vector<GestureStep> steps) {
    gesture_window = window;
    gesture = std::move(steps);
    next_act = 0;
}

}  // namespace

void begin_mouse_move(HWND window, POINT to) {
    begin(window, {{Act::MoveTo, to}});
}

void begin_click(HWND window, POINT at) {
    begin(window, {{Act::MoveTo, at}, {Act::Press, at}, {Act::Hold, at}, {Act::Release, at}});
}

void begin_drag(HWND window, POINT from, POINT to) {
    begin(window, {{Act::MoveTo, from}, {Act::Press, from}, {Act::Hold, from},
                   {Act::MoveTo, to}, {Act::Hold, to}, {Act::Release, to}});
}

bool mouse_gesture_step() {
    while (next_act < gesture.size()) {
        const GestureStep& step = gesture[next_act];
        switch (step.act) {
        case Act::MoveTo:
            cursor_goal = step.point;
            move_deadline = GetTickCount() + CURSOR_BOUND_MS;
            gave_up = false;
            move_mouse(step.point);
            ++next_act;
            hold_frames_left = HOLD_FRAMES;
            return true;  // checked on the next frame, by what follows
        case Act::Press:
            if (!cursor_held()) return true;
            PostMessageA(gesture_window, WM_LBUTTONDOWN, MK_LBUTTON,
                         MAKELPARAM(step.point.x, step.point.y));
            ++next_act;
            hold_frames_left = HOLD_FRAMES;
            return true;
        case Act::Hold:
            if (!cursor_held()) return true;
            if (hold_frames_left-- > 0) return true;
            ++next_act;
            break;
        case Act::Release:
            if (!cursor_held()) return true;
            PostMessageA(gesture_window, WM_LBUTTONUP, 0, MAKELPARAM(step.point.x, step.point.y));
            ++next_act;
            break;
        }
    }
    // A lone move is over once the cursor stays where it was put.
    if (!gesture.empty() && gesture.back().act == Act::MoveTo && !cursor_held()) {
        return true;
    }
    gesture.clear();
    next_act = 0;
    return false;
}

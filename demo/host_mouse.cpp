#include "host_mouse.h"

#include <cstdint>
#include <string>
#include <vector>

#include "host_game_window.h"
#include "host_report.h"

namespace {

// Frames between a press or a release and what follows it, so that the game
// draws a frame with the button down, and has acted on the click before the
// script's next step (a wait that begins before the click is taken could be
// met by what was there before it).
constexpr int HOLD_FRAMES = 2;
// How long a cursor that will not stay put is moved again.
constexpr DWORD CURSOR_BOUND_MS = 20000;

enum class Act { MoveTo, Press, Hold, Release, Wheel };

struct GestureStep {
    Act act;
    POINT point;
    std::uint32_t notches = 0;  // Wheel: turned towards the player, scrolling down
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
    if (game_window_ways.real_input) {
        // As a mouse moves it: Raw Input and DirectInput see the move too.
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv(screen.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = MulDiv(screen.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &input, sizeof input);
        return;
    }
    PostMessageA(gesture_window, WM_MOUSEMOVE, 0, MAKELPARAM(to.x, to.y));
}

void left_button(POINT at, bool down) {
    if (game_window_ways.real_input) {
        send_mouse_input(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
        return;
    }
    PostMessageA(gesture_window, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, down ? MK_LBUTTON : 0,
                 MAKELPARAM(at.x, at.y));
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

// The wheel's message names the cursor's place on the screen.
void turn_wheel(POINT at, std::uint32_t notches) {
    if (game_window_ways.real_input) {
        send_mouse_input(MOUSEEVENTF_WHEEL,
                         static_cast<DWORD>(-static_cast<int>(notches) * WHEEL_DELTA));
        return;
    }
    POINT screen = at;
    ClientToScreen(gesture_window, &screen);
    const WORD delta = static_cast<WORD>(-static_cast<int>(notches) * WHEEL_DELTA);
    PostMessageA(gesture_window, WM_MOUSEWHEEL, MAKEWPARAM(0, delta),
                 MAKELPARAM(screen.x, screen.y));
}

POINT step_point(const ScriptStep& step, std::size_t first) {
    return POINT{static_cast<LONG>(step.numbers[first]),
                 static_cast<LONG>(step.numbers[first + 1])};
}

}  // namespace

void begin_mouse_step(HWND window, const ScriptStep& step) {
    const POINT at = step_point(step, 0);
    switch (step.kind) {
    case StepKind::Click:
        gesture = {{Act::MoveTo, at}, {Act::Press, at}, {Act::Hold, at}, {Act::Release, at},
                   {Act::Hold, at}};
        break;
    case StepKind::Drag: {
        const POINT to = step_point(step, 2);
        gesture = {{Act::MoveTo, at}, {Act::Press, at}, {Act::Hold, at},
                   {Act::MoveTo, to}, {Act::Hold, to}, {Act::Release, to}, {Act::Hold, to}};
        break;
    }
    case StepKind::Wheel:
        // Held there after the turn: the game reads the cursor's place with it.
        gesture = {{Act::MoveTo, at}, {Act::Hold, at}, {Act::Wheel, at, step.numbers[2]},
                   {Act::Hold, at}};
        break;
    default:
        gesture = {{Act::MoveTo, at}};
        break;
    }
    gesture_window = window;
    next_act = 0;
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
            left_button(step.point, true);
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
            left_button(step.point, false);
            ++next_act;
            hold_frames_left = HOLD_FRAMES;
            return true;
        case Act::Wheel:
            if (!cursor_held()) return true;
            turn_wheel(step.point, step.notches);
            ++next_act;
            hold_frames_left = HOLD_FRAMES;
            return true;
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

#include "host_capture.h"

#include "host_frame_clock.h"
#include "host_report.h"

namespace {

// Far above a frame's time under emulation, far below a scenario's bound.
constexpr DWORD FRAME_WAIT_BOUND_MS = 10000;

bool window_apart = false;

}  // namespace

void capture_on_window_thread(bool apart) { window_apart = apart; }

void note_capture_message(HWND window, UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
        SetCapture(window);
        break;
    case WM_LBUTTONUP:
        add_report({"button-up", GetCapture() == window ? "captured" : "not-captured"});
        ReleaseCapture();
        break;
    case WM_CAPTURECHANGED:
        add_report({"capture-changed"});
        if (window_apart) {
            add_report({"frame-wait", wait_for_frames(1, FRAME_WAIT_BOUND_MS) ? "ok" : "timeout"});
        }
        break;
    default:
        break;
    }
}

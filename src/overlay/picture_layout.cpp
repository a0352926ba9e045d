#include "overlay/picture_layout.h"

#include <imgui_internal.h>

#include <cmath>

namespace {

// The newest event already mapped: events stay queued from frame to frame
// when Dear ImGui spreads quick ones over several frames.
ImU32 last_mapped_event = 0;

// The mapping of the last frame: picture = (window - origin) * scale.
POINT mapped_origin{};
float mapped_scale_x = 1.0f;
float mapped_scale_y = 1.0f;

}  // namespace

void lay_out_in_picture(const PictureFrame& picture, HWND input_window) {
    ImGuiIO& io = ImGui::GetIO();
    // Shown in the input window itself (most games), the Win32 back end has
    // just set the display size to its client area: no call is needed.
    RECT shown{0, 0, static_cast<LONG>(io.DisplaySize.x), static_cast<LONG>(io.DisplaySize.y)};
    POINT origin{};
    mapped_origin = {};
    mapped_scale_x = mapped_scale_y = 1.0f;
    if (picture.width <= 0 || picture.height <= 0 ||
        (picture.window != input_window &&
         (!GetClientRect(picture.window, &shown) || !ClientToScreen(picture.window, &origin) ||
          !ScreenToClient(input_window, &origin))) ||
        shown.right <= 0 || shown.bottom <= 0) {
        return;  // nothing shown (a minimised window): the window's own size stands
    }
    io.DisplaySize = ImVec2(static_cast<float>(picture.width), static_cast<float>(picture.height));
    const float scale_x = static_cast<float>(picture.width) / static_cast<float>(shown.right);
    const float scale_y = static_cast<float>(picture.height) / static_cast<float>(shown.bottom);
    mapped_origin = origin;
    mapped_scale_x = scale_x;
    mapped_scale_y = scale_y;
    ImGuiContext& context = *ImGui::GetCurrentContext();
    for (ImGuiInputEvent& event : context.InputEventsQueue) {
        if (event.EventId <= last_mapped_event || event.Type != ImGuiInputEventType_MousePos ||
            event.MousePos.PosX == -FLT_MAX) {
            continue;  // mapped already, no position, or the mouse is away
        }
        event.MousePos.PosX = ImFloor((event.MousePos.PosX - origin.x) * scale_x);
        event.MousePos.PosY = ImFloor((event.MousePos.PosY - origin.y) * scale_y);
    }
    last_mapped_event = context.InputEventsNextEventId - 1;
}

RECT picture_rect_in_window(float left, float top, float right, float bottom) {
    // The window's pixels that reach into the rectangle; its right and bottom
    // edges are outside it, as a RECT's are.
    const auto at = [](float picture, float scale, LONG origin, float (*round)(float)) {
        return static_cast<LONG>(round(picture / scale)) + origin;
    };
    return RECT{at(left, mapped_scale_x, mapped_origin.x, std::floor),
                at(top, mapped_scale_y, mapped_origin.y, std::floor),
                at(right, mapped_scale_x, mapped_origin.x, std::ceil),
                at(bottom, mapped_scale_y, mapped_origin.y, std::ceil)};
}

#include "host_late_render.h"

namespace {

DWORD due = 0;
bool opened = false;

}  // namespace

void plan_late_render(DWORD delay_ms) { due = GetTickCount() + delay_ms; }

bool late_render_ready(HostRenderApi api, HWND window, int width, int height,
                       std::string& error) {
    if (opened) {
        return true;
    }
    if (static_cast<LONG>(GetTickCount() - due) < 0) {
        return false;
    }
    if (!load_render_module(api)) {
        error = "the render API's module is missing";
        return false;
    }
    opened = open_renderer(api, window, width, height, error);
    return opened;
}

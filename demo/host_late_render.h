// A game that loads its render API only when it makes its device, some time
// after it started and after its window exists.
#pragma once

#include <windows.h>

#include <string>

#include "host_render.h"

// From now on, `delay_ms` pass before late_render_ready opens the renderer.
void plan_late_render(DWORD delay_ms);

// Called each frame: false until the time has come; then loads the API's
// module and opens the renderer on the window, once, and answers true from
// then on. `error` says why opening failed.
bool late_render_ready(HostRenderApi api, HWND window, int width, int height,
                       std::string& error);

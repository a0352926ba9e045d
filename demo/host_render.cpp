#include "host_render.h"

bool parse_render_api(const std::string& name, HostRenderApi& api) {
    if (name == "none") {
        api = HostRenderApi::None;
    } else if (name == "d3d9") {
        api = HostRenderApi::D3D9;
    } else {
        return false;
    }
    return true;
}

bool load_render_module(HostRenderApi api) {
    switch (api) {
    case HostRenderApi::D3D9:
        return LoadLibraryA("d3d9.dll") != nullptr;
    case HostRenderApi::None:
        break;
    }
    return true;
}

bool open_renderer(HostRenderApi api, HWND window, int width, int height, std::string& error) {
    switch (api) {
    case HostRenderApi::D3D9:
        return d3d9_open(window, width, height, error);
    case HostRenderApi::None:
        break;
    }
    return true;
}

void render_frame(HostRenderApi api, const std::uint8_t rgb[3], const std::string& screenshot,
                  bool& saved) {
    saved = false;
    switch (api) {
    case HostRenderApi::D3D9:
        d3d9_frame(rgb, screenshot, saved);
        break;
    case HostRenderApi::None:
        // Nothing to present; a frame still passes, so that steps counted in
        // frames work the same.
        Sleep(16);
        break;
    }
}

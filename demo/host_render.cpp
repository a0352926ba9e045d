#include "host_render.h"

RenderQuirks render_quirks;

namespace {

struct ApiEntry {
    const char* name;
    HostRenderApi api;
    const char* module;  // loaded before the plug-in, as a game imports it
    bool (*open)(HWND, int, int, std::string&);
    bool (*frame)(const std::uint8_t[3], Picture*);
};

const ApiEntry apis[] = {
    {"none", HostRenderApi::None, nullptr, nullptr, nullptr},
    {"d3d9", HostRenderApi::D3D9, "d3d9.dll", d3d9_open, d3d9_frame},
    {"d3d10", HostRenderApi::D3D10, "d3d10.dll", d3d10_open, d3d10_frame},
    {"d3d11", HostRenderApi::D3D11, "d3d11.dll", d3d11_open, d3d11_frame},
    {"opengl", HostRenderApi::OpenGL, "opengl32.dll", opengl_open, opengl_frame},
};

const ApiEntry& entry(HostRenderApi api) {
    for (const ApiEntry& e : apis) {
        if (e.api == api) return e;
    }
    return apis[0];
}

}  // namespace

bool parse_render_api(const std::string& name, HostRenderApi& api) {
    for (const ApiEntry& e : apis) {
        if (name == e.name) {
            api = e.api;
            return true;
        }
    }
    return false;
}

bool load_render_module(HostRenderApi api) {
    const char* module = entry(api).module;
    return !module || LoadLibraryA(module) != nullptr;
}

bool open_renderer(HostRenderApi api, HWND window, int width, int height, std::string& error) {
    auto open = entry(api).open;
    return !open || open(window, width, height, error);
}

long reset_renderer(HostRenderApi api) {
    switch (api) {
    case HostRenderApi::D3D9: return d3d9_reset();
    case HostRenderApi::D3D10: return d3d10_resize();
    case HostRenderApi::D3D11: return d3d11_resize();
    default: return 0;
    }
}

int bindings_changed_by_present(HostRenderApi api) {
    switch (api) {
    case HostRenderApi::D3D10: return d3d10_bindings_changed();
    case HostRenderApi::D3D11: return d3d11_bindings_changed();
    default: return -1;
    }
}

bool render_frame(HostRenderApi api, const std::uint8_t rgb[3], Picture* picture) {
    if (auto frame = entry(api).frame) {
        return frame(rgb, picture);
    }
    // Nothing to present; a frame still passes, so that steps counted in
    // frames work the same.
    Sleep(16);
    return false;
}

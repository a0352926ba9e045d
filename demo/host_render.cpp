/*
 * Passes each rendering call of the host on to the functions of the chosen API. Name, module, open
 * and frame come from a table; the other calls go through switches, where an API without such a
 * function gives 0 or does nothing. A new API therefore needs a table row and a case in each
 * switch that applies to it.
 */
#include "host_render.h"

#include <dxgi1_2.h>

#include "host_device_calls.h"
#include "host_odd_state.h"
#include "host_report.h"

// The one shared copy: parse_options fills it from the command line, and present_swap_chain reads
// it at each present.
RenderQuirks render_quirks;

namespace {

// A null module, open or frame means that the API has no such step, and the callers below test for
// it.
struct ApiEntry {
    const char* name;
    HostRenderApi api;
    const char* module;  // loaded before the plug-in, as a game imports it
    bool (*open)(HWND, int, int, std::string&);
    bool (*frame)(const std::uint8_t[3], Picture*);
};

// "none" has to stay first, as entry() falls back to the first row for an API it does not find.
const ApiEntry apis[] = {
    {"none", HostRenderApi::None, nullptr, nullptr, nullptr},
    {"d3d9", HostRenderApi::D3D9, "d3d9.dll", d3d9_open, d3d9_frame},
    {"d3d10", HostRenderApi::D3D10, "d3d10.dll", d3d10_open, d3d10_frame},
    {"d3d11", HostRenderApi::D3D11, "d3d11.dll", d3d11_open, d3d11_frame},
    {"opengl", HostRenderApi::OpenGL, "opengl32.dll", opengl_open, opengl_frame},
    {"d3d8", HostRenderApi::D3D8, "d3d8.dll", d3d8_open, d3d8_frame},
    {"d3d7", HostRenderApi::D3D7, "ddraw.dll", d3d7_open, d3d7_frame},
};

const ApiEntry& entry(HostRenderApi api) {
    for (const ApiEntry& e : apis) {
        if (e.api == api) return e;
    }
    return apis[0];
}

}  // namespace

// The match is exact, case included. `api` is written only when a name matches.
bool parse_render_api(const std::string& name, HostRenderApi& api) {
    for (const ApiEntry& e : apis) {
        if (name == e.name) {
            api = e.api;
            return true;
        }
    }
    return false;
}

// An API without a module counts as loaded. The module handle is not kept, so the reference stays
// for the life of the process.
bool load_render_module(HostRenderApi api) {
    const char* module = entry(api).module;
    return !module || LoadLibraryA(module) != nullptr;
}

// With no open function this succeeds and leaves `error` untouched.
bool open_renderer(HostRenderApi api, HWND window, int width, int height, std::string& error) {
    auto open = entry(api).open;
    return !open || open(window, width, height, error);
}

long reset_renderer(HostRenderApi api) {
    switch (api) {
    case HostRenderApi::D3D9: return d3d9_reset();
    case HostRenderApi::D3D10: return d3d10_resize();
    case HostRenderApi::D3D11: return d3d11_resize();
    case HostRenderApi::D3D8: return d3d8_reset();
    case HostRenderApi::D3D7: return d3d7_reset();
    // OpenGL and none have nothing to reset here, and 0 reads as S_OK.
    default: return 0;
    }
}

long present_swap_chain(IDXGISwapChain* swap_chain, unsigned sync_interval, unsigned flags) {
    if (!render_quirks.present1) {
        return swap_chain->Present(sync_interval, flags);
    }
    IDXGISwapChain1* swap_chain1 = nullptr;
    // Present1 belongs to the newer interface, so the swap chain is asked for it each time. If it
    // has none, that error is returned and nothing is presented; there is no falling back to
    // Present.
    HRESULT result = swap_chain->QueryInterface(__uuidof(IDXGISwapChain1),
                                                reinterpret_cast<void**>(&swap_chain1));
    if (SUCCEEDED(result)) {
        // Zeroed parameters name no dirty rectangles and no scrolling, so the whole picture is
        // presented.
        const DXGI_PRESENT_PARAMETERS whole_picture{};
        result = swap_chain1->Present1(sync_interval, flags, &whole_picture);
        // Gives back QueryInterface's reference. One left over per frame would keep the swap chain
        // alive after closing.
        swap_chain1->Release();
    }
    return result;
}

long resize_renderer(HostRenderApi api, int width, int height) {
    switch (api) {
    case HostRenderApi::D3D9: return d3d9_resize(width, height);
    case HostRenderApi::D3D10: return d3d10_resize(width, height);
    case HostRenderApi::D3D11: return d3d11_resize(width, height);
    // opengl_resize's outcome is not passed on, so OpenGL always answers 0 here.
    case HostRenderApi::OpenGL: opengl_resize(width, height); return 0;
    case HostRenderApi::D3D8: return d3d8_resize(width, height);
    case HostRenderApi::D3D7: return d3d7_resize(width, height);
    default: return 0;
    }
}

// `keep_old` is handed on as it is, except to OpenGL, whose close takes no such choice.
void close_renderer(HostRenderApi api, bool keep_old) {
    switch (api) {
    case HostRenderApi::D3D9: d3d9_close(keep_old); break;
    case HostRenderApi::D3D10: d3d10_close(keep_old); break;
    case HostRenderApi::D3D11: d3d11_close(keep_old); break;
    case HostRenderApi::OpenGL: opengl_close(); break;
    case HostRenderApi::D3D8: d3d8_close(keep_old); break;
    case HostRenderApi::D3D7: d3d7_close(keep_old); break;
    default: break;
    }
}

long new_flip_swap_chain(HostRenderApi api) {
    switch (api) {
    case HostRenderApi::D3D10: return d3d10_new_swap_chain();
    case HostRenderApi::D3D11: return d3d11_new_swap_chain();
    default: return 0;
    }
}

long test_present(HostRenderApi api, const std::uint8_t rgb[3]) {
    switch (api) {
    case HostRenderApi::D3D10: return d3d10_test_present(rgb);
    case HostRenderApi::D3D11: return d3d11_test_present(rgb);
    default: return 0;
    }
}

// For Direct3D 10 and 11 the count of changed bindings comes before the API's own lines. The
// odd-state and device-call reports follow for every API, none included.
void report_renderer(HostRenderApi api) {
    switch (api) {
    case HostRenderApi::D3D9: d3d9_report(); break;
    case HostRenderApi::D3D8: d3d8_report(); break;
    case HostRenderApi::D3D7: d3d7_report(); break;
    case HostRenderApi::D3D10:
        add_report({"bindings-changed", std::to_string(d3d10_bindings_changed())});
        d3d10_report();
        break;
    case HostRenderApi::D3D11:
        add_report({"bindings-changed", std::to_string(d3d11_bindings_changed())});
        d3d11_report();
        break;
    default: break;
    }
    report_odd_state();
    report_device_calls();
}

// Gives back what the API's frame function answers. Without one the result is false and `picture`
// is not touched.
bool render_frame(HostRenderApi api, const std::uint8_t rgb[3], Picture* picture) {
    if (auto frame = entry(api).frame) {
        return frame(rgb, picture);
    }
    // Nothing to present; a frame still passes, so that steps counted in
    // frames work the same.
    Sleep(16);
    return false;
}

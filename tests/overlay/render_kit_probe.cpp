// Loads the given system modules, then asks the render-API kit what it
// detects; with "bind" it also hooks the API's frame method and presents one
// frame of a device of its own through it. Writes one line to REPORT:
//   <detect status> <api> <table size> [<bind status> <calls that reached the detour> <frame result>]
// With "each" it detects every API the overlay draws into on its own, and
// writes, for each one whose table it read, <api>:<table size>; for
// DirectDraw's, made of several devices' tables, followed by
// /<entries without a method> where there are any.
//
//   render_kit_probe REPORT [bind | each] module.dll...
#include <windows.h>

#include <d3d9.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "overlay/render_kit.h"

namespace {

int detour_calls = 0;
void* end_scene_original = nullptr;

HRESULT WINAPI counting_end_scene(IDirect3DDevice9* device) {
    ++detour_calls;
    return reinterpret_cast<HRESULT(WINAPI*)(IDirect3DDevice9*)>(end_scene_original)(device);
}

// A device of the probe's own, as a game has one, and one EndScene on it.
HRESULT end_one_scene() {
    HWND window = CreateWindowA("STATIC", "probe", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                                nullptr, nullptr, nullptr);
    auto create = reinterpret_cast<IDirect3D9*(WINAPI*)(UINT)>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("d3d9.dll"), "Direct3DCreate9")));
    IDirect3D9* d3d = create(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS params{};
    params.Windowed = TRUE;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = window;
    IDirect3DDevice9* device = nullptr;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device))) {
        return E_FAIL;
    }
    device->BeginScene();
    return device->EndScene();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return 64;
    }
    std::FILE* report = std::fopen(argv[1], "wb");
    const bool bind = argc > 2 && std::strcmp(argv[2], "bind") == 0;
    const bool each = argc > 2 && std::strcmp(argv[2], "each") == 0;
    for (int i = bind || each ? 3 : 2; i < argc; ++i) {
        if (!LoadLibraryA(argv[i])) {
            std::fprintf(report, "cannot load %s\n", argv[i]);
            return 2;
        }
    }
    if (each) {
        for (RenderApi api : {render_d3d9, render_d3d10, render_d3d11, render_opengl, render_d3d8,
                              render_d3d7}) {
            if (render_kit_detect(api) == kit_ok) {
                const std::vector<void*>& methods = render_kit_methods(api);
                std::fprintf(report, "%d:%u", api, static_cast<unsigned>(methods.size()));
                const auto missing =
                    api == render_d3d7 ? std::count(methods.begin(), methods.end(), nullptr) : 0;
                std::fprintf(report, missing ? "/%d " : " ", static_cast<int>(missing));
            }
        }
        std::fprintf(report, "\n");
        std::fclose(report);
        return 0;
    }
    RenderKitStatus status = render_kit_detect(render_auto);
    std::fprintf(report, "%d %d %u", status, render_kit_api(),
                 static_cast<unsigned>(render_kit_methods(render_kit_api()).size()));
    if (bind) {
        RenderKitStatus bound = render_kit_bind(render_kit_api(), 42, &end_scene_original,
                                                reinterpret_cast<void*>(&counting_end_scene));
        HRESULT result = end_one_scene();
        std::fprintf(report, " %d %d 0x%lx", bound, detour_calls,
                     static_cast<unsigned long>(result));
    }
    std::fprintf(report, "\n");
    std::fclose(report);
    return 0;
}

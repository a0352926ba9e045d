#include "overlay/render_kit.h"

#include <windows.h>

#include "hook/hook_table.h"
#include "overlay/render_kit_tables.h"

namespace {

RenderApi detected_api = render_none;
std::vector<void*> methods;

bool loaded(const char* module) { return GetModuleHandleA(module) != nullptr; }

bool module_of(RenderApi api) {
    switch (api) {
    case render_d3d9: return loaded("d3d9.dll");
    case render_d3d10: return loaded("d3d10.dll") && loaded("dxgi.dll");
    case render_d3d11: return loaded("d3d11.dll");
    case render_opengl: return loaded("opengl32.dll");
    default: return false;
    }
}

}  // namespace

RenderApi render_kit_loaded_api() {
    if (loaded("d3d9.dll")) return render_d3d9;
    if (loaded("d3d10.dll") && loaded("dxgi.dll")) return render_d3d10;
    if (loaded("d3d11.dll")) return render_d3d11;
    if (loaded("d3d12.dll")) return render_d3d12;
    if (loaded("opengl32.dll")) return render_opengl;
    if (loaded("vulkan-1.dll")) return render_vulkan;
    return render_none;
}

RenderKitStatus render_kit_detect(RenderApi api) {
    if (detected_api != render_none) {
        return kit_already_initialized;
    }
    if (api == render_auto) {
        api = render_kit_loaded_api();
        if (api == render_none) {
            return kit_module_not_found;
        }
    }
    if (api == render_d3d12 || api == render_vulkan || api <= render_none || api > render_auto) {
        return kit_not_supported;
    }
    if (!module_of(api)) {
        return kit_module_not_found;
    }
    std::vector<void*> table;
    bool read = api == render_d3d9    ? read_d3d9_methods(table)
                : api == render_d3d10 ? read_d3d10_methods(table)
                : api == render_d3d11 ? read_d3d11_methods(table)
                                      : read_opengl_functions(table);
    if (!read) {
        return kit_unknown_error;
    }
    hook_engine_init();  // already up is no error
    methods = std::move(table);
    detected_api = api;
    return kit_ok;
}

RenderApi render_kit_api() { return detected_api; }

RenderKitStatus render_kit_bind(std::uint16_t index, void** original, void* detour) {
    if (detected_api == render_none) {
        return kit_not_initialized;
    }
    if (index >= methods.size()) {
        return kit_bad_index;
    }
    if (hook_create(methods[index], detour, original) != hook_ok ||
        hook_enable(methods[index]) != hook_ok) {
        return kit_hook_failed;
    }
    return kit_ok;
}

const std::vector<void*>& render_kit_methods() { return methods; }

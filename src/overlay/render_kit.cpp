/*
 * Finds the addresses of a render API's methods and hooks them by index. An API's table is filled
 * in one of two ways: render_kit_detect runs that API's reader, and render_kit_take_table reads a
 * device the game has made. Whichever succeeds first settles it, and both then answer
 * kit_already_initialized for that API. render_kit_bind needs a filled table, so it comes after
 * one of them. Nothing here locks the tables, so calls that fill or use them must take turns.
 */
#include "overlay/render_kit.h"

#include <windows.h>

#include <array>

#include "hook/hook_table.h"
#include "overlay/render_kit_tables.h"

namespace {

RenderApi detected_api = render_none;
// Per thread, so that a device the game makes on another thread while a reader runs is not taken
// for one of the reader's.
thread_local bool making_devices = false;
// Indexed by RenderApi; an API's table is read once.
std::array<std::vector<void*>, RENDER_API_COUNT> tables;

// Guards the indexing of `tables`: render_auto is a request to choose, not an API with a table.
bool is_api(RenderApi api) {
    return api > render_none && api < RENDER_API_COUNT && api != render_auto;
}

bool loaded(const char* module) { return GetModuleHandleA(module) != nullptr; }

// The modules an API needs, the first being the one that stands for it.
std::vector<const char*> modules_of(RenderApi api) {
    switch (api) {
    case render_d3d9: return {"d3d9.dll"};
    case render_d3d10: return {"d3d10.dll", "dxgi.dll"};
    case render_d3d11: return {"d3d11.dll"};
    case render_opengl: return {"opengl32.dll"};
    case render_d3d12: return {"d3d12.dll"};
    case render_vulkan: return {"vulkan-1.dll"};
    case render_d3d8: return {"d3d8.dll"};
    case render_d3d7: return {"ddraw.dll"};
    default: return {};
    }
}

bool read_methods(RenderApi api, std::vector<void*>& table) {
    switch (api) {
    case render_d3d9: return read_d3d9_methods(table);
    case render_d3d10: return read_d3d10_methods(table);
    case render_d3d11: return read_d3d11_methods(table);
    case render_d3d8: return read_d3d8_methods(table);
    case render_d3d7: return read_d3d7_methods(table);
    // Only OpenGL gets here: render_kit_detect has turned away Direct3D 12, Vulkan and values that
    // are no API.
    default: return read_opengl_functions(table);
    }
}

// Loads each module once more. On Windows the loader tells of a new module
// before its initialisation has run; this waits until it has. The reference
// is kept when the table is read: the hooks are written into the module's
// code, which must not go while they are there.
std::vector<HMODULE> hold_modules(RenderApi api) {
    std::vector<HMODULE> held;
    for (const char* module : modules_of(api)) {
        if (HMODULE handle = LoadLibraryA(module)) {
            held.push_back(handle);
        }
    }
    return held;
}

}  // namespace

// The order decides when several are loaded: with d3d9.dll and d3d11.dll both present the answer
// is render_d3d9. Direct3D 12 comes before OpenGL, so with just those two render_auto ends in
// kit_not_supported.
RenderApi render_kit_loaded_api() {
    if (loaded("d3d9.dll")) return render_d3d9;
    if (loaded("d3d10.dll") && loaded("dxgi.dll")) return render_d3d10;
    if (loaded("d3d11.dll")) return render_d3d11;
    if (loaded("d3d12.dll")) return render_d3d12;
    if (loaded("d3d8.dll")) return render_d3d8;
    if (loaded("ddraw.dll")) return render_d3d7;
    if (loaded("opengl32.dll")) return render_opengl;
    if (loaded("vulkan-1.dll")) return render_vulkan;
    return render_none;
}

bool render_kit_module_loaded(RenderApi api) {
    const std::vector<const char*> modules = modules_of(api);
    for (const char* module : modules) {
        if (!loaded(module)) {
            return false;
        }
    }
    // An API without a module list passes the loop untested; it must not count as loaded.
    return !modules.empty();
}

RenderKitStatus render_kit_detect(RenderApi api) {
    if (api == render_auto) {
        api = render_kit_loaded_api();
        if (api == render_none) {
            return kit_module_not_found;
        }
    }
    if (api == render_d3d12 || api == render_vulkan || !is_api(api)) {
        return kit_not_supported;
    }
    if (!tables[api].empty()) {
        return kit_already_initialized;
    }
    if (!render_kit_module_loaded(api)) {
        return kit_module_not_found;
    }
    const std::vector<HMODULE> held = hold_modules(api);
    std::vector<void*> table;
    making_devices = true;
    // A module that failed to load is missing from `held`: for Direct3D 10, one handle against two
    // names means the reader is not run.
    const bool read = held.size() == modules_of(api).size() && read_methods(api, table);
    making_devices = false;
    if (!read) {
        // Gives back the references just taken. The table stays empty, so a later call can try
        // again.
        for (HMODULE module : held) {
            FreeLibrary(module);
        }
        return kit_unknown_error;
    }
    hook_engine_init();  // already up is no error
    tables[api] = std::move(table);
    detected_api = api;
    return kit_ok;
}

// Makes no device of its own, so making_devices stays as it was.
RenderKitStatus render_kit_take_table(RenderApi api, void* game_device) {
    if (api != render_d3d9 && api != render_d3d8) {
        return kit_not_supported;
    }
    if (!tables[api].empty()) {
        return kit_already_initialized;
    }
    hold_modules(api);  // its code is about to be hooked
    std::vector<void*> table;
    if (api == render_d3d9) {
        append_d3d9_methods(table, game_device);
    } else {
        append_methods(table, game_device, D3D8_DEVICE_METHOD_COUNT);
    }
    hook_engine_init();
    tables[api] = std::move(table);
    detected_api = api;
    return kit_ok;
}

bool render_kit_making_devices() { return making_devices; }

RenderApi render_kit_api() { return detected_api; }

RenderKitStatus render_kit_bind(RenderApi api, std::uint16_t index, void** original,
                                void* detour) {
    if (!is_api(api) || tables[api].empty()) {
        return kit_not_initialized;
    }
    const std::vector<void*>& methods = tables[api];
    // A table may have null entries for methods that were not found; they are refused like an
    // index past the end.
    if (index >= methods.size() || methods[index] == nullptr) {
        return kit_bad_index;
    }
    // `original` goes to the create step, before the enable step lets calls reach the detour,
    // which calls on through it.
    if (hook_create(methods[index], detour, original) != hook_ok ||
        hook_enable(methods[index]) != hook_ok) {
        return kit_hook_failed;
    }
    return kit_ok;
}

const std::vector<void*>& render_kit_methods(RenderApi api) {
    // Static, because a reference is returned. A valid API not read yet also gives an empty table,
    // so check before indexing.
    static const std::vector<void*> none;
    return is_api(api) ? tables[api] : none;
}

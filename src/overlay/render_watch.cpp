#include "overlay/render_watch.h"

#include "overlay/game_window.h"
#include "overlay/render_hooks.h"
#include "overlay/render_kit.h"
#include "player/player.h"

namespace {

// The loader's DLL notifications (ntdll, Windows Vista and later, Wine).
constexpr ULONG DLL_LOADED = 1;
using DllNotification = VOID(CALLBACK*)(ULONG reason, const void* data, void* context);
using RegisterDllNotification = LONG(NTAPI*)(ULONG flags, DllNotification notification,
                                             void* context, void** cookie);
using UnregisterDllNotification = LONG(NTAPI*)(void* cookie);

HANDLE module_loaded = CreateEventA(nullptr, FALSE, FALSE, nullptr);

// Runs under the loader lock: it only wakes the watching thread.
VOID CALLBACK on_dll_notification(ULONG reason, const void*, void*) {
    if (reason == DLL_LOADED) {
        SetEvent(module_loaded);
    }
}

template <typename Function>
Function ntdll_function(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), name)));
}

// Binds the hooks when another render API than the one tried last has
// become the first one loaded; answers whether they are bound now.
bool bind_if_new(RenderApi& tried) {
    const RenderApi loaded = render_kit_loaded_api();
    if (loaded == tried || render_kit_api() != render_none) {
        return false;
    }
    tried = loaded;
    return bind_render_hooks() == RenderBinding::bound;
}

DWORD WINAPI watch_render_api(LPVOID tried_at_start) {
    auto tried = static_cast<RenderApi>(reinterpret_cast<std::intptr_t>(tried_at_start));
    void* cookie = nullptr;
    const auto watch_loads = ntdll_function<RegisterDllNotification>("LdrRegisterDllNotification");
    const bool told_of_loads =
        module_loaded && watch_loads && watch_loads(0, on_dll_notification, nullptr, &cookie) == 0;
    bool music_started = false;
    // The first look also covers what was loaded before the notifications began.
    for (bool modules_changed = true;; ) {
        if (modules_changed && bind_if_new(tried)) {
            break;  // its first frame starts the player, unless it plays already
        }
        if (!music_started) {
            if (HWND window = find_main_window()) {
                start_player(window);
                music_started = true;
            }
        }
        // After a detection whose binding failed the kit tries nothing more.
        if (music_started && render_kit_api() != render_none) {
            break;
        }
        const DWORD wait = music_started && told_of_loads ? INFINITE : WATCH_PERIOD_MS;
        modules_changed = WaitForSingleObject(module_loaded, wait) == WAIT_OBJECT_0 || !told_of_loads;
    }
    if (told_of_loads) {
        if (const auto unwatch =
                ntdll_function<UnregisterDllNotification>("LdrUnregisterDllNotification")) {
            unwatch(cookie);
        }
    }
    return 0;
}

}  // namespace

bool start_render_watch() {
    const auto tried = reinterpret_cast<LPVOID>(static_cast<std::intptr_t>(render_kit_loaded_api()));
    HANDLE thread = CreateThread(nullptr, 0, watch_render_api, tried, 0, nullptr);
    if (thread == nullptr) {
        return false;
    }
    CloseHandle(thread);
    return true;
}

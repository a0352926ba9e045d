#include "overlay/render_watch.h"

#include <algorithm>

#include "overlay/game_input_hooks.h"
#include "overlay/game_window.h"
#include "overlay/render_hooks.h"
#include "player/player.h"

namespace {

// The loader's DLL notifications (ntdll, Windows Vista and later, Wine).
constexpr ULONG DLL_LOADED = 1;
using DllNotification = VOID(CALLBACK*)(ULONG reason, const void* data, void* context);
using RegisterDllNotification = LONG(NTAPI*)(ULONG flags, DllNotification notification,
                                             void* context, void** cookie);

HANDLE module_loaded = CreateEventA(nullptr, FALSE, FALSE, nullptr);

// Runs under the loader lock, before the new module's initialisation: it only
// wakes the watching thread (whose detection waits for that initialisation).
VOID CALLBACK on_dll_notification(ULONG reason, const void*, void*) {
    if (reason == DLL_LOADED) {
        SetEvent(module_loaded);
    }
}

bool watch_loads() {
    const auto watch = reinterpret_cast<RegisterDllNotification>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "LdrRegisterDllNotification")));
    void* cookie = nullptr;
    return module_loaded && watch && watch(0, on_dll_notification, nullptr, &cookie) == 0;
}

// How long `deadline` is away, 0 once it has passed.
DWORD until(DWORD deadline) {
    const auto left = static_cast<LONG>(deadline - GetTickCount());
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

DWORD WINAPI watch_render_api(LPVOID) {
    const bool told_of_loads = watch_loads();
    bool music_started = false;
    bool hooks_bound = false;
    bool window_seen = false;
    DWORD music_due = 0;
    bool retry_pending = false;
    DWORD retry_due = 0;
    // The first look also covers what was loaded before the notifications began.
    for (bool look = true;;) {
        if (look || (retry_pending && until(retry_due) == 0)) {
            bind_game_input_hooks();  // XInput, DirectInput or WinMM come as DLLs too
            const RenderBinding binding = bind_render_hooks();
            hooks_bound = binding.bound;
            retry_pending = binding.try_again;
            retry_due = GetTickCount() + DETECTION_RETRY_MS;
        }
        if (!music_started) {
            if (HWND window = find_main_window()) {
                if (!window_seen) {
                    window_seen = true;
                    music_due = GetTickCount() + (hooks_bound ? FRAME_WAIT_MS : 0);
                }
                // Nothing when a frame has started the player already.
                if (!hooks_bound || until(music_due) == 0) {
                    start_player(window);
                    music_started = true;
                }
            }
        }
        if (hooks_bound) {
            keep_render_hooks_in_place();  // where no frame of ours runs any more
        }
        DWORD wait = told_of_loads ? INFINITE : WATCH_PERIOD_MS;
        if (!music_started) {
            wait = WATCH_PERIOD_MS;
        } else if (retry_pending) {
            wait = std::min(wait, until(retry_due));
        }
        if (hooks_bound) {
            wait = std::min(wait, HOOK_CHECK_PERIOD_MS);
        }
        look = WaitForSingleObject(module_loaded, wait) == WAIT_OBJECT_0 || !told_of_loads;
    }
    return 0;
}

}  // namespace

bool start_render_watch() {
    HANDLE thread = CreateThread(nullptr, 0, watch_render_api, nullptr, 0, nullptr);
    if (thread == nullptr) {
        return false;
    }
    CloseHandle(thread);
    return true;
}

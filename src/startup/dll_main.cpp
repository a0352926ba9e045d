// The loader's entry into the plug-in. The attach notification runs under the
// loader lock, so it only starts the start-up thread. When the process ends
// (its other threads already stopped) a volume set in its last seconds is
// stored.
#include <windows.h>

#include "player/player.h"
#include "startup/startup.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr) {
        store_volume_at_exit();
    }
    if (reason != DLL_PROCESS_ATTACH) {
        return FALSE;
    }
    module_handle = module;
    DisableThreadLibraryCalls(module_handle);
    CreateThread(nullptr, 0, startup_thread, module_handle, 0, nullptr);
    return TRUE;
}

// The loader's entry into the plug-in. The attach notification runs under the
// loader lock, so it only starts the start-up thread.
#include <windows.h>

#include "startup/startup.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) {
        return FALSE;
    }
    module_handle = module;
    DisableThreadLibraryCalls(module_handle);
    CreateThread(nullptr, 0, startup_thread, module_handle, 0, nullptr);
    return TRUE;
}

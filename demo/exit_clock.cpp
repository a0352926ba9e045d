// A library that the demo host loads before the plug-in
// (--load-module zyn_exit_clock.dll): as the process ends, the loader runs
// its detach after the plug-in's, so the tick count it writes then
// (GetTickCount64, in ms, into the file that ZYN_EXIT_CLOCK names) says when
// the plug-in had let the process go. Beside the host's "closed" record, the
// time from the game's window closing to the end of the process.
#include <windows.h>

#include <string>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason != DLL_PROCESS_DETACH || reserved == nullptr) {
        return TRUE;
    }
    char path[MAX_PATH] = {};
    if (GetEnvironmentVariableA("ZYN_EXIT_CLOCK", path, sizeof path) == 0) {
        return TRUE;
    }
    const std::string ticks = std::to_string(GetTickCount64()) + "\n";
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, ticks.data(), static_cast<DWORD>(ticks.size()), &written, nullptr);
        CloseHandle(file);
    }
    return TRUE;
}

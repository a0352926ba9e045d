/*
 * Runs as an exception filter: names a dump by the local time, writes it, then waits on a message
 * box before letting the handler run.
 */
#include "startup/crash_dump.h"

#include <dbghelp.h>

#include <cstdio>
#include <cstring>
#include <ctime>

EXCEPTION_POINTERS* crash_exception_pointers = nullptr;

LONG write_crash_dump(EXCEPTION_POINTERS* pointers) {
    crash_exception_pointers = pointers;
    char message[1024];
    std::memset(message, 0, sizeof message);

    char name[260] = {};
    std::time_t now = std::time(nullptr);
    // Only the start-up thread ever gets here: the shared buffer of localtime is safe.
    std::strftime(name, sizeof name, "zyn-%Y%m%d%H%M%S.dmp", std::localtime(&now));
    std::snprintf(message, sizeof message - 1, "A minidump has been written to %s.", name);

    HANDLE file = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without a file there is no dump and no message box, yet the handler still runs.
    if (file == INVALID_HANDLE_VALUE) {
        return EXCEPTION_EXECUTE_HANDLER;
    }
    MINIDUMP_EXCEPTION_INFORMATION information{};
    // A filter runs on the thread that raised the exception, so the current thread is the one the
    // pointers describe.
    information.ThreadId = GetCurrentThreadId();
    information.ExceptionPointers = crash_exception_pointers;
    // The pointers are addresses in this process, which writes its own dump.
    information.ClientPointers = FALSE;
    MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                      &information, nullptr, nullptr);
    MessageBoxA(nullptr, message, "ZYN", MB_ICONERROR);
    CloseHandle(file);
    return EXCEPTION_EXECUTE_HANDLER;
}

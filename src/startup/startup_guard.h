// An exception guard for one thread's work, like __try/__except: a fault or a
// thrown C++ error inside `body` is handed to `filter` with its exception
// pointers; when the filter answers EXCEPTION_EXECUTE_HANDLER, `handler` runs
// and must not return (it ends the thread).
#pragma once

#include <windows.h>

// Exception code under which a thrown C++ error reaches the filter; its first
// parameter is the error's what() text.
constexpr DWORD THROWN_ERROR_CODE = 0xE05A594E;

using GuardedBody = void (*)(void* context);
using GuardFilter = LONG (*)(EXCEPTION_POINTERS* pointers);
using GuardHandler = void (*)(void* context);

void run_guarded(GuardedBody body, void* context, GuardFilter filter, GuardHandler handler);

/*
 * Looks a function up through the current context first and falls back to the export of an
 * opengl32.dll that is already loaded, never loading it.
 */
#include "overlay/opengl_export.h"

#include <windows.h>

#include <cstdint>

void* opengl32_function(const char* name) {
    HMODULE opengl = GetModuleHandleA("opengl32.dll");
    return opengl ? reinterpret_cast<void*>(GetProcAddress(opengl, name)) : nullptr;
}

void* opengl_function(const char* name) {
    using ContextFunction = PROC(WINAPI*)(LPCSTR);
    static const auto context_function =
        reinterpret_cast<ContextFunction>(opengl32_function("wglGetProcAddress"));
    void* function =
        context_function ? reinterpret_cast<void*>(context_function(name)) : nullptr;
    // Some drivers answer 1, 2, 3 or -1 for what they lack.
    const auto value = reinterpret_cast<std::intptr_t>(function);
    // The range includes null, which wglGetProcAddress commonly gives for OpenGL 1.1 functions.
    if (value >= -1 && value <= 3) {
        function = opengl32_function(name);
    }
    return function;
}

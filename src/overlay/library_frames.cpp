/*
 * Tells a thread's own frames from presents made inside another present or on a render library's
 * thread. It keeps two values per thread: the depth of presents under way, which PresentUnderWay
 * raises and lowers, and the cached answer about the thread's start. is_library_present must be
 * asked before the caller creates its own PresentUnderWay, or it would always answer true.
 */
#include "overlay/library_frames.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

// What the thread is inside of; and whether a render library started it,
// found on its first present (0 not yet known, 1 yes, 2 no).
thread_local int presents_under_way = 0;
thread_local int started_by_library = 0;

constexpr const char* RENDER_LIBRARIES[] = {
    "d3d8.dll",   "d3d9.dll",      "d3d10.dll",    "d3d10_1.dll",  "d3d10core.dll",
    "d3d11.dll",  "d3d12.dll",     "dxgi.dll",     "ddraw.dll",    "opengl32.dll",
    "wined3d.dll", "vulkan-1.dll",
};

// ThreadQuerySetWin32StartAddress: the address the thread was started at.
constexpr int THREAD_START_ADDRESS = 9;
using QueryThread = LONG(NTAPI*)(HANDLE thread, int what, void* answer, ULONG size, ULONG* written);

bool thread_started_by_render_library() {
    static const auto query = reinterpret_cast<QueryThread>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
    void* start = nullptr;
    HMODULE module = nullptr;
    // Any step that fails counts as not a library's thread. The module is found from an address
    // inside it, and its reference count is left alone, so there is no handle to free.
    if (query == nullptr ||
        query(GetCurrentThread(), THREAD_START_ADDRESS, &start, sizeof start, nullptr) != 0 ||
        !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const char*>(start), &module)) {
        return false;
    }
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    std::string name = path;
    // Without a separator find_last_of gives npos, and npos + 1 is 0, which keeps the whole
    // string.
    name = name.substr(name.find_last_of("\\/") + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(std::begin(RENDER_LIBRARIES), std::end(RENDER_LIBRARIES), name) !=
           std::end(RENDER_LIBRARIES);
}

}  // namespace

bool is_library_present() {
    if (presents_under_way > 0) {
        return true;
    }
    if (started_by_library == 0) {
        started_by_library = thread_started_by_render_library() ? 1 : 2;
    }
    return started_by_library == 1;
}

// A count and not a flag: when a nested present ends, 2 goes back to 1 and the outer one still
// counts as under way.
PresentUnderWay::PresentUnderWay() { ++presents_under_way; }

PresentUnderWay::~PresentUnderWay() { --presents_under_way; }

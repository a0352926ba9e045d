/*
 * Loads the plug-in from the host's folder and reports what its start-up did to the process.
 * Before the load it takes a hash of the game's memory and the set of running threads; afterwards
 * it compares against them to find the start-up thread and any change. The report follows at once
 * or in a later call, so the path, the hash and the thread handle are kept between the two.
 */
#include "host_plugin_loader.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "host_report.h"
#include "startup/host_game.h"

namespace {

// The module the load gave, for an outside FreeLibrary.
HMODULE plugin = nullptr;

std::set<DWORD> own_threads() {
    std::set<DWORD> ids;
    // A thread snapshot covers the whole system whatever process is named, hence the test of the
    // owner below.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) {
            ids.insert(entry.th32ThreadID);
        }
        // Thread32Next can overwrite dwSize with the number of bytes it wrote, so it is set again
        // before each call.
        entry.dwSize = sizeof entry;
    }
    CloseHandle(snapshot);
    return ids;
}

// The preferred base address and size of a DLL file, from its PE header.
bool preferred_placement(const std::string& path, std::uint32_t& base, std::uint32_t& size) {
    std::ifstream in(path, std::ios::binary);
    char header[0x400] = {};
    in.read(header, sizeof header);
    std::uint32_t pe = 0;
    std::memcpy(&pe, header + 0x3c, 4);
    // The last field read ends at pe + 0x54 and must lie within the 0x400 bytes read: a header at
    // 0x3ac still fits, one at 0x3ad does not. On false, `base` and `size` are left as they were.
    if (!in.gcount() || pe + 0x54 > sizeof header) {
        return false;
    }
    std::memcpy(&base, header + pe + 0x34, 4);   // OptionalHeader.ImageBase
    std::memcpy(&size, header + pe + 0x50, 4);   // OptionalHeader.SizeOfImage
    return true;
}

// A 64-bit FNV-1a hash of the bytes from 0x400000 up to and including the four at FLOW_STATE. They
// are read in place, so the whole range must be readable.
std::uint64_t game_region_hash() {
    std::uint64_t hash = 14695981039346656037ull;
    for (auto at = reinterpret_cast<const std::uint8_t*>(0x400000);
         at < reinterpret_cast<const std::uint8_t*>(host::FLOW_STATE + 4); ++at) {
        hash = (hash ^ *at) * 1099511628211ull;
    }
    return hash;
}

// The first of the threads made since `before`: the start-up thread that the
// plug-in's attach handler made. Null when it has ended already.
HANDLE first_new_thread(const std::set<DWORD>& before) {
    HANDLE first = nullptr;
    ULONGLONG first_made = ~0ull;
    for (DWORD id : own_threads()) {
        // Threads known before the load are not opened. One that ended since the snapshot may fail
        // to open and is passed over.
        HANDLE thread = before.count(id) ? nullptr
                                         : OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, id);
        FILETIME made{}, exited, kernel, user;
        if (!thread || !GetThreadTimes(thread, &made, &exited, &kernel, &user)) {
            if (thread) CloseHandle(thread);
            continue;
        }
        const ULONGLONG at = (ULONGLONG{made.dwHighDateTime} << 32) | made.dwLowDateTime;
        // Keeps the earliest creation time and closes every other handle. The caller owns the one
        // returned.
        if (at < first_made) {
            if (first) CloseHandle(first);
            first = thread;
            first_made = at;
        } else {
            CloseHandle(thread);
        }
    }
    return first;
}

}  // namespace

namespace {

std::string plugin_path;
std::uint64_t region_before = 0;
HANDLE startup_thread = nullptr;  // until it is reported

}  // namespace

void free_plugin() {
    char path[MAX_PATH] = {};
    // The path is asked for first, as the handle may mean nothing once the module is gone.
    GetModuleFileNameA(plugin, path, MAX_PATH);
    FreeLibrary(plugin);
    add_report({"plugin-after-free", GetModuleHandleA(path) ? "loaded" : "unloaded"});
}

void load_plugin(bool occupy_plugin_base, bool wait) {
    char own_path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, own_path, MAX_PATH);
    std::string path = own_path;
    // Cuts after the last backslash: "C:\demo\host.exe" becomes "C:\demo\" plus the plug-in's
    // name.
    path = path.substr(0, path.find_last_of('\\') + 1) + "zyn.x86.asi";
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        fail(4, "the plug-in is missing: " + path);
    }
    std::uint32_t preferred = 0, size = 0;
    preferred_placement(path, preferred, size);
    if (occupy_plugin_base) {
        // Fails only when something sits there already, which moves it as well.
        VirtualAlloc(reinterpret_cast<void*>(preferred), size, MEM_RESERVE, PAGE_NOACCESS);
    }
    // Both are taken before LoadLibraryA, as the plug-in's attach handler already runs inside that
    // call.
    region_before = game_region_hash();
    std::set<DWORD> before = own_threads();
    plugin = LoadLibraryA(path.c_str());
    if (!plugin) {
        fail(4, "cannot load the plug-in " + path + " (error " + std::to_string(GetLastError()) + ")");
    }
    add_report({"plugin", "loaded"});
    add_report({"plugin-base", hex(reinterpret_cast<std::uint32_t>(plugin)), hex(preferred)});
    plugin_path = path;
    startup_thread = first_new_thread(before);
    if (wait) {
        report_plugin_startup();
    }
}

void report_plugin_startup() {
    // An empty path means nothing is left to report: no load yet, or its report is already made.
    if (plugin_path.empty()) {
        return;
    }
    const std::string path = std::exchange(plugin_path, {});
    if (HANDLE thread = std::exchange(startup_thread, nullptr)) {
        // After a minute without an end the "startup" line is left out; the lines below are still
        // reported.
        if (WaitForSingleObject(thread, 60000) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeThread(thread, &code);
            add_report({"startup", hex(code)});
        }
        CloseHandle(thread);
    }
    add_report({"plugin-after-startup", GetModuleHandleA(path.c_str()) ? "loaded" : "unloaded"});
    add_report({"region", game_region_hash() == region_before ? "unchanged" : "changed"});
    // Address and number of bytes to show. Each byte becomes two hex digits, so a 5-byte place
    // gives ten.
    const std::pair<std::uintptr_t, int> places[] = {
        {host::PATCH_RETURN, 1}, {host::PATCH_SHORT_JUMP, 1}, {host::PATCH_JUMP_1, 5},
        {host::PATCH_JUMP_2, 5}, {host::PATCH_HANDLER_JUMP, 5}};
    for (auto [address, length] : places) {
        std::string bytes;
        for (int i = 0; i < length; ++i) {
            char text[4];
            std::snprintf(text, sizeof text, "%02x", reinterpret_cast<const std::uint8_t*>(address)[i]);
            bytes += text;
        }
        add_report({"patch", hex(address), bytes});
    }
}


// Starts a Windows program with the ASI plug-ins of its folder loaded before
// any of the program's own code runs, as an ASI loader does: the program is
// created suspended, a thread of the program's loads each "*.asi" file beside
// it with LoadLibraryA, and only then does the program's main thread run.
// Waits for the program and ends with its exit code.
//
//   zyn_asi_launcher PROGRAM.exe [ARGUMENT...]
//
// Prints "loaded <file>" for each plug-in and, at the end, "exit <the
// program's exit code>" (for a caller that cannot see the launcher's own, such
// as a program started through Wine's explorer). Exit codes besides the program's:
// 120 bad command line, 121 the program cannot be started, 122 a plug-in
// cannot be loaded (the program is then ended before it ran).
//
// The plug-in's path reaches the program through a section mapped into it:
// writing into another process's memory is not available everywhere (Wine
// under a user-mode emulator refuses it), mapping a section into it is.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int BAD_COMMAND_LINE = 120;
constexpr int PROGRAM_NOT_STARTED = 121;
constexpr int PLUGIN_NOT_LOADED = 122;
// Loading under an emulator takes seconds; a plug-in that takes minutes is stuck.
constexpr DWORD LOAD_BOUND_MS = 180000;

constexpr ULONG VIEW_UNMAP = 2;  // SECTION_INHERIT: the view is not inherited
using NtMapViewOfSectionFunction = LONG(WINAPI*)(HANDLE section, HANDLE process, void** base,
                                                 ULONG_PTR zero_bits, SIZE_T commit_size,
                                                 LARGE_INTEGER* offset, SIZE_T* view_size,
                                                 ULONG inherit, ULONG allocation_type,
                                                 ULONG protection);
using NtUnmapViewOfSectionFunction = LONG(WINAPI*)(HANDLE process, void* base);

template <typename Function>
Function look_up(const char* module, const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(module), name)));
}

std::string quoted(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
        return argument;
    }
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::vector<std::string> plugins_in(const std::string& folder) {
    std::vector<std::string> paths;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*.asi").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return paths;
    }
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            paths.push_back(folder + "\\" + found.cFileName);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Loads `path` into `process` from a thread of its own; "" on success, else
// what went wrong.
std::string load_into(HANDLE process, const std::string& path) {
    auto map_view = look_up<NtMapViewOfSectionFunction>("ntdll.dll", "NtMapViewOfSection");
    auto unmap_view = look_up<NtUnmapViewOfSectionFunction>("ntdll.dll", "NtUnmapViewOfSection");
    // The same address in every process: system libraries share their base.
    auto load_library = look_up<LPTHREAD_START_ROUTINE>("kernel32.dll", "LoadLibraryA");
    if (!map_view || !unmap_view || !load_library) {
        return "the system lacks NtMapViewOfSection or LoadLibraryA";
    }

    const DWORD size = static_cast<DWORD>(path.size() + 1);
    HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size,
                                        nullptr);
    if (!section) {
        return "cannot create a section (error " + std::to_string(GetLastError()) + ")";
    }
    void* local = MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, size);
    if (!local) {
        CloseHandle(section);
        return "cannot map the section here (error " + std::to_string(GetLastError()) + ")";
    }
    std::copy(path.c_str(), path.c_str() + size, static_cast<char*>(local));
    UnmapViewOfFile(local);

    void* remote = nullptr;
    SIZE_T view_size = 0;
    const LONG status = map_view(section, process, &remote, 0, 0, nullptr, &view_size,
                                 VIEW_UNMAP, 0, PAGE_READONLY);
    CloseHandle(section);
    if (status < 0) {
        char text[64];
        std::snprintf(text, sizeof text, "cannot map the section there (status 0x%08lx)",
                      static_cast<unsigned long>(status));
        return text;
    }

    std::string error;
    HANDLE thread = CreateRemoteThread(process, nullptr, 0, load_library, remote, 0, nullptr);
    if (!thread) {
        error = "cannot start a thread there (error " + std::to_string(GetLastError()) + ")";
    } else if (WaitForSingleObject(thread, LOAD_BOUND_MS) != WAIT_OBJECT_0) {
        error = "LoadLibraryA did not return within " + std::to_string(LOAD_BOUND_MS / 1000) +
                " s";
    } else {
        DWORD module = 0;
        if (!GetExitCodeThread(thread, &module) || module == 0) {
            error = "LoadLibraryA failed";
        }
    }
    if (thread) {
        CloseHandle(thread);
    }
    if (error.empty()) {
        unmap_view(process, remote);
    }
    return error;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zyn_asi_launcher PROGRAM.exe [ARGUMENT...]\n");
        return BAD_COMMAND_LINE;
    }
    char full[MAX_PATH];
    if (!GetFullPathNameA(argv[1], MAX_PATH, full, nullptr)) {
        std::fprintf(stderr, "zyn_asi_launcher: bad program path %s\n", argv[1]);
        return BAD_COMMAND_LINE;
    }
    const std::string program = full;
    std::string command_line = quoted(program);
    for (int i = 2; i < argc; ++i) {
        command_line += " " + quoted(argv[i]);
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "zyn_asi_launcher: cannot start %s (error %lu)\n", program.c_str(),
                     GetLastError());
        return PROGRAM_NOT_STARTED;
    }

    for (const std::string& plugin : plugins_in(folder_of(program))) {
        const std::string error = load_into(process.hProcess, plugin);
        if (!error.empty()) {
            std::fprintf(stderr, "zyn_asi_launcher: %s: %s\n", plugin.c_str(), error.c_str());
            TerminateProcess(process.hProcess, PLUGIN_NOT_LOADED);
            return PLUGIN_NOT_LOADED;
        }
        std::printf("loaded %s\n", plugin.c_str());
        std::fflush(stdout);
    }

    ResumeThread(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    std::printf("exit %lu\n", code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

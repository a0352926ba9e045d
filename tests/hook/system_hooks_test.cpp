// Hooks on the real exported functions of Wine's system DLLs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hook/hook_table.h"
#include "support/test_support.h"

namespace {

// ---- A few functions, each with a detour that counts and calls the original.

std::atomic<int> calls{0};

using LstrlenA = int(WINAPI*)(LPCSTR);
LstrlenA original_lstrlen = nullptr;
int WINAPI counting_lstrlen(LPCSTR text) {
    ++calls;
    return original_lstrlen(text);
}

using GetSystemMetricsFn = int(WINAPI*)(int);
GetSystemMetricsFn original_metrics = nullptr;
int WINAPI counting_metrics(int index) {
    ++calls;
    return original_metrics(index);
}

using D3dPerfGetStatus = DWORD(WINAPI*)();
D3dPerfGetStatus original_perf_status = nullptr;
DWORD WINAPI counting_perf_status() {
    ++calls;
    return original_perf_status();
}

void* export_of(const char* dll, const char* name) {
    HMODULE module = LoadLibraryA(dll);
    return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

struct RealHook {
    const char* dll;
    const char* name;
    void* detour;
    void** original;
    int (*call)(void* function);  // calls the function through a given address
};

const RealHook REAL_HOOKS[] = {
    {"kernel32.dll", "lstrlenA", reinterpret_cast<void*>(counting_lstrlen),
     reinterpret_cast<void**>(&original_lstrlen),
     [](void* f) { return reinterpret_cast<LstrlenA>(f)("hooked"); }},
    {"user32.dll", "GetSystemMetrics", reinterpret_cast<void*>(counting_metrics),
     reinterpret_cast<void**>(&original_metrics),
     [](void* f) { return reinterpret_cast<GetSystemMetricsFn>(f)(SM_CXSCREEN); }},
    {"d3d9.dll", "D3DPERF_GetStatus", reinterpret_cast<void*>(counting_perf_status),
     reinterpret_cast<void**>(&original_perf_status),
     [](void* f) { return static_cast<int>(reinterpret_cast<D3dPerfGetStatus>(f)()); }},
};

TEST(SystemHooks, CountingDetoursRunRealFunctionsThroughTheirTrampolines) {
    ASSERT_EQ(hook_engine_init(), hook_ok);
    for (const RealHook& h : REAL_HOOKS) {
        SCOPED_TRACE(h.name);
        void* function = export_of(h.dll, h.name);
        ASSERT_NE(function, nullptr);
        int unhooked = h.call(function);

        ASSERT_EQ(hook_create(function, h.detour, h.original), hook_ok);
        EXPECT_EQ(h.call(*h.original), unhooked) << "through the trampoline";
        ASSERT_EQ(hook_enable(function), hook_ok);
        calls = 0;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(h.call(function), unhooked);
        EXPECT_EQ(calls.load(), 3);
        ASSERT_EQ(hook_disable(function), hook_ok);
        EXPECT_EQ(h.call(function), unhooked);
        EXPECT_EQ(calls.load(), 3);
    }
}

// ---- Every export of several DLLs.

struct Export {
    std::string name;
    void* address;
};

// The module's exported functions, forwarders left out.
std::vector<Export> exports_of(HMODULE module) {
    auto* base = reinterpret_cast<std::uint8_t*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto* table = reinterpret_cast<IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto* functions = reinterpret_cast<DWORD*>(base + table->AddressOfFunctions);
    auto* names = reinterpret_cast<DWORD*>(base + table->AddressOfNames);
    auto* ordinals = reinterpret_cast<WORD*>(base + table->AddressOfNameOrdinals);
    std::vector<std::string> name_of(table->NumberOfFunctions);
    for (DWORD i = 0; i < table->NumberOfNames; ++i) {
        name_of[ordinals[i]] = reinterpret_cast<const char*>(base + names[i]);
    }
    std::vector<Export> result;
    for (DWORD i = 0; i < table->NumberOfFunctions; ++i) {
        DWORD rva = functions[i];
        if (rva == 0 || (rva >= dir.VirtualAddress && rva < dir.VirtualAddress + dir.Size)) continue;
        std::string name = name_of[i].empty() ? "#" + std::to_string(i + table->Base) : name_of[i];
        result.push_back({name, base + rva});
    }
    return result;
}

// A detour per hook: lock inc dword [counter]; jmp [trampoline].
struct PassThrough {
    std::uint8_t* code;
    std::vector<LONG> counters;
    std::vector<void*> trampolines;

    explicit PassThrough(std::size_t count) : counters(count), trampolines(count) {
        code = static_cast<std::uint8_t*>(
            VirtualAlloc(nullptr, count * 16, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t* stub = code + 16 * i;
            auto counter = reinterpret_cast<std::uint32_t>(&counters[i]);
            auto trampoline = reinterpret_cast<std::uint32_t>(&trampolines[i]);
            stub[0] = 0xF0;
            stub[1] = 0xFF;
            stub[2] = 0x05;
            std::memcpy(stub + 3, &counter, 4);
            stub[7] = 0xFF;
            stub[8] = 0x25;
            std::memcpy(stub + 9, &trampoline, 4);
        }
    }
    void* detour(std::size_t i) const { return code + 16 * i; }
};

const char* const SURVEYED_DLLS[] = {"kernel32.dll", "kernelbase.dll", "ntdll.dll", "user32.dll",
                                     "gdi32.dll", "d3d9.dll"};

void put_the_dlls_to_work() {
    test::TempFolder folder;
    test::write_file(folder.path / "a.txt", "some text");
    EXPECT_EQ(test::read_file(folder.path / "a.txt"), "some text");
    EXPECT_EQ(lstrlenA("four"), 4);

    HWND window = CreateWindowExA(0, "STATIC", "hooked", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SetWindowTextA(window, "still hooked");
    char text[64] = {};
    GetWindowTextA(window, text, sizeof text);
    EXPECT_STREQ(text, "still hooked");
    HDC dc = GetDC(window);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    Rectangle(dc, 1, 1, 50, 50);
    SelectObject(dc, old);
    DeleteObject(pen);
    ReleaseDC(window, dc);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    DestroyWindow(window);

    reinterpret_cast<D3dPerfGetStatus>(export_of("d3d9.dll", "D3DPERF_GetStatus"))();
}

TEST(SystemHooks, MostExportsCanBeHookedAndRunThroughTheirTrampolines) {
    ASSERT_EQ(hook_engine_init(), hook_ok);
    std::vector<std::pair<std::string, Export>> all;
    for (const char* dll : SURVEYED_DLLS) {
        HMODULE module = LoadLibraryA(dll);
        ASSERT_NE(module, nullptr) << dll;
        for (const Export& e : exports_of(module)) all.push_back({dll, e});
    }
    PassThrough detours(all.size());

    std::map<std::string, std::map<HookStatus, int>> tally;
    std::map<std::string, std::vector<std::string>> refused;
    std::map<std::string, std::vector<std::size_t>> created;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& [dll, e] = all[i];
        HookStatus status = hook_create(e.address, detours.detour(i), &detours.trampolines[i]);
        ++tally[dll][status];
        if (status == hook_ok) {
            created[dll].push_back(i);
        } else if (status == cannot_relocate && refused[dll].size() < 8) {
            auto* b = static_cast<std::uint8_t*>(e.address);
            char line[160];
            std::snprintf(line, sizeof line, "%s: %02x %02x %02x %02x %02x %02x %02x %02x",
                          e.name.c_str(), b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
            refused[dll].push_back(line);
        }
    }

    int functions = 0, accepted = 0;
    for (const char* dll : SURVEYED_DLLS) {
        auto& t = tally[dll];
        int total = 0;
        for (const auto& [status, count] : t) total += count;
        int distinct = total - t[hook_exists];
        std::printf("%-15s %5d exported functions, %5d distinct: %5d hooked (%.1f%%), %d cannot "
                    "relocate, %d not executable\n",
                    dll, total, distinct, t[hook_ok], 100.0 * t[hook_ok] / distinct,
                    t[cannot_relocate], t[not_executable]);
        for (const std::string& r : refused[dll]) std::printf("      refused %s\n", r.c_str());
        for (const auto& [status, count] : t) {
            EXPECT_TRUE(status == hook_ok || status == cannot_relocate || status == hook_exists ||
                        status == not_executable)
                << dll << ": status " << status;
        }
        functions += distinct;
        accepted += t[hook_ok];
    }
    std::printf("all: %d of %d distinct exported functions hooked (%.1f%%)\n", accepted, functions,
                100.0 * accepted / functions);
    EXPECT_GT(accepted, functions * 9 / 10);

    // Every hook on at once, and the DLLs put to work: each call of a hooked
    // export runs its moved instructions, the engine's own calls included.
    ASSERT_EQ(hook_enable(all_hooks), hook_ok);
    put_the_dlls_to_work();
    ASSERT_EQ(hook_disable(all_hooks), hook_ok);

    for (const char* dll : SURVEYED_DLLS) {
        long through = 0;
        int distinct = 0;
        for (std::size_t i : created[dll]) {
            through += detours.counters[i];
            distinct += detours.counters[i] != 0;
        }
        std::printf("%-15s %ld calls through detours, %d distinct functions\n", dll, through, distinct);
        EXPECT_GT(through, 0) << dll;
    }
}

}  // namespace

// How long the hooking engine keeps the other threads frozen per enable and
// disable, with 4 and with 32 other threads, split into its phases; how much
// of it is the engine's own work rather than system calls; and what
// hook_create costs. The system calls the engine makes are themselves hooked
// with detours that time them, so both shares come from the same operations.
// Run by hand; it takes minutes under the emulator:
//   ZYN_TIMEOUT=900 tools/wine-run build/tests/hook/hook_benchmark.exe [rounds]
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hook/hook_table.h"
#include "hook/thread_freeze.h"
#include "support/benchmark_clocks.h"

namespace {

struct Stat {
    std::vector<double> samples;
    void add(double ms) { samples.push_back(ms); }
    double median() const {
        std::vector<double> sorted = samples;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
};

// ---- Time spent inside the system calls of the measuring thread ----------

DWORD measuring_thread = 0;
double system_ms = 0;
int system_depth = 0;

DWORD current_thread_id() {
    DWORD id;
    __asm__("movl %%fs:0x24, %0" : "=r"(id));  // the TEB's thread id: no call
    return id;
}

// Times the outermost system call of the measuring thread for its lifetime.
struct SystemCall {
    bool timed = current_thread_id() == measuring_thread && system_depth++ == 0;
    double start = timed ? test::wall_ms() : 0;
    ~SystemCall() {
        if (current_thread_id() != measuring_thread) return;
        if (timed) system_ms += test::wall_ms() - start;
        --system_depth;
    }
};

#define TIMED(name, result, parameters, arguments) \
    result(WINAPI* original_##name) parameters = nullptr; \
    result WINAPI timed_##name parameters { \
        SystemCall call; \
        return original_##name arguments; \
    }

TIMED(CreateToolhelp32Snapshot, HANDLE, (DWORD a, DWORD b), (a, b))
TIMED(Thread32First, BOOL, (HANDLE a, LPTHREADENTRY32 b), (a, b))
TIMED(Thread32Next, BOOL, (HANDLE a, LPTHREADENTRY32 b), (a, b))
TIMED(CloseHandle, BOOL, (HANDLE a), (a))
TIMED(OpenThread, HANDLE, (DWORD a, BOOL b, DWORD c), (a, b, c))
TIMED(SuspendThread, DWORD, (HANDLE a), (a))
TIMED(ResumeThread, DWORD, (HANDLE a), (a))
TIMED(GetThreadContext, BOOL, (HANDLE a, LPCONTEXT b), (a, b))
TIMED(SetThreadContext, BOOL, (HANDLE a, const CONTEXT* b), (a, b))
TIMED(VirtualProtect, BOOL, (LPVOID a, SIZE_T b, DWORD c, PDWORD d), (a, b, c, d))
TIMED(FlushInstructionCache, BOOL, (HANDLE a, LPCVOID b, SIZE_T c), (a, b, c))
TIMED(HeapAlloc, LPVOID, (HANDLE a, DWORD b, SIZE_T c), (a, b, c))
TIMED(HeapReAlloc, LPVOID, (HANDLE a, DWORD b, LPVOID c, SIZE_T d), (a, b, c, d))
TIMED(HeapFree, BOOL, (HANDLE a, DWORD b, LPVOID c), (a, b, c))
TIMED(VirtualQuery, SIZE_T, (LPCVOID a, PMEMORY_BASIC_INFORMATION b, SIZE_T c), (a, b, c))
TIMED(VirtualAlloc, LPVOID, (LPVOID a, SIZE_T b, DWORD c, DWORD d), (a, b, c, d))
TIMED(GetLastError, DWORD, (), ())
TIMED(GetCurrentProcessId, DWORD, (), ())
TIMED(GetCurrentThreadId, DWORD, (), ())

#define TIME_CALLS_OF(name)                                                                \
    time_calls_of(#name, reinterpret_cast<void*>(timed_##name),                           \
                  reinterpret_cast<void**>(&original_##name))

void time_calls_of(const char* name, void* detour, void** original) {
    void* function = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name));
    if (function == nullptr || hook_create(function, detour, original) != hook_ok ||
        hook_enable(function) != hook_ok) {
        std::printf("cannot time the calls of %s\n", name);
        std::exit(1);
    }
}

void time_system_calls() {
    TIME_CALLS_OF(CreateToolhelp32Snapshot);
    TIME_CALLS_OF(Thread32First);
    TIME_CALLS_OF(Thread32Next);
    TIME_CALLS_OF(CloseHandle);
    TIME_CALLS_OF(OpenThread);
    TIME_CALLS_OF(SuspendThread);
    TIME_CALLS_OF(ResumeThread);
    TIME_CALLS_OF(GetThreadContext);
    TIME_CALLS_OF(SetThreadContext);
    TIME_CALLS_OF(VirtualProtect);
    TIME_CALLS_OF(FlushInstructionCache);
    TIME_CALLS_OF(HeapAlloc);
    TIME_CALLS_OF(HeapReAlloc);
    TIME_CALLS_OF(HeapFree);
    TIME_CALLS_OF(VirtualQuery);
    TIME_CALLS_OF(VirtualAlloc);
    TIME_CALLS_OF(GetLastError);
    TIME_CALLS_OF(GetCurrentProcessId);
    TIME_CALLS_OF(GetCurrentThreadId);
}

// A phase's time and the part of it spent in system calls.
struct Phase {
    Stat total, system;
    template <typename Work>
    void run(Work work) {
        system_ms = 0;
        double start = test::wall_ms();
        work();
        total.add(test::wall_ms() - start);
        system.add(system_ms);
    }
    double own() const { return total.median() - system.median(); }
};

// ---- The threads that get frozen ------------------------------------------

using Function = int(__attribute__((fastcall)) *)(int);
// push ebp; mov ebp, esp; sub esp, 16; lea eax, [ecx+ecx+1]; mov esp, ebp; pop ebp; ret
const std::uint8_t FUNCTION[] = {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10, 0x8D,
                                 0x44, 0x09, 0x01, 0x8B, 0xE5, 0x5D, 0xC3};
int __attribute__((fastcall)) detour(int x) { return x; }

std::atomic<bool> stop{false};
HANDLE idle_event = nullptr;
Function busy_function = nullptr;

// As most of a game's threads do: wait.
DWORD WINAPI idle_thread(void*) {
    WaitForSingleObject(idle_event, INFINITE);
    return 0;
}

// Calls the hooked function without pause.
DWORD WINAPI busy_thread(void*) {
    volatile int sink = 0;
    for (int x = 0; !stop; ++x) {
        sink = sink + busy_function(x);
        if ((x & 0xFFFF) == 0) Sleep(0);
    }
    return 0;
}

void measure(int threads, int busy, int rounds, void* target) {
    stop = false;
    std::vector<HANDLE> handles;
    for (int i = 0; i < threads; ++i) {
        handles.push_back(
            CreateThread(nullptr, 0, i < busy ? busy_thread : idle_thread, nullptr, 0, nullptr));
    }
    Sleep(200);

    Phase operation, snapshot, suspend, patch, resume;
    HookEntry& entry = hook_table.entries[0];
    for (int r = 0; r < rounds; ++r) {
        for (bool enable : {true, false}) {
            operation.run([&] { enable ? hook_enable(target) : hook_disable(target); });
        }
        // The same work phase by phase, as hook_enable and hook_disable do it.
        for (bool enable : {true, false}) {
            ThreadList list{};
            snapshot.run([&] { list_other_threads(&list); });
            suspend.run([&] { suspend_threads(&list); });
            patch.run([&] { write_hook_patch(entry, enable); });
            resume.run([&] { thaw_threads(&list); });
        }
    }

    stop = true;
    SetEvent(idle_event);
    WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, INFINITE);
    for (HANDLE h : handles) CloseHandle(h);
    ResetEvent(idle_event);

    double frozen = suspend.total.median() + patch.total.median() + resume.total.median();
    std::printf("%2d other threads, %d busy: hook_enable/hook_disable %8.2f ms (median of %d), "
                "own work %.3f ms\n",
                threads, busy, operation.total.median(), rounds * 2, operation.own());
    std::printf("    snapshot, nothing frozen yet %8.2f ms (own %.3f)\n", snapshot.total.median(),
                snapshot.own());
    std::printf("    frozen %8.2f ms: suspend %7.2f (own %.3f), patch %6.3f (own %.3f), "
                "move and resume %7.2f (own %.3f)\n",
                frozen, suspend.total.median(), suspend.own(), patch.total.median(), patch.own(),
                resume.total.median(), resume.own());
}

// Creates hooks until the table holds `count`; the search for an existing
// hook on the target grows with the table.
void measure_create(std::uint8_t* code, int count) {
    int first = static_cast<int>(hook_table.count);
    int created = 0;
    Phase create;
    create.run([&] {
        for (int i = first; i < count; ++i) {
            created += hook_create(code + 16 * i, reinterpret_cast<void*>(detour), nullptr) == hook_ok;
        }
    });
    std::printf("hook_create, hooks %d to %d: %.2f us each, own work %.2f us (%d created)\n",
                first + 1, count, 1000.0 * create.total.median() / (count - first),
                1000.0 * create.own() / (count - first), created);
}

}  // namespace

int main(int argc, char** argv) {
    test::print_how_this_ran();
    int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    measuring_thread = current_thread_id();
    hook_engine_init();
    idle_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto* code = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    std::memcpy(code, FUNCTION, sizeof FUNCTION);
    busy_function = reinterpret_cast<Function>(code);
    hook_create(code, reinterpret_cast<void*>(detour), nullptr);
    time_system_calls();

    const int configurations[][2] = {{4, 0}, {4, 4}, {32, 0}, {32, 4}};
    for (const auto& [threads, busy] : configurations) measure(threads, busy, rounds, code);
    constexpr int MAX_HOOKS = 2000;
    auto* functions = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, MAX_HOOKS * 16, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    for (int i = 0; i < MAX_HOOKS; ++i) std::memcpy(functions + 16 * i, FUNCTION, sizeof FUNCTION);
    for (int count : {32, 256, MAX_HOOKS}) measure_create(functions, count);
    return 0;
}

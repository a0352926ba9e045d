// How long the hooking engine keeps the other threads frozen per enable and
// disable, with 4 and with 32 other threads, split into its phases, beside
// the bare system calls those phases make; and what hook_create costs.
// Run by hand: tools/wine-run build/tests/hook/hook_benchmark.exe [rounds]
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

namespace {

double now_ms() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Stat {
    std::vector<double> samples;
    void add(double ms) { samples.push_back(ms); }
    double median() {
        std::sort(samples.begin(), samples.end());
        return samples.empty() ? 0 : samples[samples.size() / 2];
    }
    double least() { return samples.empty() ? 0 : *std::min_element(samples.begin(), samples.end()); }
};

using Function = int(__attribute__((fastcall)) *)(int);
// push ebp; mov ebp, esp; sub esp, 16; lea eax, [ecx+ecx+1]; mov esp, ebp; pop ebp; ret
const std::uint8_t FUNCTION[] = {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10, 0x8D, 0x44,
                                 0x09, 0x01, 0x8B, 0xE5, 0x5D, 0xC3};
int __attribute__((fastcall)) detour(int x) { return x; }

std::atomic<bool> stop{false};
HANDLE idle_event = nullptr;
Function busy_function = nullptr;

DWORD WINAPI idle_thread(void*) {
    WaitForSingleObject(idle_event, INFINITE);
    return 0;
}

DWORD WINAPI busy_thread(void*) {
    volatile int sink = 0;
    for (int x = 0; !stop; ++x) {
        sink = sink + busy_function(x);
        if ((x & 0xFFFF) == 0) Sleep(0);
    }
    return 0;
}

// The system calls of one freezing and thawing, with nothing of ours.
void bare_system_calls(Stat& snapshot, Stat& suspend, Stat& patch, Stat& resume, void* target) {
    double t0 = now_ms();
    std::vector<DWORD> ids;
    HANDLE s = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 e;
    e.dwSize = sizeof e;
    if (Thread32First(s, &e)) {
        do {
            if (e.th32OwnerProcessID == GetCurrentProcessId() && e.th32ThreadID != GetCurrentThreadId()) {
                ids.push_back(e.th32ThreadID);
            }
            e.dwSize = sizeof e;
        } while (Thread32Next(s, &e));
    }
    CloseHandle(s);
    double t1 = now_ms();
    for (DWORD id : ids) {
        HANDLE h = OpenThread(0x5A, FALSE, id);
        SuspendThread(h);
        CONTEXT c{};
        c.ContextFlags = CONTEXT_CONTROL;
        GetThreadContext(h, &c);
        CloseHandle(h);
    }
    double t2 = now_ms();
    DWORD old;
    VirtualProtect(target, 5, PAGE_EXECUTE_READWRITE, &old);
    VirtualProtect(target, 5, old, &old);
    FlushInstructionCache(GetCurrentProcess(), target, 5);
    double t3 = now_ms();
    for (DWORD id : ids) {
        HANDLE h = OpenThread(0x5A, FALSE, id);
        ResumeThread(h);
        CloseHandle(h);
    }
    double t4 = now_ms();
    snapshot.add(t1 - t0);
    suspend.add(t2 - t1);
    patch.add(t3 - t2);
    resume.add(t4 - t3);
}

void measure(int threads, bool busy, int rounds, void* target) {
    stop = false;
    std::vector<HANDLE> handles;
    for (int i = 0; i < threads; ++i) {
        handles.push_back(CreateThread(nullptr, 0, busy ? busy_thread : idle_thread, nullptr, 0, nullptr));
    }
    Sleep(200);

    Stat total, snapshot, suspend, patch, resume;
    Stat bare_snapshot, bare_suspend, bare_patch, bare_resume;
    HookEntry& entry = hook_table.entries[0];
    for (int r = 0; r < rounds; ++r) {
        for (bool enable : {true, false}) {
            double t0 = now_ms();
            enable ? hook_enable(target) : hook_disable(target);
            total.add(now_ms() - t0);
        }
        // The same work phase by phase, as hook_enable and hook_disable do it.
        for (bool enable : {true, false}) {
            ThreadList list{};
            double t0 = now_ms();
            list_other_threads(&list);
            double t1 = now_ms();
            suspend_threads(&list, 0, enable ? FreezeAction::enable : FreezeAction::disable);
            double t2 = now_ms();
            write_hook_patch(entry, enable);
            double t3 = now_ms();
            thaw_threads(&list);
            double t4 = now_ms();
            snapshot.add(t1 - t0);
            suspend.add(t2 - t1);
            patch.add(t3 - t2);
            resume.add(t4 - t3);
        }
        bare_system_calls(bare_snapshot, bare_suspend, bare_patch, bare_resume, target);
    }

    stop = true;
    SetEvent(idle_event);
    WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, INFINITE);
    for (HANDLE h : handles) CloseHandle(h);
    ResetEvent(idle_event);

    double frozen = suspend.median() + patch.median() + resume.median();
    std::printf("%2d %s threads: hook_enable/hook_disable %8.2f ms, median of %d\n", threads,
                busy ? "busy" : "idle", total.median(), rounds * 2);
    std::printf("    snapshot (nothing frozen yet) %8.2f ms; frozen %8.2f ms = suspend+move %7.2f"
                " + patch %6.3f + resume %7.2f\n",
                snapshot.median(), frozen, suspend.median(), patch.median(), resume.median());
    std::printf("    the bare system calls:        %8.2f ms;        %8.2f ms = suspend+ctx  %7.2f"
                " + patch %6.3f + resume %7.2f\n",
                bare_snapshot.median(),
                bare_suspend.median() + bare_patch.median() + bare_resume.median(),
                bare_suspend.median(), bare_patch.median(), bare_resume.median());
    // Least times: the noise of the machine is smallest there.
    double engine = snapshot.least() + suspend.least() + patch.least() + resume.least();
    double bare = bare_snapshot.least() + bare_suspend.least() + bare_patch.least() + bare_resume.least();
    std::printf("    our own work, least engine minus least system calls: %.3f of %.3f ms (%.1f%%)\n",
                engine - bare, engine, engine > 0 ? 100.0 * (engine - bare) / engine : 0.0);
}

void measure_create(int count) {
    auto* code = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, count * 16, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    for (int i = 0; i < count; ++i) std::memcpy(code + 16 * i, FUNCTION, 14);
    double t0 = now_ms();
    int ok = 0;
    for (int i = 0; i < count; ++i) {
        ok += hook_create(code + 16 * i, reinterpret_cast<void*>(detour), nullptr) == hook_ok;
    }
    double t1 = now_ms();
    std::printf("hook_create: %d hooks in %.2f ms, %.2f us each (%d created)\n", count, t1 - t0,
                1000.0 * (t1 - t0) / count, ok);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    hook_engine_init();
    idle_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto* code = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    std::memcpy(code, FUNCTION, sizeof FUNCTION);
    busy_function = reinterpret_cast<Function>(code);
    hook_create(code, reinterpret_cast<void*>(detour), nullptr);

    for (int threads : {4, 32}) {
        for (bool busy : {false, true}) measure(threads, busy, rounds, code);
    }
    measure_create(2000);
    return 0;
}

#include "host_measure.h"

#include <windows.h>
#include <psapi.h>

#include <vector>

#include "host_report.h"

namespace {

std::uint64_t cpu_microseconds(const FILETIME& kernel, const FILETIME& user) {
    auto ticks = [](const FILETIME& time) {
        return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    };
    return (ticks(kernel) + ticks(user)) / 10;  // 100 ns units
}

// Bytes handed out by every heap of the process: what the program and the
// DLLs in it allocated, without Wine's own native libraries (a software
// renderer, the sound system) that its memory counters include.
std::uint64_t heap_bytes_in_use() {
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    std::uint64_t in_use = 0;
    for (HANDLE heap : heaps) {
        if (!HeapLock(heap)) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) in_use += entry.cbData;
        }
        HeapUnlock(heap);
    }
    return in_use;
}

}  // namespace

Measurement clocks_now() {
    Measurement now;
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    now.thread_cpu = cpu_microseconds(kernel, user);
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    now.process_cpu = cpu_microseconds(kernel, user);
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    now.wall = static_cast<std::uint64_t>(counter.QuadPart * 1000000.0 / frequency.QuadPart);
    return now;
}

void report_measurement(const Measurement& start) {
    Measurement end = clocks_now();
    add_report({"measure", escaped(start.name), std::to_string(start.frames),
                std::to_string(end.thread_cpu - start.thread_cpu),
                std::to_string(end.process_cpu - start.process_cpu),
                std::to_string(end.wall - start.wall)});
}

void report_memory(const std::string& name) {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(),
                         reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    // Wine leaves PrivateUsage at 0; PagefileUsage, the commit charge, is
    // the same figure on Windows.
    const SIZE_T private_bytes = counters.PrivateUsage ? counters.PrivateUsage
                                                       : counters.PagefileUsage;
    add_report({"memory", escaped(name), std::to_string(private_bytes),
                std::to_string(counters.WorkingSetSize), std::to_string(heap_bytes_in_use())});
}


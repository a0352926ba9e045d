// Clocks for the benchmarks, in milliseconds: the wall clock, and the CPU time
// (user and kernel) of a thread or of the whole process, which other programs
// on a busy machine do not change. Wine's CPU clocks tick in 10 ms steps.
// A benchmark's first line tells whether it ran natively or emulated
// (print_how_this_ran), as tools/wine-run says in ZYN_I386_WAY.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace test {

inline void print_how_this_ran() {
    const char* way = std::getenv("ZYN_I386_WAY");
    std::printf("32-bit programs ran %s\n",
                way == nullptr               ? "in a way not known (not through tools/wine-run)"
                : std::strcmp(way, "qemu") == 0 ? "through qemu"
                                              : "natively");
}

inline double wall_ms() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline double cpu_ms(const FILETIME& kernel, const FILETIME& user) {
    auto ticks = [](const FILETIME& t) {  // 100 ns units
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

inline double thread_cpu_ms(HANDLE thread = GetCurrentThread()) {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(thread, &created, &exited, &kernel, &user);
    return cpu_ms(kernel, user);
}

inline double process_cpu_ms() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    return cpu_ms(kernel, user);
}

}  // namespace test

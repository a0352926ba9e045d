// The host's measurements: the CPU and wall-clock time of a run of frames,
// and the memory the process uses.
//
//   Measurement start = clocks_now();  ... N frames ...  report_measurement(start);
//   report_memory("hidden");
#pragma once

#include <cstdint>
#include <string>

// A `measure` step under way: the clocks at its start, in microseconds.
struct Measurement {
    std::string name;
    int frames_left = 0;
    int frames = 0;
    std::uint64_t thread_cpu = 0;
    std::uint64_t process_cpu = 0;
    std::uint64_t wall = 0;
};

// The calling thread's CPU, the process's and the wall clock, now.
Measurement clocks_now();

// "measure <name> <frames> <thread CPU> <process CPU> <wall clock>", each
// since `start`.
void report_measurement(const Measurement& start);

// "memory <name> <private bytes> <working set bytes> <heap bytes in use>".
void report_memory(const std::string& name);

// What the overlay makes on the game's device while it draws: with
// --count-device-calls the host counts the device's calls that make a state
// block (Direct3D 9 and 8), a render-target view or a shader (Direct3D 11)
// made while the game's Present runs, that is by whatever hooked it. The
// report's records: "device-calls <method> <count>".
//
//   count_device_calls_d3d9(device);          // once the device is made
//   counted_present = true;  device->Present(...);  counted_present = false;
#pragma once

#include <windows.h>

#include <cstddef>

struct IDirect3DDevice9;
struct IDirect3DDevice8;
struct ID3D11Device;

extern bool count_device_calls;  // --count-device-calls
extern bool counted_present;     // the game's Present runs

void count_device_calls_d3d9(IDirect3DDevice9* device);
void count_device_calls_d3d11(ID3D11Device* device);
void count_device_calls_d3d8(IDirect3DDevice8* device);  // host_device_calls_d3d8.cpp

void report_device_calls();

// For the files that count one API's calls (the APIs' headers cannot be in
// one file): a method of an object's table, counted, and once replaced by
// `counting`, which counts a call made in the game's Present and makes it.
struct CountedCall {
    const char* name;
    void* real = nullptr;
    int count = 0;
};

void count_calls_of(void* object, std::size_t index, CountedCall& counted, void* counting);

template <CountedCall& counted, typename Result, typename... Arguments>
Result WINAPI counting(Arguments... arguments) {
    if (counted_present) {
        ++counted.count;
    }
    return reinterpret_cast<Result(WINAPI*)(Arguments...)>(counted.real)(arguments...);
}

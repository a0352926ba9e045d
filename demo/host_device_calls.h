// What the overlay makes on the game's device while it draws: with
// --count-device-calls the host counts the device's calls that make a state
// block (Direct3D 9), a render-target view or a shader (Direct3D 11) made
// while the game's Present runs, that is by whatever hooked it. The
// report's records: "device-calls <method> <count>".
//
//   count_device_calls_d3d9(device);          // once the device is made
//   counted_present = true;  device->Present(...);  counted_present = false;
#pragma once

struct IDirect3DDevice9;
struct ID3D11Device;

extern bool count_device_calls;  // --count-device-calls
extern bool counted_present;     // the game's Present runs

void count_device_calls_d3d9(IDirect3DDevice9* device);
void count_device_calls_d3d11(ID3D11Device* device);

void report_device_calls();

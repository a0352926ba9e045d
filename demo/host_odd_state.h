// Games leave their device in states of every kind when they present, and
// some read states back that they set only once. With --odd-state the game
// presents with these in place, and reads each back after every Present:
//   Direct3D 9   sRGB writes on, colour writes of red alone, stage 0's
//                texture coordinates transformed by a matrix of zeros
//   Direct3D 11  an sRGB back buffer with a view of it, a depth buffer bound
//                beside it, a compute shader bound
//   OpenGL       rows of 3 pixels to unpack from and one to skip, a
//                pixel-unpack buffer bound, the game's own framebuffer
//                bound (its picture is already in the window's), sRGB
//                writes on
// With --pure-device (Direct3D 9) the device is a pure one, whose
// GetTransform answers D3DERR_INVALIDCALL and tells nothing, as Windows'
// does (Wine's tells), and whose state blocks leave the matrices out, as
// some drivers' do: the game sets its matrices once, at the start.
// The report's record: "odd-state kept" or "odd-state changed <what>...".
//
//   set_odd_state_d3d9(device);  device->Present(...);  check_odd_state_d3d9(device);
#pragma once

#include <windows.h>

struct IDirect3DDevice9;
struct ID3D11Device;
struct ID3D11DeviceContext;

// Direct3D 9. make_device_pure and set_pure_device_matrices once, after the
// device is made; the others around each Present.
void make_device_pure(IDirect3DDevice9* device);
void set_pure_device_matrices(IDirect3DDevice9* device);
void set_odd_state_d3d9(IDirect3DDevice9* device);
void check_odd_state_d3d9(IDirect3DDevice9* device);

// Direct3D 11: the compute shader, made once per device; the sRGB back
// buffer and the depth buffer are the renderer's own (host_render_d3d11.cpp).
void set_odd_state_d3d11(ID3D11Device* device, ID3D11DeviceContext* context);
void check_odd_state_d3d11(ID3D11DeviceContext* context);
void release_odd_state_d3d11();

// OpenGL, in the host's current context; `functions` looks a function up.
using LookUpFunction = void* (*)(const char* name);
void set_odd_state_opengl(LookUpFunction functions);
void check_odd_state_opengl();
// The window's framebuffer bound, without sRGB writes, for the game's own
// drawing; and for reading (or the game's own again).
void draw_into_window_opengl();
void read_from_window_opengl(bool window);

// The "odd-state" record, once something was checked.
void report_odd_state();

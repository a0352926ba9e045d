// Games leave their device in states of every kind when they present, and
// some read states back that they set only once. With --odd-state the game
// presents with these in place, and reads each back after every Present:
//   Direct3D 9   sRGB writes on, colour writes of red alone, stage 0's
//                texture coordinates transformed by a matrix of zeros
//   Direct3D 11  an sRGB back buffer with a view of it, a depth buffer bound
//                beside it, a compute shader bound
//   Direct3D 8   colour writes of red alone, stage 0's texture coordinates
//                transformed by a matrix of zeros, a texture of the game's
//                bound, a vertex format of the game's, a viewport over a
//                part of the picture
//   Direct3D 7   fog, lighting, culling and additive blending on, stage 0's
//                texture transform and texture, and a viewport, as for
//                Direct3D 8
//   OpenGL       rows of 3 pixels to unpack from and one to skip, a
//                pixel-unpack buffer bound, the game's own framebuffer
//                bound (its picture is already in the window's), sRGB
//                writes on
// With --pure-device (Direct3D 9) the device is a pure one, whose
// GetTransform answers D3DERR_INVALIDCALL and tells nothing, as Windows'
// does (Wine's tells), and whose state blocks leave the matrices out, as
// some drivers' do: the game sets its matrices once, at the start. With
// --pure-device under Direct3D 8 the device's getters of the states a
// state block holds (transforms, viewport, render and stage states, the
// texture, the vertex shader) refuse, as a pure device's do; the game sets
// its matrices once and a viewport over a part of the picture each frame.
// The report's record: "odd-state kept" or "odd-state changed <what>...".
//
//   set_odd_state_d3d9(device);  device->Present(...);  check_odd_state_d3d9(device);
#pragma once

#include <windows.h>

struct IDirect3DDevice9;
struct IDirect3DDevice8;
struct IDirect3DDevice7;
struct IDirectDraw7;
struct ID3D11Device;
struct ID3D11DeviceContext;

// Direct3D 9. make_device_pure and set_pure_device_matrices once, after the
// device is made; the others around each Present.
void make_device_pure(IDirect3DDevice9* device);
void set_pure_device_matrices(IDirect3DDevice9* device);
void set_odd_state_d3d9(IDirect3DDevice9* device);
void check_odd_state_d3d9(IDirect3DDevice9* device);

// Direct3D 8 (host_odd_state_d3d8.cpp). make_device_pure_d3d8 after the
// device is made and after each reset; set_odd_state_d3d8 after the game's
// clearing, with `all` the odd states and not only the viewport.
void make_device_pure_d3d8(IDirect3DDevice8* device);
void set_odd_state_d3d8(IDirect3DDevice8* device, bool all);
void check_odd_state_d3d8(IDirect3DDevice8* device);
void release_odd_state_d3d8();

// Direct3D 7 (host_odd_state_d3d7.cpp): the whole viewport for the game's
// clearing, then the odd states.
void prepare_clear_d3d7(IDirect3DDevice7* device, int width, int height);
void set_odd_state_d3d7(IDirect3DDevice7* device, IDirectDraw7* direct_draw);
void check_odd_state_d3d7(IDirect3DDevice7* device);
void release_odd_state_d3d7();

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

// One state checked: `what` is named in the record when it was not kept.
void note_odd_state(bool kept, const char* what);

// The "odd-state" record, once something was checked.
void report_odd_state();

// A Direct3D 9 game in exclusive full screen, as Windows runs one (Wine has
// no exclusive mode), with --exclusive-device:
// - its window is a pop-up over the whole screen, and its picture as large;
// - while its device lives, any other device of the process is refused
//   (D3DERR_NOTAVAILABLE), as a full-screen device takes the adapter;
// - a new device of its own is refused too while its old one still lives
//   (another reference keeps it), as a second full-screen device is;
// - when its window loses the front (a window of another thread taking
//   it), it minimises, as such a game does, losing its device.
// The report's records: "exclusive-refused <devices of others refused>
// <own devices refused>" and "lost-front <times>".
//
//   stand_in_for_exclusive_mode();      // d3d9.dll loaded, before the plug-in
//   HRESULT result = create_exclusive_device(d3d, ..., &device);   // the game's own
#pragma once

#include <windows.h>

#include <d3d9.h>

extern bool exclusive_device;  // --exclusive-device

// Puts the refusal in the way of every IDirect3D9's CreateDevice. False when
// d3d9.dll cannot make an IDirect3D9.
bool stand_in_for_exclusive_mode();

// The game's own creation of its full-screen device.
HRESULT create_exclusive_device(IDirect3D9* d3d, HWND window, DWORD behaviour,
                                D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device);

// The window procedure's part: WM_ACTIVATEAPP that takes the front away.
void exclusive_window_message(HWND window, UINT message, WPARAM wparam);

void report_exclusive_device();

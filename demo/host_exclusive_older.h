// --exclusive-device under Direct3D 8 and 7 (host_exclusive.h has Direct3D
// 9's): the game's device, or its full-screen DirectDraw (Direct3D 7 flips
// a full-screen chain then), is one that Windows lets it have one of at a
// time: a new full-screen device, or a new DirectDraw's exclusive mode, is
// refused while the old one lives. Wine refuses neither; the host stands in.
// Under Direct3D 8, while the game's device lives any other device of the
// process is refused too (D3DERR_NOTAVAILABLE), as a full-screen device
// takes the adapter. An object lives until a Release of it answers 0, which
// the host sees through the object's method table. Apart from Direct3D 9's:
// d3d9.h, d3d8.h and d3d.h cannot be in one file.
//
//   refuse_devices_of_others_d3d8();           // d3d8.dll loaded, before the plug-in
//   if (exclusive_device && exclusive_object_alive()) refuse...;
//   own_device_creation(true); CreateDevice(...); own_device_creation(false);
//   watch_exclusive_object(device);            // once it is made
//
// The report's record, under Direct3D 8: "exclusive-refused-d3d8 <devices of
// others refused>".
#pragma once

extern bool exclusive_device;  // --exclusive-device (host_exclusive.cpp)

void watch_exclusive_object(void* object);
bool exclusive_object_alive();

// False when d3d8.dll cannot make an IDirect3D8.
bool refuse_devices_of_others_d3d8();
void own_device_creation(bool under_way);
void report_exclusive_d3d8();

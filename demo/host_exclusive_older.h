// --exclusive-device under Direct3D 8 and 7 (host_exclusive.h has Direct3D
// 9's): the game's device, or its full-screen DirectDraw (Direct3D 7 flips
// a full-screen chain then), is one that Windows lets it have one of at a
// time: a new full-screen device, or a new DirectDraw's exclusive mode, is
// refused while the old one lives. Wine refuses neither; the host stands in.
// An object lives until a Release of it answers 0, which the host sees
// through the object's method table. Apart from Direct3D 9's: d3d9.h,
// d3d8.h and d3d.h cannot be in one file.
//
//   if (exclusive_device && exclusive_object_alive()) refuse...;
//   watch_exclusive_object(device);            // once it is made
#pragma once

extern bool exclusive_device;  // --exclusive-device (host_exclusive.cpp)

void watch_exclusive_object(void* object);
bool exclusive_object_alive();

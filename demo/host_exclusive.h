// --exclusive: the game's Direct3D 8 device, or its full-screen DirectDraw
// (Direct3D 7, --full-screen), is one that Windows lets it have one of at a
// time: a new full-screen device, or a new DirectDraw's exclusive mode, is
// refused while the old one lives. Wine refuses neither; the host stands in.
// At recreate-device the game lets go of everything and tries again at each
// frame until it gets its new one. An object lives until a Release of it
// answers 0, which the host sees through the object's method table.
//
//   watch_exclusive_object(device);            // once it is made
//   if (exclusive_object_alive()) note_refused_frame(); else open...
//
// The report's record: "refused <frames the new one was refused>".
#pragma once

extern bool exclusive_devices;  // --exclusive

void watch_exclusive_object(void* object);
bool exclusive_object_alive();
void note_refused_frame();
void report_exclusive();

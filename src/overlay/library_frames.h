// Presents that are a render library's own, not the game's frames. A library
// may draw one render API with another, and present with it: Wine draws
// Direct3D with OpenGL, on a thread of its own or inside the game's Present;
// wrappers draw Direct3D 9 with Direct3D 11. With every API hooked, those
// presents reach the overlay's hooks too, into the game's own window, and
// must be let through untouched: the overlay stays on the game's API, and a
// library's thread never waits for the overlay while the game's thread,
// drawing the overlay, waits for it.
//
//   if (is_library_present()) return original(...);
//   PresentUnderWay under_way;              // around the call of the game's method
//   return original(...);
#pragma once

// True when this thread is inside a hooked present already, or was started
// by a render library (its start address lies in a render API's module or in
// Wine's wined3d.dll).
bool is_library_present();

// Marks this thread as inside a hooked present for its lifetime.
struct PresentUnderWay {
    PresentUnderWay();
    ~PresentUnderWay();
    PresentUnderWay(const PresentUnderWay&) = delete;
    PresentUnderWay& operator=(const PresentUnderWay&) = delete;
};

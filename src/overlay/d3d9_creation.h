// The game's own Direct3D 9 device creations, hooked at IDirect3D9's
// CreateDevice and IDirect3D9Ex's CreateDeviceEx, which an IDirect3D9 object
// tells (no device is needed to find them). Around each creation:
// - before: the overlay lets go of the Direct3D 9 device it is on (its
//   back end's references and objects), so that a game that let go of its
//   full-screen device to make a new one (a change of resolution, an intro
//   movie's player handing over) gets it: a second full-screen device is
//   refused while another one lives; the overlay comes back with the next
//   device that presents;
// - after: where Direct3D 9's methods are not known yet, they are read from
//   the new device and its hooks bound (overlay/render_hooks.h): a game in
//   exclusive full screen refuses a throwaway device of the overlay's own.
// The render-API kit's own throwaway devices go through untouched.
//
//   hook_d3d9_device_creation();   // whenever d3d9.dll is found loaded; once
#pragma once

// Hooks the creation methods once d3d9.dll is loaded; true once they are.
bool hook_d3d9_device_creation();

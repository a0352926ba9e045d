// The game's own Direct3D 8 device creations, hooked at IDirect3D8's
// CreateDevice, which an IDirect3D8 object tells (no device is needed to
// find it), as Direct3D 9's are (overlay/d3d9_creation.h): where Direct3D
// 8's methods are not known yet, they are read from the new device and its
// hooks bound (overlay/render_hooks.h), since a game in exclusive full
// screen refuses a throwaway device of the overlay's own. The overlay lets
// go of an old device when the game does (overlay/back_end_d3d8.h), so the
// creation needs nothing more. The render-API kit's own throwaway devices
// go through untouched.
//
//   hook_d3d8_device_creation();   // whenever d3d8.dll is found loaded; once
#pragma once

// Hooks the creation method once d3d8.dll is loaded; true once it is.
bool hook_d3d8_device_creation();

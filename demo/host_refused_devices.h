// A game in which a plug-in's throwaway Direct3D 9 device is refused for a
// while, as when the game switches to full screen at that moment: until the
// time is up, Direct3DCreate9 of d3d9.dll answers null to everyone. The
// game itself makes its device only afterwards.
//
//   refuse_devices_for(3000);      // d3d9.dll loaded, before the plug-in
//   ... each frame: devices_refused();
#pragma once

#include <windows.h>

#include <string>

// d3d9.dll must be loaded. On failure `error` says why.
bool refuse_devices_for(DWORD milliseconds, std::string& error);

// Whether devices are still refused; the first call after the time is up
// puts Direct3DCreate9 back as it was.
bool devices_refused();

// The game's DirectInput devices while the control window takes their input
// (overlay/taken_input.h), through GetDeviceState and GetDeviceData:
// - game controllers (every device but mice and keyboards), while the window
//   has the pad: no button pressed, points of view centred, axes at the
//   middle of their range; a wheel's and pedals' axes stay as they are,
//   since a pedal at rest is at one end of its range, not in the middle;
// - mice, while the window takes the mouse: no button, wheel or move;
// - keyboards, while it takes the keys: those keys up.
// In buffered data a press the window takes is left out and an axis reads
// its middle; the release of what the game saw pressed stays. Where the game
// took a mouse or a keyboard in exclusive mode, its window gets no mouse or
// key messages: the overlay then takes its pointer, clicks and keys (F11 and
// the media keys among them) from what the game reads of them.
// Hooked: the methods of the devices of dinput8.dll and dinput.dll (found on
// throwaway keyboard and mouse devices, and on each device the game makes),
// for either character set. The layout of a controller's data is the one the
// game set (SetDataFormat), or DIJOYSTATE's or DIJOYSTATE2's by its size.
//
//   hook_loaded_direct_input_modules();       // at each DLL the game loads
//   hook_direct_input_device(*reinterpret_cast<void***>(device));   // a device's methods
#pragma once

// Hooks DirectInput in dinput8.dll and dinput.dll, each once it is loaded.
void hook_loaded_direct_input_modules();

// Hooks GetDeviceState, GetDeviceData, SetDataFormat and SetCooperativeLevel
// of a device's method table, where not hooked yet.
void hook_direct_input_device(void** methods);

// WinMM's joystick while the control window has the pad
// (overlay/taken_input.h): joyGetPosEx and joyGetPos answer with the stick
// centred in the device's own range, no button pressed and the point of view
// centred. Hooked once winmm.dll is loaded.
//
//   hook_loaded_joystick_module();   // by bind_game_input_hooks
//   hook_joystick_functions(pos_ex, pos);   // the same, on given functions
#pragma once

void hook_loaded_joystick_module();

// Hooks the functions of joyGetPosEx's and joyGetPos's kind at `pos_ex` and
// `pos` (either may be null).
void hook_joystick_functions(void* pos_ex, void* pos);

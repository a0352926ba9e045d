// The hooks on the game's ways of reading its input, through which the shown
// control window keeps from the game what it takes (overlay/taken_input.h):
// user32's key state (overlay/key_state_hooks.h) and Raw Input
// (overlay/raw_input.h), XInput (overlay/xinput_hooks.h), DirectInput
// (overlay/direct_input_hooks.h) and WinMM's joystick
// (overlay/joystick_hooks.h), each module as the game loads it.
//
//   bind_game_input_hooks();   // the start-up, then the render watch at each DLL loaded
#pragma once

// Hooks what is loaded now and not hooked yet. One thread at a time.
void bind_game_input_hooks();

// Creates the hook, stores the way to the original in `original` and turns it
// on; false (the target left alone) when either step fails.
bool place_input_hook(void* target, void* detour, void** original);

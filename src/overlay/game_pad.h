// The player's pad, for the control window. Its chord ("core" / "pad_chord",
// both sticks pressed in by default) shows and hides the window as F11 does;
// while the window shows, the pad drives it through Dear ImGui's gamepad
// navigation: the D-pad and the left stick move, A presses, Y types, B
// closes a menu (or leaves a field) and then the window, and the shoulder
// buttons are Previous and Skip (but where the chord uses them). The game
// meanwhile reads the pad as if nothing were pressed (overlay/xinput_hooks.h).
// Hidden, the pad costs a frame one XInputGetState at most, and none while no
// pad is connected: which pads are, is found off the game's threads at the
// first frame and after each WM_DEVICECHANGE.
//
//   poll_game_pad();          // each frame of the overlay's source, render thread
//   take_pad_input();         // the control window's frame, while it shows
//   pad_devices_changed();    // WM_DEVICECHANGE, any thread
#pragma once

// Reads one pad, and shows or hides the window at its chord. Render thread,
// without dear_imgui_lock; cheap.
void poll_game_pad();

// Feeds the pad read last to Dear ImGui's navigation and acts on B and the
// shoulder buttons. Under dear_imgui_lock, between Dear ImGui's NewFrame and
// EndFrame, while the window shows.
void take_pad_input();

// True once after the chord showed the window: the frame puts the
// navigation's cursor on the window's first menu.
bool pad_showed_window();

// Which pads are connected is to be found anew.
void pad_devices_changed();

// Whether a pad has been found connected. Cheap.
bool pad_connected();

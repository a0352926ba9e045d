// The keyboard's state as the game reads it, while the control window takes
// keys or the mouse (overlay/taken_input.h): GetAsyncKeyState, GetKeyState
// and GetKeyboardState report the keys and mouse buttons it takes as up, so
// that a game that polls the keys does not act on the letters typed into the
// Playlist's filter, nor on a click on the window. The plug-in's own calls
// (Dear ImGui's) get the truth.
//
//   hook_key_state();   // once, by bind_game_input_hooks
#pragma once

void hook_key_state();

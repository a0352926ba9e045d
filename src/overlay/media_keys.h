// The keyboard's media keys while the game has the focus: Play/Pause holds
// and releases the music as the control window's Pause item does, Next track
// skips as its Skip does, Previous track goes back as its Previous does. They
// come as key messages or, from DefWindowProc or a keyboard's own software,
// as WM_APPCOMMAND. A key that is acted on is kept
// from the game, its release and auto-repeat too: the game's DefWindowProc
// would turn it into a WM_APPCOMMAND, and one press would act twice. Every
// other key and command reaches the game.
//
//   add_key_handler(KeyAction::KeyDown, on_media_key_down);   // install_input_hook
//   add_key_handler(KeyAction::KeyUp, on_media_key_up);
//   case WM_APPCOMMAND: if (on_app_command(GET_APPCOMMAND_LPARAM(lparam))) return TRUE;
#pragma once

#include <cstdint>

// Key handlers: true when the key is one of ours, which keeps it from the game.
// Window thread only.
bool on_media_key_down(std::int32_t virtual_key);
bool on_media_key_up(std::int32_t virtual_key);

// True when the command was acted on.
bool on_app_command(int command);

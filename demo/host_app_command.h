// Application commands, as a keyboard's media keys bring them to a game
// through DefWindowProc or the keyboard's own software: WM_APPCOMMAND to the
// game window, and those that reach the game's own procedure kept for the
// report ("appcommand <command>").
#pragma once

#include <windows.h>

// Posts WM_APPCOMMAND with `command` (APPCOMMAND_MEDIA_PLAY_PAUSE 14,
// APPCOMMAND_MEDIA_NEXTTRACK 11, ...), from the keyboard.
void post_app_command(HWND window, unsigned command);

// Called by the game's procedure with each WM_APPCOMMAND it receives.
void note_app_command(LPARAM lparam);

// Typed text, as a player types it into a game's ANSI window: each character
// reaches the window as WM_CHAR with its byte in the ANSI code page, and what
// the game's own procedure receives is kept for the report.
#pragma once

#include <windows.h>

#include <string>

// Posts `utf8` to the window, one WM_CHAR per ANSI character; with
// real_input (host_game_window.h) its keys are pressed instead, and the
// system makes the characters.
void type_text(HWND window, const std::string& utf8);

// Called by the game's procedure with each WM_CHAR's wParam.
void note_typed_character(WPARAM character);

// What the game's procedure received, read in the ANSI code page, as UTF-8.
// Characters that are no ANSI byte at all (a Unicode character given to an
// ANSI procedure) come out as U+FFFD.
std::string typed_text();

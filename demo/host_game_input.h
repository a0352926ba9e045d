// The game's own ways of reading its input, as real games read it, beside
// its window's messages: its pad through XInput (its own xinput1_3.dll, the
// stand-in pad, demo/stand_in_xinput.cpp), DirectInput's keyboard and mouse,
// GetAsyncKeyState, and Raw Input, with or without the window's messages
// (RIDEV_NOLEGACY). Each is read once a frame, and what the game saw goes
// into the report:
//   game-pad <buttons> <packet>      each change of what the game read of pad 0
//   dinput-key <DIK> <state|data>    a key its DirectInput keyboard saw pressed
//   dinput-button <n> <state|data>   a button its DirectInput mouse saw pressed
//   async-key <virtual key>          a key GetAsyncKeyState saw go down
//   raw-key <virtual key> <make|break>   a keyboard report the game read
//   raw-button <button flags>        a mouse report with buttons the game read
//
//   open_game_pad();                        // before the plug-in loads
//   open_game_input(ways, window);          // once the window exists
//   read_game_input();                      // each frame
//   case WM_INPUT: note_raw_input(lparam);  // the window procedure
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct GameInputWays {
    bool pad = false;               // --pad
    bool dinput_keyboard = false;   // --dinput keyboard
    bool dinput_mouse = false;      // --dinput mouse
    bool async_keys = false;        // --async-keys
    bool raw_input = false;         // --raw-input legacy|nolegacy
    bool raw_without_messages = false;
};
extern GameInputWays game_input_ways;

// Loads the game's xinput1_3.dll from its folder, with pad 0 plugged in and
// nothing pressed; false when the DLL there is not the stand-in.
bool open_game_pad();
// Makes the devices and registrations `game_input_ways` asks for.
bool open_game_input(HWND window, std::string& error);
void read_game_input();
void note_raw_input(LPARAM report);

// The scenario's hand on pad 0: `buttons` held (0 for none), or unplugged.
void hold_pad(std::uint16_t buttons);
void unplug_pad();

// Reads of the pad by others than the game (the plug-in's), so far.
long pad_reads_by_others();
// The buttons the game read last of pad 0.
std::uint16_t game_pad_buttons();

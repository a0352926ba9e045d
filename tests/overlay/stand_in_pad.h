// The tests' pad: the stand-in XInput DLL (demo/stand_in_xinput.cpp), loaded
// from a folder of its own under one of XInput's names, as a game's copy.
//
//   StandInPad pad("xinput1_3.dll");
//   pad.hold(0, XINPUT_GAMEPAD_A);          // pad 0 plugged in, A held
//   pad.unplug(0);
//   pad.reads();                            // XInputGetState calls so far
#pragma once

#include <windows.h>
#include <xinput.h>

#include <string>

#include "support/test_support.h"

struct StandInPad {
    explicit StandInPad(const std::string& name = "xinput1_3.dll");

    void hold(DWORD user, WORD buttons, SHORT left_x = 0, SHORT left_y = 0,
              BYTE right_trigger = 0) const;
    void unplug(DWORD user) const;
    long reads() const;

    test::TempFolder folder;
    HMODULE module = nullptr;
    // The game's view: the DLL's own XInputGetState, as the game would call
    // it (through the hooks, where there are).
    DWORD (WINAPI* get_state)(DWORD, XINPUT_STATE*) = nullptr;

private:
    void (WINAPI* set_pad)(DWORD, BOOL, WORD, BYTE, BYTE, SHORT, SHORT, SHORT, SHORT) = nullptr;
    LONG (WINAPI* count_reads)() = nullptr;
};

#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include "overlay/game_code.h"
#include "overlay/input_hook.h"
#include "overlay/joystick_hooks.h"
#include "overlay/overlay_lock.h"

namespace {

// A joystick pushed to a corner with buttons held and its hat to the right,
// as WinMM reports one; Wine here has none.
MMRESULT WINAPI pushed_joystick_ex(UINT, JOYINFOEX* info) {
    info->dwXpos = 0;
    info->dwYpos = 0xFFFF;
    info->dwZpos = 0x1234;
    info->dwRpos = 0xFFFF;
    info->dwButtons = 0x5;
    info->dwButtonNumber = 2;
    info->dwPOV = 9000;
    return JOYERR_NOERROR;
}

MMRESULT WINAPI pushed_joystick(UINT, JOYINFO* info) {
    info->wXpos = 0;
    info->wYpos = 0xFFFF;
    info->wZpos = 0;
    info->wButtons = JOY_BUTTON1 | JOY_BUTTON3;
    return JOYERR_NOERROR;
}

MMRESULT WINAPI no_joystick(UINT, JOYINFO*) { return JOYERR_UNPLUGGED; }

TEST(JoystickHooks, WhileTheWindowShowsTheGamesJoystickIsCentredWithNothingPressed) {
    void* pos_ex = reinterpret_cast<void*>(&pushed_joystick_ex);
    void* pos = reinterpret_cast<void*>(&pushed_joystick);
    hook_joystick_functions(pos_ex, pos);
    overlay_ready = true;
    for (const bool shown : {false, true}) {
        overlay_hidden = !shown;
        JOYINFOEX ex{};
        ex.dwSize = sizeof ex;
        ASSERT_EQ(call_as_game(pos_ex, {0, reinterpret_cast<std::uintptr_t>(&ex)}), JOYERR_NOERROR);
        EXPECT_EQ(ex.dwXpos, shown ? 0x7FFFu : 0u);
        EXPECT_EQ(ex.dwYpos, shown ? 0x7FFFu : 0xFFFFu);
        EXPECT_EQ(ex.dwRpos, shown ? 0x7FFFu : 0xFFFFu);
        EXPECT_EQ(ex.dwButtons, shown ? 0u : 0x5u);
        EXPECT_EQ(ex.dwButtonNumber, shown ? 0u : 2u);
        EXPECT_EQ(ex.dwPOV, shown ? DWORD(JOY_POVCENTERED) : 9000u);
        JOYINFO old{};
        ASSERT_EQ(call_as_game(pos, {0, reinterpret_cast<std::uintptr_t>(&old)}), JOYERR_NOERROR);
        EXPECT_EQ(old.wXpos, shown ? 0x7FFFu : 0u);
        EXPECT_EQ(old.wButtons, shown ? 0u : UINT(JOY_BUTTON1 | JOY_BUTTON3));
        // The plug-in's own read gets the stick as it is.
        JOYINFOEX own{};
        reinterpret_cast<decltype(&pushed_joystick_ex)>(pos_ex)(0, &own);
        EXPECT_EQ(own.dwButtons, 0x5u);
    }
}

TEST(JoystickHooks, AJoystickThatIsNotThereStaysNotThere) {
    void* pos = reinterpret_cast<void*>(&no_joystick);
    hook_joystick_functions(nullptr, pos);
    overlay_ready = true;
    overlay_hidden = false;
    JOYINFO info{};
    EXPECT_EQ(call_as_game(pos, {0, reinterpret_cast<std::uintptr_t>(&info)}), JOYERR_UNPLUGGED);
}

}  // namespace

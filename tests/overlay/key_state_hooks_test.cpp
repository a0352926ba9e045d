#include <gtest/gtest.h>

#include <string>

#include "overlay/game_code.h"
#include "overlay/input_fixture.h"
#include "overlay/input_hook.h"
#include "overlay/key_state_hooks.h"
#include "overlay/overlay_lock.h"
#include "overlay/taken_input.h"

namespace {

struct KeyReads {
    bool async;
    bool state;
    bool keyboard;
};

KeyReads game_reads(int key) {
    BYTE keys[256] = {};
    call_as_game(&GetKeyboardState, {reinterpret_cast<std::uintptr_t>(keys)});
    return {static_cast<SHORT>(call_as_game(&GetAsyncKeyState, {std::uintptr_t(key)})) < 0,
            static_cast<SHORT>(call_as_game(&GetKeyState, {std::uintptr_t(key)})) < 0,
            (keys[key] & 0x80) != 0};
}

KeyReads own_reads(int key) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    return {GetAsyncKeyState(key) < 0, GetKeyState(key) < 0, (keys[key] & 0x80) != 0};
}

TEST(KeyStateHooks, TheGameReadsTheKeysTheWindowTakesAsUpAndThePluginReadsThemAsTheyAre) {
    HWND window = make_window_in_front();
    hook_key_state();
    const WORD held[] = {'A', VK_RETURN, VK_SHIFT, VK_F11, VK_MENU};
    const auto all_down = [&] {
        for (const WORD key : held) {
            const KeyReads own = own_reads(key);
            if (!own.async || !own.state) return false;
        }
        return own_reads(VK_LBUTTON).async;
    };
    // Pressed until they hold: the display's own view of the keyboard, which
    // comes with its focus some time after the window came to the front,
    // may let go of what was pressed before.
    send_mouse(MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(take_messages_until([&] {
        for (const WORD key : held) {
            if (!own_reads(key).async) send_key(key, true);
        }
        return all_down();
    })) << "the keys never came";

    const struct {
        const char* what;
        bool hidden;
        bool mouse;
        bool text;
        int key;
        bool game_sees_it_down;
    } cases[] = {
        {"typing: a letter", false, false, true, 'A', false},
        {"typing: Enter", false, false, true, VK_RETURN, false},
        {"typing: Shift", false, false, true, VK_SHIFT, false},
        {"typing: F11 stays", false, false, true, VK_F11, true},
        {"typing: Alt stays", false, false, true, VK_MENU, true},
        {"typing: the mouse stays", false, false, true, VK_LBUTTON, true},
        {"pointing: the left button", false, true, false, VK_LBUTTON, false},
        {"pointing: keys stay", false, true, false, 'A', true},
        {"hidden, whatever was wanted last", true, true, true, 'A', true},
        {"hidden: the mouse", true, true, true, VK_LBUTTON, true},
    };
    overlay_ready = true;
    for (const auto& c : cases) {
        overlay_hidden = c.hidden;
        publish_taken_input(c.mouse, c.text);
        const KeyReads game = game_reads(c.key);
        EXPECT_EQ(game.async, c.game_sees_it_down) << c.what;
        EXPECT_EQ(game.state, c.game_sees_it_down) << c.what;
        EXPECT_EQ(game.keyboard, c.game_sees_it_down) << c.what;
        const KeyReads own = own_reads(c.key);
        EXPECT_TRUE(own.async && own.state && own.keyboard) << c.what << ": the plug-in's own";
    }
    for (const WORD key : held) {
        send_key(key, false);
    }
    send_mouse(MOUSEEVENTF_LEFTUP);
    DestroyWindow(window);
}

}  // namespace

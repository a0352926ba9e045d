#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "overlay/game_code.h"
#include "overlay/input_hook.h"
#include "overlay/overlay_lock.h"
#include "overlay/stand_in_pad.h"
#include "overlay/xinput_hooks.h"

namespace {

constexpr WORD HELD = XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_LEFT_SHOULDER;
constexpr WORD GUIDE = 0x0400;

struct Read {
    DWORD result;
    XINPUT_STATE state;
};

// A read of pad 0 by the game's own code, through the DLL's export.
Read game_reads(const void* get_state) {
    Read read{};
    read.result = static_cast<DWORD>(call_as_game(get_state, {0, reinterpret_cast<std::uintptr_t>(&read.state)}));
    return read;
}

const void* export_of(HMODULE module, LPCSTR name) {
    return reinterpret_cast<const void*>(GetProcAddress(module, name));
}

struct XInputHooksTest : ::testing::Test {
    void SetUp() override {
        overlay_ready = true;
        overlay_hidden = true;
    }
    static void show() { overlay_hidden = false; }
    static void hide() { overlay_hidden = true; }
};

TEST_F(XInputHooksTest, WhileTheWindowShowsTheGameReadsEveryXInputDllsPadAsNothingPressed) {
    // Loaded before the first binding, and one after it, as a game may.
    std::vector<std::unique_ptr<StandInPad>> pads;
    for (const char* name : {"xinput1_4.dll", "xinput1_3.dll", "xinput9_1_0.dll", "xinput1_2.dll"}) {
        pads.push_back(std::make_unique<StandInPad>(name));
    }
    ASSERT_TRUE(hook_loaded_xinput_modules());
    pads.push_back(std::make_unique<StandInPad>("xinput1_1.dll"));
    ASSERT_TRUE(hook_loaded_xinput_modules());
    EXPECT_FALSE(hook_loaded_xinput_modules()) << "hooked twice";

    for (const auto& pad : pads) {
        pad->hold(0, HELD | GUIDE, 12000, -9000, 200);
        std::vector<const void*> reads{reinterpret_cast<const void*>(pad->get_state)};
        if (const void* ex = export_of(pad->module, MAKEINTRESOURCEA(100))) {
            reads.push_back(ex);  // XInputGetStateEx, in 1_3 and 1_4
        }
        for (const void* get_state : reads) {
            const Read before = game_reads(get_state);
            ASSERT_EQ(before.result, ERROR_SUCCESS);
            EXPECT_NE(before.state.Gamepad.wButtons & HELD, 0);
            show();
            const Read shown = game_reads(get_state);
            EXPECT_EQ(shown.result, ERROR_SUCCESS) << "still connected";
            EXPECT_EQ(shown.state.Gamepad.wButtons, 0);
            EXPECT_EQ(shown.state.Gamepad.bRightTrigger, 0);
            EXPECT_EQ(shown.state.Gamepad.sThumbLX, 0);
            EXPECT_EQ(shown.state.Gamepad.sThumbLY, 0);
            EXPECT_NE(shown.state.dwPacketNumber, before.state.dwPacketNumber);
            // The plug-in's own read, through the hook, gets the pad as it is.
            XINPUT_STATE own{};
            ASSERT_EQ(reinterpret_cast<XInputGetStateFunction>(const_cast<void*>(get_state))(0, &own),
                      ERROR_SUCCESS);
            EXPECT_NE(own.Gamepad.wButtons & HELD, 0);
            // Its packet number goes on as the pad changes.
            pad->hold(0, HELD);
            const Read changed = game_reads(get_state);
            EXPECT_EQ(changed.state.Gamepad.wButtons, 0);
            EXPECT_NE(changed.state.dwPacketNumber, shown.state.dwPacketNumber);
            // Hidden, what is still held is read again, under a new number.
            hide();
            const Read after = game_reads(get_state);
            EXPECT_EQ(after.state.Gamepad.wButtons & HELD, HELD);
            EXPECT_NE(after.state.dwPacketNumber, changed.state.dwPacketNumber);
            pad->hold(0, HELD | GUIDE, 12000, -9000, 200);
        }
        // A pad that is not there stays not there.
        show();
        pad->unplug(1);
        XINPUT_STATE state{};
        EXPECT_EQ(call_as_game(pad->get_state, {1, reinterpret_cast<std::uintptr_t>(&state)}),
                  ERROR_DEVICE_NOT_CONNECTED);
        hide();
    }
}

TEST_F(XInputHooksTest, WhileTheWindowShowsNoKeystrokeComesAndNoneWaitsForTheGame) {
    StandInPad pad("xinput1_3.dll");
    ASSERT_TRUE(hook_loaded_xinput_modules());
    const void* get_keystroke = export_of(pad.module, "XInputGetKeystroke");
    ASSERT_NE(get_keystroke, nullptr);
    const auto game_keystroke = [&](XINPUT_KEYSTROKE& key) {
        return static_cast<DWORD>(call_as_game(get_keystroke, {0, 0, reinterpret_cast<std::uintptr_t>(&key)}));
    };
    XINPUT_KEYSTROKE key{};
    pad.hold(0, 0);
    show();
    pad.hold(0, XINPUT_GAMEPAD_A);
    pad.hold(0, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B);
    EXPECT_EQ(game_keystroke(key), ERROR_EMPTY);
    EXPECT_EQ(key.VirtualKey, 0);
    hide();
    // The presses made while shown are gone; the releases after are the game's.
    EXPECT_EQ(game_keystroke(key), ERROR_EMPTY);
    pad.hold(0, 0);
    ASSERT_EQ(game_keystroke(key), ERROR_SUCCESS);
    EXPECT_EQ(key.Flags, XINPUT_KEYSTROKE_KEYUP);
}

TEST_F(XInputHooksTest, ThePluginReadsTheGamesXInputAndLoadsOneOnlyWhereTheGameHasNone) {
    ASSERT_EQ(GetModuleHandleA("xinput1_3.dll"), nullptr);
    // None loaded: the newest there is, loaded for the plug-in.
    const XInputGetStateFunction own = xinput_reader();
    ASSERT_NE(own, nullptr);
    HMODULE loaded = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(own), &loaded);
    EXPECT_EQ(loaded, GetModuleHandleA("xinput1_4.dll"));
    // The game's own is taken where there is one, even an older one, hooked
    // or not: its pads are the ones the game sees.
    FreeLibrary(loaded);
    StandInPad pad("xinput1_3.dll");
    pad.hold(0, XINPUT_GAMEPAD_Y);
    for (const bool hooked : {false, true}) {
        if (hooked) {
            ASSERT_TRUE(hook_loaded_xinput_modules());
            show();
        }
        const XInputGetStateFunction read = xinput_reader();
        XINPUT_STATE state{};
        ASSERT_EQ(read(0, &state), ERROR_SUCCESS) << "hooked " << hooked;
        EXPECT_EQ(state.Gamepad.wButtons, XINPUT_GAMEPAD_Y) << "hooked " << hooked;
    }
}

}  // namespace

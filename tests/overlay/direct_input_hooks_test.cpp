#include <gtest/gtest.h>
#include <imgui_impl_win32.h>
#include <imgui_internal.h>

// Has to come before dinput.h, which picks its interfaces and structure sizes by it; the same
// value is passed to DirectInput8Create.
#define DIRECTINPUT_VERSION 0x0800
#include <windows.h>
#include <dinput.h>

#include <cstring>
#include <string>
#include <vector>

#include "overlay/direct_input_hooks.h"
#include "overlay/game_window.h"
#include "overlay/input_fixture.h"
#include "overlay/input_hook.h"
#include "overlay/overlay_lock.h"
#include "overlay/taken_input.h"

namespace {

// A game controller as DirectInput's documentation describes one, where Wine
// here has none: its X axis ranges from -1000 to 1000, the others keep the
// default 0 to 65535; it is pushed to a corner with two buttons held and its
// hat to the right, and its buffer holds a press, a release and a move.
struct StandInController {
    // Must stay the first member: a COM object starts with the pointer to its method table, and
    // read_state and read_data find the table by reading the device as a void***.
    void** methods;
    DWORD type;  // DIDEVTYPE, as GetCapabilities reports it
};

// A range unlike the default one, so rest on this axis is 0 and not 32767. An answer that ignored
// get_property would give the wrong middle here.
constexpr LONG X_MIN = -1000;
constexpr LONG X_MAX = 1000;

StandInController* as_controller(void* device) { return static_cast<StandInController*>(device); }

HRESULT WINAPI get_capabilities(void* device, DIDEVCAPS* capabilities) {
    capabilities->dwDevType = as_controller(device)->type;
    return DI_OK;
}

HRESULT WINAPI get_property(void*, REFGUID property, DIPROPHEADER* header) {
    // The DIPROP_ names are small integers dressed up as GUID references, so they are told apart
    // by address. Comparing their contents would read memory that is not there.
    if (&property != &DIPROP_RANGE || header->dwHow != DIPH_BYOFFSET) {
        return DIERR_UNSUPPORTED;
    }
    // DIPROPRANGE begins with its DIPROPHEADER, so the caller's header pointer is also the pointer
    // to the whole structure.
    auto* range = reinterpret_cast<DIPROPRANGE*>(header);
    // With DIPH_BYOFFSET an axis is named by its byte offset in the data. DIJOFS_Y is 4, the same
    // offset as the axis in the test's own 8-byte layout, so one case answers for both.
    switch (header->dwObj) {
    case DIJOFS_X: range->lMin = X_MIN; range->lMax = X_MAX; return DI_OK;
    case DIJOFS_Y: case DIJOFS_Z: case DIJOFS_RZ:  // DIJOFS_Y: also the custom layout's axis
        range->lMin = 0; range->lMax = 65535; return DI_OK;
    default: return DIERR_OBJECTNOTFOUND;
    }
}

HRESULT WINAPI get_device_state(void*, DWORD size, void* data) {
    // Zeroing also leaves lRz at 0, an end of its range, so the test can see it brought to the
    // middle.
    std::memset(data, 0, size);
    // DIJOYSTATE2 starts with the members of DIJOYSTATE, so filling it through the shorter type
    // works for both sizes.
    if (size == sizeof(DIJOYSTATE) || size == sizeof(DIJOYSTATE2)) {
        auto* state = static_cast<DIJOYSTATE*>(data);
        state->lX = X_MIN;
        state->lY = 65535;
        state->lZ = 500;
        // Hats are given in hundredths of a degree clockwise from up: 9000 is 90 degrees, to the
        // right.
        state->rgdwPOV[0] = 9000;
        state->rgbButtons[0] = 0x80;
        state->rgbButtons[5] = 0x80;
    } else if (size == 8) {
        static_cast<BYTE*>(data)[0] = 0x80;  // the custom layout's button
        const LONG axis = 65535;
        std::memcpy(static_cast<BYTE*>(data) + 4, &axis, 4);
    }
    return DI_OK;
}

// Sets the count to 4 without looking at the room the caller offered, so the array passed in must
// hold at least four items; read_data brings sixteen.
HRESULT WINAPI get_device_data(void*, DWORD item_size, DIDEVICEOBJECTDATA* items, DWORD* count,
                               DWORD) {
    const DIDEVICEOBJECTDATA buffered[] = {
        {DIJOFS_BUTTON0, 0x80, 1, 1, 0},  // a press
        {DIJOFS_BUTTON1, 0x00, 2, 2, 0},  // a release
        {DIJOFS_X, static_cast<DWORD>(X_MAX), 3, 3, 0},
        {DIJOFS_POV(0), 18000, 4, 4, 0},
    };
    *count = 4;
    for (DWORD i = 0; i < 4; ++i) {
        // Items are placed item_size bytes apart, as the caller measures them. The size must not
        // exceed sizeof(DIDEVICEOBJECTDATA), or the copy would run past the source item.
        std::memcpy(reinterpret_cast<BYTE*>(items) + i * item_size, &buffered[i], item_size);
    }
    return DI_OK;
}

HRESULT WINAPI set_data_format(void*, const DIDATAFORMAT*) { return DI_OK; }
HRESULT WINAPI set_cooperative_level(void*, HWND, DWORD) { return DI_OK; }
HRESULT WINAPI not_used() { return DIERR_UNSUPPORTED; }

// The order is that of IDirectInputDevice8: 3 is GetCapabilities, 5 GetProperty, 9 GetDeviceState,
// 10 GetDeviceData, 11 SetDataFormat and 13 SetCooperativeLevel. Moving an entry breaks the calls
// by number below. Pad and wheel share the table, so hooking it once serves both.
void* controller_methods[] = {
    reinterpret_cast<void*>(&not_used), reinterpret_cast<void*>(&not_used),
    reinterpret_cast<void*>(&not_used), reinterpret_cast<void*>(&get_capabilities),
    reinterpret_cast<void*>(&not_used), reinterpret_cast<void*>(&get_property),
    reinterpret_cast<void*>(&not_used), reinterpret_cast<void*>(&not_used),
    reinterpret_cast<void*>(&not_used), reinterpret_cast<void*>(&get_device_state),
    reinterpret_cast<void*>(&get_device_data), reinterpret_cast<void*>(&set_data_format),
    reinterpret_cast<void*>(&not_used), reinterpret_cast<void*>(&set_cooperative_level),
};

// Calls slot 9 of the device's table and not get_device_state itself, so that the call takes the
// path a game's call takes.
HRESULT read_state(void* device, DWORD size, void* data) {
    return reinterpret_cast<HRESULT(WINAPI*)(void*, DWORD, void*)>(
        (*static_cast<void***>(device))[9])(device, size, data);
}

// The count goes in as the room available and comes back as the number of items. Flags of 0 take
// the items out of a real device's buffer, so the next call gives just what came since. A failed
// read gives an empty list.
std::vector<DIDEVICEOBJECTDATA> read_data(void* device) {
    std::vector<DIDEVICEOBJECTDATA> items(16);
    DWORD count = static_cast<DWORD>(items.size());
    const HRESULT result = reinterpret_cast<HRESULT(WINAPI*)(void*, DWORD, DIDEVICEOBJECTDATA*, DWORD*, DWORD)>(
        (*static_cast<void***>(device))[10])(device, sizeof(DIDEVICEOBJECTDATA), items.data(), &count, 0);
    items.resize(SUCCEEDED(result) ? count : 0);
    return items;
}

// Passes no rectangles, so this is for tests where the two flags decide; those that turn on the
// pointer's place call publish_taken_input themselves.
void show(bool mouse, bool text) {
    overlay_ready = true;
    overlay_hidden = false;
    publish_taken_input(mouse, text);
}

TEST(DirectInputHooks, WhileTheWindowHasThePadAControllerReadsAtRestAndAWheelKeepsItsAxes) {
    hook_direct_input_device(controller_methods);
    // The type sits in the low byte and the subtype in the next one, so comparing all of dwDevType
    // with DI8DEVTYPE_GAMEPAD would not recognise this pad.
    StandInController pad{controller_methods, DI8DEVTYPE_GAMEPAD | (DI8DEVTYPEGAMEPAD_STANDARD << 8)};
    StandInController wheel{controller_methods, DI8DEVTYPE_DRIVING};
    for (const DWORD size : {DWORD(sizeof(DIJOYSTATE)), DWORD(sizeof(DIJOYSTATE2))}) {
        DIJOYSTATE2 state{};
        // Needed again for the second size, because show() left the overlay in view in the first
        // round.
        overlay_hidden = true;
        ASSERT_EQ(read_state(&pad, size, &state), DI_OK);
        EXPECT_EQ(state.lX, X_MIN) << "hidden, as it is";
        show(false, false);
        read_state(&pad, size, &state);
        EXPECT_EQ(state.lX, 0) << size;
        // The middle of 0 to 65535, rounded down. The X axis, from -1000 to 1000, has its middle
        // at 0.
        EXPECT_EQ(state.lY, 32767) << size;
        EXPECT_EQ(state.lRz, 32767) << size;
        // All bits set means a centred hat; 0 would mean pushed up.
        EXPECT_EQ(state.rgdwPOV[0], 0xFFFFFFFFu) << size;
        EXPECT_EQ(state.rgbButtons[0] | state.rgbButtons[5], 0) << size;
        // The wheel gives the same raw state as the pad and differs in its type alone. Its axes
        // pass through, yet its buttons are still taken.
        read_state(&wheel, size, &state);
        EXPECT_EQ(state.lX, X_MIN) << size << ": a wheel turned as it is";
        EXPECT_EQ(state.lY, 65535) << size << ": a pedal as it is";
        EXPECT_EQ(state.rgbButtons[0], 0) << size;
    }
    // Buffered: no press, the release, the axis in the middle, the hat centred.
    const std::vector<DIDEVICEOBJECTDATA> items = read_data(&pad);
    // Of the four buffered items the press of button 0 is dropped. The release stays, since a game
    // that saw the press earlier would otherwise think the button still held.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].dwOfs, DWORD(DIJOFS_BUTTON1));
    EXPECT_EQ(items[1].dwOfs, DWORD(DIJOFS_X));
    // dwData is unsigned while this axis has a signed range, hence the cast. The buffered 1000 has
    // become 0.
    EXPECT_EQ(static_cast<LONG>(items[1].dwData), 0);
    EXPECT_EQ(items[2].dwData, 0xFFFFFFFFu);
    // A layout of the game's own, as it set it.
    DIOBJECTDATAFORMAT objects[] = {{nullptr, 0, DIDFT_BUTTON | DIDFT_ANYINSTANCE, 0},
                                    {&GUID_YAxis, 4, DIDFT_ABSAXIS | DIDFT_ANYINSTANCE, 0}};
    // Eight bytes with two objects: a button at offset 0 and an absolute axis at offset 4.
    const DIDATAFORMAT format{sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_ABSAXIS, 8, 2,
                              objects};
    // Goes through slot 11 of the table before the read, because eight bytes do not tell by
    // themselves which of them is a button and which an axis.
    reinterpret_cast<HRESULT(WINAPI*)(void*, const DIDATAFORMAT*)>(controller_methods[11])(&pad, &format);
    BYTE custom[8] = {};
    read_state(&pad, sizeof custom, custom);
    LONG axis = 0;
    std::memcpy(&axis, custom + 4, 4);
    EXPECT_EQ(custom[0], 0);
    // 65535 came in at offset 4, and the range for that offset is 0 to 65535, so rest is 32767.
    EXPECT_EQ(axis, 32767);
}

// The window's messages, counted: a message of an input is queued once
// DirectInput has had it.
int messages_of[WM_MOUSELAST + 1] = {};

LRESULT CALLBACK counting_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Keeps the index inside messages_of, which ends at WM_MOUSELAST; a window also gets messages
    // with higher numbers.
    if (message <= WM_MOUSELAST) {
        ++messages_of[message];
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// The count is a running total and not the number of new messages: to wait for one more, pass the
// earlier total plus one, as the shared mouse test does.
bool arrived(UINT message, int count = 1) {
    return take_messages_until([&] { return messages_of[message] >= count; });
}

// Wine's own keyboard and mouse devices, made by the game after the hooks.
struct DirectInputDevicesTest : ::testing::Test {
    HWND window = nullptr;
    IDirectInput8A* input = nullptr;

    // The order matters: the module has to be loaded before the loaded modules are hooked, and the
    // hooks have to be in place before the game's side creates its interface and devices.
    void SetUp() override {
        window = make_window_in_front(counting_procedure);
        ASSERT_NE(LoadLibraryA("dinput8.dll"), nullptr);
        hook_loaded_direct_input_modules();
        using Create = HRESULT(WINAPI*)(HINSTANCE, DWORD, REFIID, void**, IUnknown*);
        const auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("dinput8.dll"), "DirectInput8Create")));
        ASSERT_EQ(create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                         reinterpret_cast<void**>(&input), nullptr),
                  DI_OK);
    }
    void TearDown() override {
        input->Release();
        DestroyWindow(window);
    }

    // The format, cooperative level and buffer size are set before Acquire, since DirectInput
    // refuses to change them on an acquired device. The caller owns the device and releases it
    // before the test ends.
    IDirectInputDevice8A* device(const GUID& guid, const DIDATAFORMAT& format, DWORD cooperation) {
        IDirectInputDevice8A* made = nullptr;
        EXPECT_EQ(input->CreateDevice(guid, &made, nullptr), DI_OK);
        made->SetDataFormat(&format);
        made->SetCooperativeLevel(window, cooperation);
        // The buffer size is 0 by default, which would leave read_data with nothing to return. For
        // DIPH_DEVICE the object field must be 0.
        DIPROPDWORD buffer{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 64};
        made->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph);
        // An exclusive device is the window's in front only: another test's
        // window may have been in front a moment ago.
        EXPECT_TRUE(take_messages_until([&] {
            SetForegroundWindow(window);
            return SUCCEEDED(made->Acquire());
        }));
        return made;
    }
};

// Reads work whichever window is in front, and the window goes on getting its messages, which
// arrived() depends on.
constexpr DWORD SHARED = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;

// Writes the events as short text, v for a press and ^ for a release: Q pressed and let go is
// "QvQ^". In the keyboard format an item's offset is its DIK code.
std::string keys_in(const std::vector<DIDEVICEOBJECTDATA>& items) {
    std::string seen;
    for (const DIDEVICEOBJECTDATA& item : items) {
        seen += item.dwOfs == DIK_Q ? "Q" : item.dwOfs == DIK_A ? "A" : item.dwOfs == DIK_F11 ? "F" : "?";
        seen += (item.dwData & 0x80) ? "v" : "^";
    }
    return seen;
}

TEST_F(DirectInputDevicesTest, WhileAFieldTakesTextTheGamesKeyboardHasNoneOfItsKeys) {
    IDirectInputDevice8A* keyboard = device(GUID_SysKeyboard, c_dfDIKeyboard, SHARED);
    send_key('Q', true);  // held before: its release is the game's
    ASSERT_TRUE(arrived(WM_KEYDOWN));
    // This read also empties the buffer, so the last check sees just what came after the field
    // took the text.
    EXPECT_EQ(keys_in(read_data(keyboard)), "Qv");
    show(false, true);
    send_key('A', true);
    send_key(VK_F11, true);
    // The third key press counted from the start: Q, A, then F11.
    ASSERT_TRUE(arrived(WM_KEYDOWN, 3));
    BYTE keys[256] = {};
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(keys[DIK_A], 0);
    // Q is still held down, but reads as up while the field has the keys.
    EXPECT_EQ(keys[DIK_Q], 0);
    EXPECT_EQ(keys[DIK_F11], 0x80) << "F11 stays";
    send_key('A', false);
    send_key('Q', false);
    send_key(VK_F11, false);
    ASSERT_TRUE(arrived(WM_KEYUP, 3));
    // A is missing altogether, press and release. Q's release comes through because the game had
    // read its press; without it Q would stay held in the game.
    EXPECT_EQ(keys_in(read_data(keyboard)), "FvQ^F^")
        << "what the window took is left out, but the release of Q";
    keyboard->Release();
}

TEST_F(DirectInputDevicesTest, WhileTheWindowTakesTheMouseTheGamesMouseHasNoButtonWheelOrMove) {
    IDirectInputDevice8A* mouse = device(GUID_SysMouse, c_dfDIMouse2, SHARED);
    show(true, false);
    send_mouse(MOUSEEVENTF_LEFTDOWN);
    send_mouse(MOUSEEVENTF_MOVE, 3, 2);
    send_mouse(MOUSEEVENTF_WHEEL);
    ASSERT_TRUE(arrived(WM_LBUTTONDOWN) && arrived(WM_MOUSEWHEEL));
    DIMOUSESTATE2 state{};
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.rgbButtons[0], 0);
    EXPECT_EQ(state.lX, 0);
    // The press, the move and the wheel turn are left out of the buffered data as well as the
    // state.
    EXPECT_TRUE(read_data(mouse).empty());
    // Hidden, it is the game's mouse again: the button still held.
    overlay_hidden = true;
    mouse->GetDeviceState(sizeof state, &state);
    EXPECT_EQ(state.rgbButtons[0], 0x80);
    send_mouse(MOUSEEVENTF_LEFTUP);
    mouse->Release();
}

// Where the pointer is, is asked at the read: the cursor over a part of the
// window takes the click, anywhere else the game gets it, whatever the last
// frame saw.
TEST_F(DirectInputDevicesTest, ASharedMouseIsTakenWhereTheCursorIsWhenTheGameReadsIt) {
    game_window = window;
    IDirectInputDevice8A* mouse = device(GUID_SysMouse, c_dfDIMouse2, SHARED);
    overlay_ready = true;
    overlay_hidden = false;
    // In the window's client coordinates, like the points below: (50, 10) lies inside it and (50,
    // 100) under its bottom edge. SetCursorPos wants screen coordinates, hence the conversion in
    // the loop.
    const RECT menu_bar{0, 0, 200, 20};
    publish_taken_input(false, false, &menu_bar, 1);
    struct Case {
        const char* what;
        POINT at;
        bool reaches_game;
    } cases[] = {
        {"over the menu bar", {50, 10}, false},
        {"below it", {50, 100}, true},
    };
    for (const Case& c : cases) {
        POINT screen = c.at;
        ClientToScreen(window, &screen);
        SetCursorPos(screen.x, screen.y);
        const int downs = messages_of[WM_LBUTTONDOWN];
        const int ups = messages_of[WM_LBUTTONUP];
        send_mouse(MOUSEEVENTF_LEFTDOWN);
        ASSERT_TRUE(arrived(WM_LBUTTONDOWN, downs + 1)) << c.what;
        DIMOUSESTATE2 state{};
        ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
        EXPECT_EQ(state.rgbButtons[0] != 0, c.reaches_game) << c.what;
        send_mouse(MOUSEEVENTF_LEFTUP);
        ASSERT_TRUE(arrived(WM_LBUTTONUP, ups + 1)) << c.what;
        int buttons = 0;
        // Reading here empties the buffer for the next case. Moving the cursor may have left items
        // too, so just those of button 0 are counted.
        for (const DIDEVICEOBJECTDATA& item : read_data(mouse)) {
            buttons += item.dwOfs == DWORD(DIMOFS_BUTTON0);
        }
        // When the press was taken its release is left out too, unlike Q's in the keyboard test,
        // as the game never saw this button go down.
        EXPECT_EQ(buttons, c.reaches_game ? 2 : 0) << c.what << ": the press and the release";
    }
    overlay_hidden = true;
    mouse->Release();
}

TEST_F(DirectInputDevicesTest, AMouseTakenExclusivelyDrivesTheOverlaysPointerAndClicks) {
    game_window = window;
    ImGui::CreateContext();
    ASSERT_TRUE(ImGui_ImplWin32_Init(window));
    install_input_hook();
    show(false, false);
    IDirectInputDevice8A* mouse =
        device(GUID_SysMouse, c_dfDIMouse, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    DIMOUSESTATE state{};
    // No ImGui frame is run in this test, so nothing drains the queue and the events pile up to be
    // counted.
    const auto told = [](ImGuiInputEventType type) {
        std::vector<ImGuiInputEvent> events;
        for (const ImGuiInputEvent& event : GImGui->InputEventsQueue) {
            if (event.Type == type) events.push_back(event);
        }
        return events;
    };
    // Read by the game as the moves and clicks come.
    const auto game_reads_until = [&](const std::function<bool()>& done) {
        // An exclusive mouse sends the window no messages, so the overlay learns of input through
        // the game's reads. Waiting without reading would never end well.
        return take_messages_until([&] {
            mouse->GetDeviceState(sizeof state, &state);
            return done();
        });
    };
    const auto pointer = [&] {
        const std::vector<ImGuiInputEvent> moves = told(ImGuiInputEventType_MousePos);
        // (-1, -1) stands for no position told yet, which is what the wait for x >= 0 tests.
        return moves.empty() ? ImVec2(-1, -1)
                             : ImVec2(moves.back().MousePos.PosX, moves.back().MousePos.PosY);
    };
    // The pointer starts in the middle of the window, at the first read.
    RECT client{};
    GetClientRect(window, &client);
    const ImVec2 middle(static_cast<float>(client.right / 2), static_cast<float>(client.bottom / 2));
    ASSERT_TRUE(game_reads_until([&] { return pointer().x >= 0; }));
    EXPECT_EQ(pointer().x, middle.x);
    EXPECT_EQ(pointer().y, middle.y);
    send_mouse(MOUSEEVENTF_MOVE, -5, 4);
    EXPECT_TRUE(game_reads_until([&] {
        return pointer().x == middle.x - 5.0f && pointer().y == middle.y + 4.0f;
    })) << "the pointer is at " << pointer().x << ", " << pointer().y;
    // Read as states, frame by frame: the press, then the release.
    GImGui->InputEventsQueue.clear();
    send_mouse(MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(game_reads_until([&] { return told(ImGuiInputEventType_MouseButton).size() >= 1; }));
    send_mouse(MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(game_reads_until([&] { return told(ImGuiInputEventType_MouseButton).size() >= 2; }));
    EXPECT_EQ(messages_of[WM_LBUTTONDOWN], 0) << "exclusive: no messages come";
    const std::vector<ImGuiInputEvent> buttons = told(ImGuiInputEventType_MouseButton);
    EXPECT_EQ(buttons[0].MouseButton.Button, 0);
    EXPECT_TRUE(buttons[0].MouseButton.Down);
    EXPECT_FALSE(buttons[1].MouseButton.Down);
    EXPECT_EQ(state.rgbButtons[0], 0) << "the game's release";
    // With the overlay's pointer over a part of the window, the game reads
    // no press: the pointer counts, not the system's cursor, put away in a
    // corner (an exclusive mouse does not move it).
    const POINT at{static_cast<LONG>(middle.x) - 5, static_cast<LONG>(middle.y) + 4};
    // A RECT leaves out its right and bottom edges, so adding 3 there makes five pixels each way
    // with the pointer in the centre.
    const RECT around_pointer{at.x - 2, at.y - 2, at.x + 3, at.y + 3};
    publish_taken_input(false, false, &around_pointer, 1);
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    SetCursorPos(corner.x, corner.y);
    bool game_saw_press = false;
    send_mouse(MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(game_reads_until([&] {
        // Gathered over all the reads, since the next read overwrites state and a press seen just
        // once would be lost.
        game_saw_press |= state.rgbButtons[0] != 0;
        // The queue still holds the first press and release, so this press is the third event and
        // its release the fourth.
        return told(ImGuiInputEventType_MouseButton).size() >= 3;
    }));
    send_mouse(MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(game_reads_until([&] {
        game_saw_press |= state.rgbButtons[0] != 0;
        return told(ImGuiInputEventType_MouseButton).size() >= 4;
    }));
    EXPECT_FALSE(game_saw_press);
    mouse->Release();
    // The backend goes before the context, because it keeps its data in that context.
    ImGui_ImplWin32_Shutdown();
    ImGui::DestroyContext();
}

TEST_F(DirectInputDevicesTest, AKeyboardTakenExclusivelyStillShowsTheWindowAndTypesIntoIt) {
    game_window = window;
    ImGui::CreateContext();
    ASSERT_TRUE(ImGui_ImplWin32_Init(window));
    install_input_hook();
    overlay_ready = true;
    overlay_hidden = true;
    IDirectInputDevice8A* keyboard =
        device(GUID_SysKeyboard, c_dfDIKeyboard, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    BYTE keys[256] = {};
    const auto game_reads_until = [&](const std::function<bool()>& done) {
        // As with the exclusive mouse, the reads are what carry the keys to the overlay, so F11
        // can act only while they go on.
        return take_messages_until([&] {
            keyboard->GetDeviceState(sizeof keys, keys);
            return done();
        });
    };
    send_key(VK_F11, true);
    ASSERT_TRUE(game_reads_until([] { return !overlay_hidden.load(); })) << "F11 did nothing";
    send_key(VK_F11, false);
    // The release must be read before going on, so that F11 is up when A is typed.
    ASSERT_TRUE(game_reads_until([&] { return (keys[DIK_F11] & 0x80) == 0; }));
    send_key('A', true);
    ASSERT_TRUE(game_reads_until([&] { return (keys[DIK_A] & 0x80) != 0; }));
    send_key('A', false);
    ASSERT_TRUE(game_reads_until([&] { return (keys[DIK_A] & 0x80) == 0; }));
    EXPECT_EQ(messages_of[WM_KEYDOWN], 0) << "exclusive: no messages come";
    std::string typed;
    for (const ImGuiInputEvent& event : GImGui->InputEventsQueue) {
        if (event.Type == ImGuiInputEventType_Text) {
            typed += static_cast<char>(event.Text.Char);
        }
    }
    // A may be read as held several times before its release, yet it must type a single letter, in
    // lower case as Shift is not held.
    EXPECT_EQ(typed, "a");
    keyboard->Release();
    ImGui_ImplWin32_Shutdown();
    ImGui::DestroyContext();
}

}  // namespace

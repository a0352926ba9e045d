#include "overlay/game_pad.h"

#include <windows.h>
#include <xinput.h>

#include <imgui_internal.h>

#include <array>
#include <atomic>
#include <utility>

#include "config/configuration.h"
#include "overlay/input_hook.h"
#include "overlay/xinput_hooks.h"
#include "player/player.h"

namespace {

constexpr unsigned PAD_COUNT = XUSER_MAX_COUNT;

// Which pads were found connected (a bit each), and the reader for them.
std::atomic<unsigned> connected_pads{0};
std::atomic<XInputGetStateFunction> pad_reader{nullptr};
std::atomic<bool> scan_due{true};
std::atomic<bool> scanning{false};

// The render thread's: the pads read, and whose input counts.
struct PadReading {
    XINPUT_GAMEPAD pad{};
    bool fresh = false;  // read since the control window last took it
};
std::atomic_flag polling = ATOMIC_FLAG_INIT;
std::array<PadReading, PAD_COUNT> readings{};
std::array<bool, PAD_COUNT> chord_held{};
unsigned next_pad = 0;
int pad_in_hand = -1;  // the pad last seen in use
std::atomic<bool> shown_by_chord{false};

// What the control window fed Dear ImGui last, and in which showing of it.
WORD buttons_taken = 0;
std::uint32_t showing_taken = 0;

DWORD WINAPI scan_pads(LPVOID) {
    const XInputGetStateFunction read = xinput_reader();
    unsigned found = 0;
    for (unsigned pad = 0; read != nullptr && pad < PAD_COUNT; ++pad) {
        XINPUT_STATE state{};
        if (read(pad, &state) == ERROR_SUCCESS) {
            found |= 1u << pad;
        }
    }
    pad_reader = read;
    connected_pads = found;
    scanning = false;
    return 0;
}

// On a pool thread: a read of a pad that is not there can take long, and the
// first one may load XInput.
void start_scan() {
    if (scanning.exchange(true)) {
        scan_due = true;  // once this one is over
        return;
    }
    if (!QueueUserWorkItem(scan_pads, nullptr, WT_EXECUTEDEFAULT)) {
        scanning = false;
    }
}

// The pad in hand while the window shows; otherwise each pad in turn, one a
// frame.
unsigned pad_to_read(unsigned pads) {
    if (!overlay_hidden.load() && pad_in_hand >= 0 && (pads & (1u << pad_in_hand)) != 0) {
        return static_cast<unsigned>(pad_in_hand);
    }
    for (unsigned step = 0; step < PAD_COUNT; ++step) {
        const unsigned pad = (next_pad + step) % PAD_COUNT;
        if ((pads & (1u << pad)) != 0) {
            next_pad = pad + 1;
            return pad;
        }
    }
    return 0;
}

bool in_use(const XINPUT_GAMEPAD& pad) {
    return pad.wButtons != 0 || pad.sThumbLX > XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE ||
           pad.sThumbLX < -XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE ||
           pad.sThumbLY > XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE ||
           pad.sThumbLY < -XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE;
}

void note_chord(unsigned pad, WORD buttons) {
    const WORD chord = core_settings.pad_chord;
    const bool held = chord != 0 && (buttons & chord) == chord;
    if (held && !chord_held[pad]) {
        pad_in_hand = static_cast<int>(pad);
        toggle_overlay();
        shown_by_chord = !overlay_hidden.load();
    }
    chord_held[pad] = held;
}

// Nothing for B to close or leave: no menu open, no field or slider in use.
bool nothing_to_cancel() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.ActiveId == 0 && g.OpenPopupStack.Size == 0;
}

void feed_analog(ImGuiIO& io, ImGuiKey key, int value, int dead_zone, int full) {
    const float amount = static_cast<float>(value - dead_zone) / static_cast<float>(full - dead_zone);
    io.AddKeyAnalogEvent(key, amount > 0.10f, amount < 0.0f ? 0.0f : amount > 1.0f ? 1.0f : amount);
}

void feed_navigation(ImGuiIO& io, const XINPUT_GAMEPAD& pad) {
    constexpr struct {
        WORD bit;
        ImGuiKey key;
    } NAVIGATION_BUTTONS[] = {
        {XINPUT_GAMEPAD_DPAD_UP, ImGuiKey_GamepadDpadUp},
        {XINPUT_GAMEPAD_DPAD_DOWN, ImGuiKey_GamepadDpadDown},
        {XINPUT_GAMEPAD_DPAD_LEFT, ImGuiKey_GamepadDpadLeft},
        {XINPUT_GAMEPAD_DPAD_RIGHT, ImGuiKey_GamepadDpadRight},
        {XINPUT_GAMEPAD_A, ImGuiKey_GamepadFaceDown},
        {XINPUT_GAMEPAD_B, ImGuiKey_GamepadFaceRight},
        {XINPUT_GAMEPAD_Y, ImGuiKey_GamepadFaceUp},
    };
    for (const auto& button : NAVIGATION_BUTTONS) {
        io.AddKeyEvent(button.key, (pad.wButtons & button.bit) != 0);
    }
    constexpr int DEAD = XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE;
    feed_analog(io, ImGuiKey_GamepadLStickLeft, -pad.sThumbLX, DEAD, 32768);
    feed_analog(io, ImGuiKey_GamepadLStickRight, pad.sThumbLX, DEAD, 32767);
    feed_analog(io, ImGuiKey_GamepadLStickUp, pad.sThumbLY, DEAD, 32767);
    feed_analog(io, ImGuiKey_GamepadLStickDown, -pad.sThumbLY, DEAD, 32768);
}

}  // namespace

void poll_game_pad() {
    if (polling.test_and_set(std::memory_order_acquire)) {
        return;  // another render thread is at it
    }
    if (scan_due.exchange(false)) {
        start_scan();
    }
    const unsigned pads = connected_pads.load();
    const XInputGetStateFunction read = pad_reader.load();
    if (pads != 0 && read != nullptr) {
        const unsigned pad = pad_to_read(pads);
        XINPUT_STATE state{};
        if (read(pad, &state) == ERROR_SUCCESS) {
            readings[pad] = {state.Gamepad, true};
            if (in_use(state.Gamepad)) {
                pad_in_hand = static_cast<int>(pad);
            }
            note_chord(pad, state.Gamepad.wButtons);
        } else {
            connected_pads &= ~(1u << pad);  // unplugged: found again at WM_DEVICECHANGE
            readings[pad] = {};
        }
    }
    polling.clear(std::memory_order_release);
}

void take_pad_input() {
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    if (connected_pads.load() == 0 || pad_in_hand < 0) {
        io.BackendFlags &= ~ImGuiBackendFlags_HasGamepad;
        return;
    }
    if (polling.test_and_set(std::memory_order_acquire)) {
        return;  // another render thread reads the pads: at the next frame
    }
    io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
    PadReading& reading = readings[pad_in_hand];
    if (showing_taken != overlay_shows()) {
        // Shown anew: what is held already is no press (the chord, say).
        showing_taken = overlay_shows();
        buttons_taken = reading.pad.wButtons;
    }
    const bool fresh = std::exchange(reading.fresh, false);
    const XINPUT_GAMEPAD pad = reading.pad;
    polling.clear(std::memory_order_release);
    if (!fresh) {
        return;
    }
    const WORD pressed = pad.wButtons & ~buttons_taken;
    buttons_taken = pad.wButtons;
    if ((pressed & XINPUT_GAMEPAD_B) != 0 && nothing_to_cancel()) {
        hide_overlay();
        return;
    }
    const WORD chord = core_settings.pad_chord;
    if ((pressed & XINPUT_GAMEPAD_LEFT_SHOULDER) != 0 && (chord & XINPUT_GAMEPAD_LEFT_SHOULDER) == 0) {
        previous_track();
    }
    if ((pressed & XINPUT_GAMEPAD_RIGHT_SHOULDER) != 0 &&
        (chord & XINPUT_GAMEPAD_RIGHT_SHOULDER) == 0) {
        skip_track();
    }
    feed_navigation(io, pad);
}

bool pad_showed_window() { return shown_by_chord.exchange(false); }

void pad_devices_changed() { scan_due = true; }

bool pad_connected() { return connected_pads.load(std::memory_order_relaxed) != 0; }

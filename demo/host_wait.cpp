#include "host_wait.h"

#include <cmath>
#include <string>
#include <cstdlib>

#include "host_sound.h"
#include "host_window_life.h"
#include "message_box_watcher.h"

namespace {

constexpr DWORD DEFAULT_LIMIT_SECONDS = 90;
constexpr double QUIET = 100;
// Blocks of 100 ms that must hold the same new tone for `other-tone`.
constexpr unsigned OTHER_TONE_BLOCKS = 3;
constexpr double TONE_TOLERANCE = 0.03;

HWND watched_window = nullptr;
WNDPROC own_procedure = nullptr;

DWORD limit_milliseconds() {
    const char* text = std::getenv("ZYN_WAIT_LIMIT");
    const long seconds = text ? std::atol(text) : 0;
    return (seconds > 0 ? static_cast<DWORD>(seconds) : DEFAULT_LIMIT_SECONDS) * 1000;
}

bool sounds_like(double heard, double tone) { return std::fabs(heard - tone) <= tone * TONE_TOLERANCE; }

// Whether the picture's point is (or is not, with `clear` false) the clear
// colour; a point outside the picture is neither.
bool point_is(const Picture* picture, const std::uint32_t* point, bool clear,
              const std::uint8_t clear_colour[3]) {
    const std::uint32_t x = point[0], y = point[1];
    if (!picture || x >= static_cast<std::uint32_t>(picture->width) ||
        y >= static_cast<std::uint32_t>(picture->height)) {
        return false;
    }
    const std::uint8_t* rgb = &picture->rgb[(y * picture->width + x) * 3];
    const bool is_clear =
        rgb[0] == clear_colour[0] && rgb[1] == clear_colour[1] && rgb[2] == clear_colour[2];
    return is_clear == clear;
}

// Opened as a player's editor would let the plug-in replace it meanwhile.
bool file_holds(const std::string& name, const std::string& text) {
    const HANDLE file = CreateFileA(name.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        bytes.append(buffer, read);
    }
    CloseHandle(file);
    return bytes.find(text) != std::string::npos;
}

}  // namespace

void watch_window_procedure(HWND window, WNDPROC own) {
    watched_window = window;
    own_procedure = own;
}

Wait begin_wait(const ScriptStep& step) {
    Wait wait;
    wait.step = &step;
    wait.deadline = GetTickCount() + limit_milliseconds();
    SoundBlock block;
    if (last_captured_block(block) && block.loudness > QUIET) {
        wait.tone_at_start = block.frequency;
    }
    wait.captured_at_start = captured_milliseconds();
    return wait;
}

bool wait_needs_picture(const Wait& wait) {
    return wait.step && (wait.step->condition == WaitCondition::Drawn ||
                         wait.step->condition == WaitCondition::Clear);
}

bool wait_is_over(const Wait& wait, const Picture* picture, const std::uint8_t clear_colour[3]) {
    const ScriptStep& step = *wait.step;
    const std::uint32_t* n = step.numbers;
    SoundBlock block;
    switch (step.condition) {
    case WaitCondition::Drawn:
        return point_is(picture, n, false, clear_colour);
    case WaitCondition::Clear:
        return point_is(picture, n, true, clear_colour);
    case WaitCondition::Sound:
        return last_captured_block(block) && block.loudness > n[0];
    case WaitCondition::Silence:
        return last_captured_block(block) && block.loudness < QUIET;
    case WaitCondition::Tone:
        return last_captured_block(block) && block.loudness > QUIET && sounds_like(block.frequency, n[0]);
    case WaitCondition::OtherTone: {
        // Three blocks of the same new tone: under load the capture now and
        // then drops part of a block, and the rest reads as another pitch;
        // on a busy machine two such blocks in a row have been seen.
        if (!last_captured_block(block) || block.loudness <= QUIET ||
            (wait.tone_at_start != 0 && sounds_like(block.frequency, wait.tone_at_start))) {
            return false;
        }
        for (unsigned back = 1; back < OTHER_TONE_BLOCKS; ++back) {
            SoundBlock before;
            if (!last_captured_block(before, back) || before.loudness <= QUIET ||
                !sounds_like(block.frequency, before.frequency)) {
                return false;
            }
        }
        return true;
    }
    case WaitCondition::Captured:
        return captured_milliseconds() >= wait.captured_at_start + n[0];
    case WaitCondition::Subclassed:
        return reinterpret_cast<WNDPROC>(GetWindowLongA(watched_window, GWL_WNDPROC)) !=
               own_procedure;
    case WaitCondition::File:
        return file_holds(step.file_name, step.file_text);
    case WaitCondition::BoxClosed:
        return !seen_message_boxes().empty();
    case WaitCondition::WindowState:
        return window_state_is(watched_window, static_cast<WindowState>(n[0]));
    case WaitCondition::None:
        break;
    }
    return true;
}

bool wait_timed_out(const Wait& wait) {
    return static_cast<LONG>(GetTickCount() - wait.deadline) >= 0;
}

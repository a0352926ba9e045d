/*
 * Decides when a scenario's wait step is over. note_step_begins remembers the tone heard before a
 * step that acts on the game, begin_wait records the deadline and the starting values, and
 * wait_is_over compares the present state with them at each call, without blocking. wait_timed_out
 * looks at the deadline alone. The remembered tone and the watched window are unguarded file-level
 * state, and watch_window_procedure has to set the window before a wait on its procedure or state
 * is judged.
 */
#include "host_wait.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host_game_input.h"
#include "host_report.h"
#include "host_sound.h"
#include "host_window_life.h"
#include "message_box_watcher.h"

namespace {

constexpr DWORD DEFAULT_LIMIT_SECONDS = 90;
constexpr unsigned BLOCK_MS = 100;

HWND watched_window = nullptr;
WNDPROC own_procedure = nullptr;
// As the last step that acts on the game began, until an `other-tone` wait
// takes it.
std::optional<double> tone_before_step;

DWORD limit_milliseconds() {
    const char* text = std::getenv("ZYN_WAIT_LIMIT");
    // Unset, not a number, zero and negative all lead to the default, 90 * 1000 = 90000 ms.
    const long seconds = text ? std::atol(text) : 0;
    return (seconds > 0 ? static_cast<DWORD>(seconds) : DEFAULT_LIMIT_SECONDS) * 1000;
}

// Whether the picture's point is (or is not, with `clear` false) the clear
// colour; a point outside the picture is neither.
bool point_is(const Picture* picture, const std::uint32_t* point, bool clear,
              const std::uint8_t clear_colour[3]) {
    const std::uint32_t x = point[0], y = point[1];
    if (!picture || x >= static_cast<std::uint32_t>(picture->width) ||
        y >= static_cast<std::uint32_t>(picture->height)) {
        return false;
    }
    // Three bytes per pixel, rows without padding: in a picture 640 wide, the point (10, 2) starts
    // at byte (2 * 640 + 10) * 3 = 3870.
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
    // The whole file is gathered before the search, so a text that straddles two reads is found
    // too.
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        bytes.append(buffer, read);
    }
    CloseHandle(file);
    return bytes.find(text) != std::string::npos;
}

// One block is enough for a reference to compare with; 0 when it is quiet, has no pitch or nothing
// was captured.
double tone_heard_now() { return steady_tone(last_captured_blocks(1)); }

bool acts_on_game(StepKind kind) {
    switch (kind) {
    case StepKind::WaitFrames:
    case StepKind::WaitMilliseconds:
    case StepKind::WaitUntil:
    case StepKind::Measure:
    case StepKind::Memory:
    case StepKind::Screenshot:
    case StepKind::Quit:
        return false;
    // A new StepKind counts as acting on the game unless it is listed above, and so renews the
    // remembered tone.
    default:
        return true;
    }
}

// What ended a wait for a tone, and where in the capture: the scenario's
// reading of the whole capture can be laid beside it.
bool note_heard(const ScriptStep& step, double tone) {
    // Returns true so that it can end an && chain: the record is written only when the tests
    // before it have passed.
    add_report({"heard", std::to_string(step.line), std::to_string(std::lround(tone)),
                std::to_string(captured_milliseconds())});
    return true;
}

bool newest_block(SoundBlock& block) {
    const std::vector<SoundBlock> blocks = last_captured_blocks(1);
    if (blocks.empty()) {
        return false;
    }
    block = blocks[0];
    return true;
}

}  // namespace

void watch_window_procedure(HWND window, WNDPROC own) {
    watched_window = window;
    own_procedure = own;
}

void note_step_begins(const ScriptStep& step) {
    if (acts_on_game(step.kind)) {
        // Each acting step overwrites the value, so an other-tone wait compares with the tone
        // before the latest of them, even if the new tone started before the wait did.
        tone_before_step = tone_heard_now();
    }
}

Wait begin_wait(const ScriptStep& step) {
    Wait wait;
    // Only the pointer is kept, so the step must outlive the wait.
    wait.step = &step;
    wait.deadline = GetTickCount() + limit_milliseconds();
    if (step.condition == WaitCondition::OtherTone) {
        wait.tone_at_start = tone_before_step ? *tone_before_step : tone_heard_now();
        // Used once: a second other-tone wait with no acting step between them compares with the
        // tone heard as it begins itself.
        tone_before_step.reset();
    }
    wait.captured_at_start = captured_milliseconds();
    wait.pad_reads_at_start = pad_reads_by_others();
    return wait;
}

bool wait_needs_picture(const Wait& wait) {
    // Accepts a Wait without a step, which wait_is_over does not.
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
        return newest_block(block) && block.loudness > n[0];
    case WaitCondition::Silence:
        return newest_block(block) && block.loudness < QUIET;
    case WaitCondition::Tone: {
        // Held, as a track holds it: the one block where a track begins can
        // read as another's pitch (330 Hz heard where 770 Hz began).
        const double tone = steady_tone(last_captured_blocks(STEADY_BLOCKS));
        return tone != 0 && sounds_like(tone, n[0]) && note_heard(step, tone);
    }
    case WaitCondition::OtherTone: {
        const std::vector<SoundBlock> blocks = last_captured_blocks(STEADY_BLOCKS);
        return other_tone_holds(blocks, wait.tone_at_start) && note_heard(step, steady_tone(blocks));
    }
    case WaitCondition::Steady: {
        // Whole blocks only, and never fewer than three: 1000 ms asks for 10 blocks, 250 ms gives
        // 2 and is raised to 3.
        const unsigned count = std::max(n[0] / BLOCK_MS, STEADY_BLOCKS);
        const double tone = steady_tone(last_captured_blocks(count));
        return tone != 0 && note_heard(step, tone);
    }
    case WaitCondition::Captured:
        return captured_milliseconds() >= wait.captured_at_start + n[0];
    case WaitCondition::Subclassed:
        // Compares with the procedure given to watch_window_procedure, so any replacement ends the
        // wait, whoever made it.
        return reinterpret_cast<WNDPROC>(GetWindowLongA(watched_window, GWL_WNDPROC)) !=
               own_procedure;
    case WaitCondition::File:
        return file_holds(step.file_name, step.file_text);
    case WaitCondition::BoxClosed:
        // Not measured from the start of the wait: a box already in the list ends it at the first
        // look.
        return !seen_message_boxes().empty();
    case WaitCondition::WindowState:
        return window_state_is(watched_window, static_cast<WindowState>(n[0]));
    case WaitCondition::PadRead:
        return pad_reads_by_others() > wait.pad_reads_at_start;
    case WaitCondition::GamePad:
        // The buttons must match exactly; one more held than asked for keeps the wait going.
        return game_pad_buttons() == n[0];
    case WaitCondition::None:
        break;
    }
    return true;
}

bool wait_timed_out(const Wait& wait) {
    // The signed difference stays right when the tick count wraps to 0: at 0xFFFFFF00 with a
    // deadline of 0x100 it is -512, not yet due. This holds for limits below 2^31 ms, about 24
    // days.
    return static_cast<LONG>(GetTickCount() - wait.deadline) >= 0;
}

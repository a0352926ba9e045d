// The demo host: a stand-in for the game. It maps the game's image, loads the
// plug-in from its own folder as a loader does, opens a window with a render
// device, and plays a scenario script against it; at the end it writes what
// happened into a report.
//
// Its command line: host_options.h.
//
// Report lines are tab-separated, the first field naming the record:
//   plugin <loaded|disabled>          startup <exit code of its start-up thread>
//   render <api> <ok|error>           call <address> <result> <argument>...
//   key <message> <wparam> <lparam>   syscommand <wparam>   appcommand <command>
//   messagebox <caption> <text>       paths <4 answers: 1 original, 2 patched>
//   box-over-game <caption> <1|0: the game's window enabled while the box was up>
//                 <1|0: the game's frames went on under it>
//   resume <eax> <ebx> <ecx> <edx> <esi> <edi> <ebp> <esp offset> <flags> <stack marker>
//   variable <address> <value>        screenshot <file> <saved|failed>
//   audio <format> <capture file>     frames <count>     reset <result of the device reset>
//   resize <result of the picture's resize>
//   console-window <title> <0|1 visible>   console <a line of the plug-in's console>
//   plugin-base <address> <preferred address>   plugin-after-startup <loaded|unloaded>
//   region <unchanged|changed: the game's image after the start-up>
//   patch <address> <bytes there after the start-up>
//   loaded <package> <what the game's function gave its caller>
//   measure <name> <frames> <game thread CPU us> <process CPU us> <wall-clock us>
//   memory <name> <private bytes> <working set bytes> <heap bytes in use>
//   module <dll> <loaded|missing>     mouse-storm <moves sent> <ms>
//   codepage <the ANSI code page>     typed <what WM_CHAR brought the game, as UTF-8>
//   bindings-changed, old-device, swap-chain, present-test, texture-scenes
//                                     the render API's records (host_render.h)
//   odd-state <kept|changed> <what changed>   states read back after Present
//                                     (host_odd_state.h)
//   device-calls <method> <count>     what hooks of Present made (host_device_calls.h)
//   button-up, capture-changed, frame-wait    the mouse capture (host_capture.h)
//   timeout <script line> <the condition of a wait that did not come true>
//   heard <script line> <the tone, Hz, that ended an other-tone or steady wait>
//         <milliseconds captured then>
//   foreign-patch <the real EndScene> <the other tool's thunk now in its place>
//   foreign-hook <calls through the other program's hooks>
//   plugin-after-free <loaded|unloaded>
//   exclusive-refused <devices of others> <own devices>   lost-front <times>
//                                     a full-screen game's (host_exclusive.h)
//   exclusive-refused-d3d8 <devices of others>   (host_exclusive_older.h)
//   wrapper <the most scenes begun between two presents> <indexed draws>
//           what a d3d8.dll drawing with Direct3D 9 saw on its device (d3d8_on_d3d9.h)
//   front-taken-by <this-process|other-process|none>   desktop <its name, if not Default>
//   cursor-lost <x> <y: where a mouse step could not keep the cursor>
//   button <message> <x> <y>          a mouse button or wheel message that reached the game
//   mark <name>                       the script's mark
//   game-pad, dinput-key, dinput-button, async-key, raw-key, raw-button
//                                     what the game's own input read (host_game_input.h)
//   closed <the tick count (GetTickCount64, ms) as the game closed its window>
// Exit codes: 0 done, 2 bad command line or script, 3 the game image, the
// render API or the game's own sound cannot be set up, 4 the plug-in cannot be
// loaded, 5 a wait timed out.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game_image.h"
#include "host_app_command.h"
#include "host_capture.h"
#include "host_desktop.h"
#include "host_exclusive.h"
#include "host_exclusive_older.h"
#include "host_foreign_patch.h"
#include "host_frame_clock.h"
#include "host_game_input.h"
#include "host_game_sound.h"
#include "host_game_tone.h"
#include "host_game_window.h"
#include "host_late_render.h"
#include "host_measure.h"
#include "host_mouse.h"
#include "host_mouse_storm.h"
#include "host_options.h"
#include "host_plugin_loader.h"
#include "host_refused_devices.h"
#include "host_render.h"
#include "host_report.h"
#include "host_script.h"
#include "host_texture_scenes.h"
#include "host_typing.h"
#include "host_wait.h"
#include "host_window_life.h"
#include "host_window_thread.h"
#include "message_box_watcher.h"
#include "png_writer.h"
#include "result_file.h"
#include "startup/host_game.h"

namespace {

constexpr std::uint8_t CLEAR_COLOUR[3] = {32, 64, 128};

Script read_script(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        fail(2, "cannot read the script " + file);
    }
    std::stringstream text;
    text << in.rdbuf();
    Script script = parse_script(text.str());
    if (!script.error.empty()) {
        fail(2, file + ": " + script.error);
    }
    return script;
}

void report_game_code() {
    PatchedPaths paths = run_patched_places();
    add_report({"paths", std::to_string(paths.return_patch), std::to_string(paths.short_jump),
                std::to_string(paths.jump_1), std::to_string(paths.jump_2)});
    ResumeState state = run_handler_jump();
    add_report({"resume", hex(state.eax), hex(state.ebx), hex(state.ecx), hex(state.edx),
                hex(state.esi), hex(state.edi), hex(state.ebp), hex(state.esp_offset),
                hex(state.eflags), hex(state.stack_marker)});
}

// The plug-in's debug console, if it opened one: its title, whether it shows,
// and the non-blank lines of its screen.
void report_console() {
    HWND console_window = GetConsoleWindow();
    if (!console_window) {
        return;
    }
    char title[256] = {};
    GetConsoleTitleA(title, sizeof title);
    add_report({"console-window", escaped(title), IsWindowVisible(console_window) ? "1" : "0"});
    HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (console == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console, &info)) {
        return;
    }
    std::vector<char> row(info.dwSize.X);
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterA(console, row.data(), info.dwSize.X, COORD{0, y}, &read);
        std::string line(row.data(), read);
        line.erase(line.find_last_not_of(std::string(" \0", 2)) + 1);
        if (!line.empty()) {
            add_report({"console", escaped(line)});
        }
    }
    CloseHandle(console);
}

void write_report(const Options& options, int frames) {
    report_plugin_startup();
    report_console();
    for (const GameCall& call : game_calls()) {
        std::string line = "call\t" + hex(call.function) + "\t" + hex(call.result);
        for (const std::string& arg : call.args) {
            line += "\t" + escaped(arg);
        }
        add_report({line});
    }
    for (const SeenMessageBox& box : seen_message_boxes()) {
        add_report({"messagebox", escaped(box.caption), escaped(box.text)});
        add_report({"box-over-game", escaped(box.caption), box.game_enabled ? "1" : "0",
                    box.frames_went_on ? "1" : "0"});
    }
    add_report({"variable", hex(host::VARIABLE_1), hex(read_game_word(host::VARIABLE_1))});
    add_report({"variable", hex(host::VARIABLE_2), hex(read_game_word(host::VARIABLE_2))});
    if (const char* capture = std::getenv("ZYN_AUDIO_CAPTURE")) {
        add_report({"audio", "S16_LE 44100 Hz 2 channels", capture});
    }
    add_report({"codepage", std::to_string(GetACP())});
    if (const std::string typed = typed_text(); !typed.empty()) {
        add_report({"typed", escaped(typed)});
    }
    report_renderer(options.api);
    report_foreign_hook();
    report_exclusive_device();
    add_report({"frames", std::to_string(frames)});
    std::string temporary = options.report_file + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const std::string& line : report_lines()) {
            out << line << '\n';
        }
        if (!out.flush()) {
            fail(2, "cannot write the report " + options.report_file);
        }
    }
    MoveFileExA(temporary.c_str(), options.report_file.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int main(int argc, char** argv) {
    int code_on_own_desktop = 0;
    if (run_on_own_desktop(code_on_own_desktop)) {
        return code_on_own_desktop;
    }
    Options options = parse_options(argc, argv);
    Script script = read_script(options.script_file);

    start_message_box_watcher();
    if (!map_game_image()) {
        fail(3, "cannot map the game's image at 0x400000 (see ZYN_GAME_IMAGE_LINK_OPTIONS)");
    }
    for (const std::string& module : options.modules) {
        const bool loaded = LoadLibraryA(module.c_str()) != nullptr;
        add_report({"module", module, loaded ? "loaded" : "missing"});
        if (!loaded) {
            fail(3, "cannot load the module " + module);
        }
    }
    const bool render_late = options.render_late_ms >= 0;
    if (!render_late && !load_render_module(options.api)) {
        fail(3, "the render API's module is missing: " + options.api_name);
    }
    if (options.foreign_end_scene_patch) {
        std::string error;
        if (!patch_end_scene_as_another_tool(error)) {
            fail(3, error);
        }
    }
    if (exclusive_device && options.api == HostRenderApi::D3D9 && !stand_in_for_exclusive_mode()) {
        fail(3, "no IDirect3D9 to stand in for exclusive mode with");
    }
    if (exclusive_device && options.api == HostRenderApi::D3D8 &&
        !refuse_devices_of_others_d3d8()) {
        fail(3, "no IDirect3D8 to stand in for exclusive mode with");
    }
    if (!options.foreign_hook.empty()) {
        std::string error;
        const ForeignHook form =
            options.foreign_hook == "jump" ? ForeignHook::Jump : ForeignHook::HotPatch;
        if (!hook_frames_as_another_program(options.api, form, error)) {
            fail(3, error);
        }
    }
    std::string error;
    const bool refuse_devices = options.refuse_devices_ms >= 0;
    if (refuse_devices && !refuse_devices_for(static_cast<DWORD>(options.refuse_devices_ms), error)) {
        fail(3, error);
    }
    if (options.game_sound && !start_game_sound()) {
        fail(3, "the game's own sound cannot be opened");
    }
    if (options.game_tone_hz > 0 && !start_game_tone(options.game_tone_hz)) {
        fail(3, "the game's own music cannot be opened");
    }
    if (options.pad && !open_game_pad()) {
        fail(3, "no stand-in pad: xinput1_3.dll beside the host is not demo/stand_in_xinput.cpp's");
    }
    if (!options.load_plugin) {
        add_report({"plugin", "disabled"});
    } else if (options.plugin_late_frames <= 0) {
        load_plugin(options.occupy_plugin_base, options.wait_for_startup);
    }

    capture_on_window_thread(options.window_thread);
    HWND window = options.window_thread
                      ? create_window_on_own_thread(create_game_window, options.window_width,
                                                    options.window_height)
                      : create_game_window(options.window_width, options.window_height);
    if (!window) {
        fail(3, "cannot create the game window");
    }
    watch_game_under_message_boxes(window);
    if (!open_game_input(window, error)) {
        fail(3, error);
    }
    auto render_failed = [&] {
        add_report({"render", options.api_name, escaped(error)});
        write_report(options, 0);
        fail(3, error);
    };
    if (render_late || refuse_devices) {
        plan_late_render(render_late ? static_cast<DWORD>(options.render_late_ms) : 0);
    } else if (!open_renderer(options.api, window, options.width, options.height, error)) {
        render_failed();
    } else {
        add_report({"render", options.api_name, "ok"});
    }
    watch_window_procedure(window, game_window_procedure);
    bool rendering = !render_late && !refuse_devices;
    if (options.mouse_storm_frames > 0) {
        start_mouse_storm(window);
    }

    int frames = 0;
    std::size_t next_step = 0;
    int wait_frames = 0;
    DWORD wait_until = 0;
    bool mouse_busy = false;
    Measurement measurement;
    std::string pending_screenshot;
    Wait wait;
    while (!quit_requested) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        mouse_busy = mouse_gesture_step();
        while (!mouse_busy && wait_frames == 0 && GetTickCount() >= wait_until && !wait.step &&
               next_step < script.steps.size() && pending_screenshot.empty()) {
            const ScriptStep& step = script.steps[next_step++];
            note_step_begins(step);
            switch (step.kind) {
            case StepKind::Package:
                add_report({"loaded", escaped(step.text),
                            hex(load_package(step.numbers[0], step.text.c_str(), step.numbers[1]))});
                break;
            case StepKind::Flow:
                set_flow_state(step.numbers[0]);
                break;
            case StepKind::KeyDown:
            case StepKind::KeyPress:
                for (unsigned key : step.keys) post_key(window, key, true);
                if (step.kind == StepKind::KeyDown) break;
                [[fallthrough]];
            case StepKind::KeyUp:
                for (auto key = step.keys.rbegin(); key != step.keys.rend(); ++key) {
                    post_key(window, *key, false);
                }
                break;
            case StepKind::Type:
                type_text(window, step.text);
                break;
            case StepKind::KeyRepeat:
                for (std::uint32_t i = 0; i < step.numbers[0]; ++i) {
                    post_key(window, step.keys[0], true);
                }
                break;
            case StepKind::SysCommand:
            case StepKind::WindowCommand:
                post_system_command(window, step.numbers[0]);
                break;
            case StepKind::AppCommand:
                post_app_command(window, step.numbers[0]);
                break;
            case StepKind::Mouse:
            case StepKind::Click:
            case StepKind::Drag:
            case StepKind::Wheel:
                begin_mouse_step(window, step);
                mouse_busy = mouse_gesture_step();
                break;
            case StepKind::Measure:
                measurement = clocks_now();
                measurement.name = step.text;
                measurement.frames = measurement.frames_left = static_cast<int>(step.numbers[0]);
                wait_frames = measurement.frames;
                break;
            case StepKind::Memory:
                report_memory(step.text);
                break;
            case StepKind::WaitFrames:
                wait_frames = static_cast<int>(step.numbers[0]);
                break;
            case StepKind::WaitMilliseconds:
                wait_until = GetTickCount() + step.numbers[0];
                break;
            case StepKind::WaitUntil:
                wait = begin_wait(step);
                break;
            case StepKind::Screenshot:
                pending_screenshot = step.text;
                break;
            case StepKind::RunGameCode:
                report_game_code();
                break;
            case StepKind::Reset:
                add_report({"reset", hex(static_cast<std::uint32_t>(reset_renderer(options.api)))});
                break;
            case StepKind::RecreateDevice:
                // A full-screen game keeps nothing of its old device.
                close_renderer(options.api, !exclusive_device);
                if (!open_renderer(options.api, window, options.width, options.height, error)) {
                    render_failed();
                }
                break;
            case StepKind::RecreateWindow:
                if (options.window_thread) {
                    fail(2, "recreate-window cannot take a window of its own thread");
                }
                close_renderer(options.api, false);
                DestroyWindow(window);
                window = create_game_window(options.window_width, options.window_height);
                if (!window ||
                    !open_renderer(options.api, window, options.width, options.height, error)) {
                    render_failed();
                }
                watch_window_procedure(window, game_window_procedure);
                watch_game_under_message_boxes(window);
                break;
            case StepKind::Resize:
                options.width = static_cast<int>(step.numbers[0]);
                options.height = static_cast<int>(step.numbers[1]);
                if (step.text.empty()) {
                    options.window_width = options.width;
                    options.window_height = options.height;
                    resize_game_window(window, options.width, options.height);
                }
                add_report({"resize", hex(static_cast<std::uint32_t>(
                                          resize_renderer(options.api, options.width,
                                                          options.height)))});
                break;
            case StepKind::ForeignUnhook:
                unhook_frames_as_another_program();
                break;
            case StepKind::FreePlugin:
                free_plugin();
                break;
            case StepKind::Pad:
                if (step.numbers[1] != 0) {
                    unplug_pad();
                } else {
                    hold_pad(static_cast<std::uint16_t>(step.numbers[0]));
                }
                break;
            case StepKind::DeviceChange:
                PostMessageA(window, WM_DEVICECHANGE, 0x0007 /* DBT_DEVNODES_CHANGED */, 0);
                break;
            case StepKind::Mark:
                add_report({"mark", step.text});
                break;
            case StepKind::NewSwapChain:
                new_flip_swap_chain(options.api);
                break;
            case StepKind::PresentTest:
                test_present(options.api, CLEAR_COLOUR);
                break;
            case StepKind::Close:
                add_report({"closed", std::to_string(GetTickCount64())});
                close_renderer(options.api, false);
                DestroyWindow(window);
                quit_requested = true;
                break;
            case StepKind::Quit:
                quit_requested = true;
                break;
            }
            if (quit_requested) break;
        }
        if (next_step == script.steps.size() && !mouse_busy && wait_frames == 0 &&
            GetTickCount() >= wait_until &&
            !wait.step && pending_screenshot.empty()) {
            quit_requested = true;  // the script's end is its quit
        }
        if (quit_requested) break;

        if (!rendering && !(refuse_devices && devices_refused())) {
            rendering = late_render_ready(options.api, window, options.width, options.height, error);
            if (!error.empty()) {
                render_failed();
            }
            if (rendering) {
                add_report({"render", options.api_name, "ok"});
            }
        }
        read_game_input();
        Picture picture;
        const bool read_back = !pending_screenshot.empty() || wait_needs_picture(wait);
        const bool presented = render_frame(rendering ? options.api : HostRenderApi::None,
                                            CLEAR_COLOUR, read_back ? &picture : nullptr);
        if (!pending_screenshot.empty()) {
            const bool saved = presented && write_png(pending_screenshot, picture.width,
                                                      picture.height, picture.rgb);
            add_report({"screenshot", pending_screenshot, saved ? "saved" : "failed"});
            pending_screenshot.clear();
        }
        if (wait.step) {
            if (wait_is_over(wait, presented ? &picture : nullptr, CLEAR_COLOUR)) {
                wait = {};
            } else if (wait_timed_out(wait)) {
                add_report({"timeout", std::to_string(wait.step->line), escaped(wait.step->text)});
                write_report(options, frames);
                std::fflush(nullptr);
                write_result_file(5);
                ExitProcess(5);
            }
        }
        ++frames;
        frame_presented();
        if (options.load_plugin && frames == options.plugin_late_frames) {
            load_plugin(options.occupy_plugin_base);
        }
        if (options.mouse_storm_frames > 0 && frames >= options.mouse_storm_frames) {
            stop_mouse_storm_once_stormed();
        }
        if (wait_frames > 0) --wait_frames;
        if (measurement.frames_left > 0 && --measurement.frames_left == 0) {
            report_measurement(measurement);
        }
    }
    // What the last steps posted still reaches the window before the report.
    stop_mouse_storm();
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (options.window_thread) {
        settle_window_thread(window);
    }
    stop_game_sound();
    stop_game_tone();
    write_report(options, frames);
    std::fflush(nullptr);
    write_result_file(0);
    ExitProcess(0);
}

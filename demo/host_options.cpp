/*
 * Reads the command line in one pass from left to right, then checks how the options go together
 * and fills in the sizes that follow from others. Part of the result is the returned Options; the
 * rest goes straight into globals such as render_quirks, game_window_ways and game_input_ways. The
 * combination checks wait until the pass is over, so the order of options does not matter to them.
 * A mistake goes to fail with code 2, which must not return, since the code after it goes on as if
 * the check had passed.
 */
#include "host_options.h"

#include <cstdio>
#include <cstdlib>

#include "host_device_calls.h"
#include "host_exclusive.h"
#include "host_game_input.h"
#include "host_game_window.h"
#include "host_report.h"
#include "host_texture_scenes.h"

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves `i` past it, so the loop does not read it as an
        // option. With "--report" at 3 it returns argument 4 and the loop goes on at 5. The next
        // argument is taken whatever it looks like, even when it starts with "--".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                fail(2, arg + " needs a value");
            }
            return argv[++i];
        };
        if (arg == "--script") {
            options.script_file = value();
        } else if (arg == "--report") {
            options.report_file = value();
        } else if (arg == "--api") {
            options.api_name = value();
            if (!parse_render_api(options.api_name, options.api)) {
                fail(2, "unknown render API '" + options.api_name + "' (d3d9, d3d10, d3d11, opengl, d3d8, d3d7 or none)");
            }
        } else if (arg == "--no-plugin") {
            options.load_plugin = false;
        } else if (arg == "--occupy-plugin-base") {
            options.occupy_plugin_base = true;
        } else if (arg == "--load-module") {
            // May be given several times; the modules keep the order of the command line.
            options.modules.push_back(value());
        } else if (arg == "--window-thread") {
            options.window_thread = true;
        } else if (arg == "--mouse-storm") {
            options.mouse_storm_frames = std::atoi(value().c_str());
        } else if (arg == "--render-late") {
            // The default -1 means not late. The checks below test for 0 or more, so
            // "--render-late 0" already counts as late.
            options.render_late_ms = std::atoi(value().c_str());
        } else if (arg == "--no-focus-window") {
            render_quirks.no_focus_window = true;
        } else if (arg == "--unbind-targets") {
            render_quirks.unbind_targets = true;
        } else if (arg == "--odd-state") {
            render_quirks.odd_state = true;
        } else if (arg == "--pure-device") {
            render_quirks.pure_device = true;
        } else if (arg == "--exclusive-device") {
            exclusive_device = true;
            // This is the window's flag. The renderer's own full_screen depends on the API, which
            // may come later on the command line, so it is set after the loop.
            game_window_ways.full_screen = true;
        } else if (arg == "--present1") {
            render_quirks.present1 = true;
        } else if (arg == "--full-screen") {
            render_quirks.full_screen = true;
        } else if (arg == "--d3d-device") {
            const std::string version = value();
            render_quirks.d3d_device = version == "none" ? 0 : std::atoi(version.c_str());
            // The text is compared, not the number: atoi would read "7x" as 7. "none" is stored as
            // 0.
            if (version != "none" && version != "7" && version != "3" && version != "2") {
                fail(2, "--d3d-device takes 7, 3, 2 or none");
            }
        } else if (arg == "--count-device-calls") {
            count_device_calls = true;
        } else if (arg == "--foreign-end-scene-patch") {
            options.foreign_end_scene_patch = true;
        } else if (arg == "--foreign-hook") {
            options.foreign_hook = value();
            if (options.foreign_hook != "hot-patch" && options.foreign_hook != "jump") {
                fail(2, "--foreign-hook takes hot-patch or jump");
            }
        } else if (arg == "--game-sound") {
            options.game_sound = true;
        } else if (arg == "--game-tone") {
            options.game_tone_hz = std::atoi(value().c_str());
            // atoi gives 0 for text that is no number, so this catches "abc" as well as zero and
            // negative values.
            if (options.game_tone_hz <= 0) {
                fail(2, "--game-tone needs a frequency in Hz");
            }
        } else if (arg == "--real-input") {
            game_window_ways.real_input = true;
        } else if (arg == "--pad") {
            options.pad = true;
            game_input_ways.pad = true;
        } else if (arg == "--dinput") {
            // Each use adds a device, so giving the option twice can turn on both keyboard and
            // mouse.
            const std::string device = value();
            if (device == "keyboard") {
                game_input_ways.dinput_keyboard = true;
            } else if (device == "mouse") {
                game_input_ways.dinput_mouse = true;
            } else {
                fail(2, "--dinput takes keyboard or mouse");
            }
        } else if (arg == "--async-keys") {
            game_input_ways.async_keys = true;
        } else if (arg == "--raw-input") {
            const std::string way = value();
            if (way != "legacy" && way != "nolegacy") {
                fail(2, "--raw-input takes legacy or nolegacy");
            }
            game_input_ways.raw_input = true;
            // Assigned either way, so the last --raw-input wins: "legacy" after "nolegacy" turns
            // this off again.
            game_input_ways.raw_without_messages = way == "nolegacy";
        } else if (arg == "--system-commands") {
            game_window_ways.system_commands = true;
        } else if (arg == "--capture-mouse") {
            game_window_ways.capture_mouse = true;
        } else if (arg == "--texture-scenes") {
            texture_scene_count = std::atoi(value().c_str());
        } else if (arg == "--refuse-devices") {
            options.refuse_devices_ms = std::atoi(value().c_str());
        } else if (arg == "--plugin-late") {
            options.plugin_late_frames = std::atoi(value().c_str());
        } else if (arg == "--no-startup-wait") {
            options.wait_for_startup = false;
        } else if (arg == "--size" || arg == "--window-size") {
            // References to the chosen pair, so one scan and one range check serve both options.
            int& width = arg == "--size" ? options.width : options.window_width;
            int& height = arg == "--size" ? options.height : options.window_height;
            // The scan must find both numbers before the ranges count: "1024x768" gives 2 and
            // passes, "800" gives 1 and fails.
            if (std::sscanf(value().c_str(), "%dx%d", &width, &height) != 2 || width < 64 ||
                height < 64 || width > 4096 || height > 4096) {
                fail(2, arg + " takes WIDTHxHEIGHT, each 64 to 4096");
            }
        } else {
            fail(2, "unknown option '" + arg + "'");
        }
    }
    // The script is the one option that must be given, so an empty command line ends here with the
    // usage.
    if (options.script_file.empty()) {
        fail(2, "usage: zyn_demo_host --script FILE [--report FILE] "
                "[--api d3d9|d3d10|d3d11|opengl|d3d8|d3d7|none] [--no-plugin] [--occupy-plugin-base] [--size WIDTHxHEIGHT] "
                "[--window-size WIDTHxHEIGHT] "
                "[--load-module DLL]... [--window-thread] [--mouse-storm FRAMES] [--render-late MS] "
                "[--no-focus-window] [--unbind-targets] [--odd-state] [--pure-device] "
                "[--count-device-calls] [--present1] [--exclusive-device] [--full-screen] "
                "[--d3d-device 7|3|2|none] "
                "[--foreign-end-scene-patch] [--foreign-hook hot-patch|jump] "
                "[--game-sound] [--game-tone HZ] [--system-commands] [--capture-mouse] [--texture-scenes N] "
                "[--refuse-devices MS] [--plugin-late FRAMES] [--no-startup-wait] [--real-input] "
                "[--pad] [--dinput keyboard|mouse]... [--async-keys] [--raw-input legacy|nolegacy]");
    }
    // Has to come before the size and full-screen checks below, as it changes what they look at.
    if (exclusive_device) {
        if ((options.api != HostRenderApi::D3D9 && options.api != HostRenderApi::D3D8 &&
             options.api != HostRenderApi::D3D7) ||
            options.render_late_ms >= 0) {
            fail(2, "--exclusive-device needs --api d3d9, d3d8 or d3d7, loaded at the start");
        }
        // Its picture is as large as the screen, which its window covers;
        // Direct3D 7's flips a full-screen chain.
        options.width = options.window_width = GetSystemMetrics(SM_CXSCREEN);
        options.height = options.window_height = GetSystemMetrics(SM_CYSCREEN);
        // An assignment, so for Direct3D 9 and 8 it also clears a --full-screen from the command
        // line.
        render_quirks.full_screen = options.api == HostRenderApi::D3D7;
    }
    // 0 can only mean that --window-size was not given, as the smallest accepted size is 64.
    // "--size 1024x768" alone thus gives a window of 1024x768.
    if (options.window_width == 0) {
        options.window_width = options.width;
        options.window_height = options.height;
    } else if (options.api == HostRenderApi::OpenGL) {
        fail(2, "--window-size needs a render API with a back buffer of its own");
    }
    const bool d3d9_at_start = options.api == HostRenderApi::D3D9 && options.render_late_ms < 0;
    // refuse_devices_ms is -1 when not given, so a time of 0 also needs Direct3D 9 at the start.
    if ((options.foreign_end_scene_patch || options.refuse_devices_ms >= 0) && !d3d9_at_start) {
        fail(2, "--foreign-end-scene-patch and --refuse-devices need --api d3d9, loaded at the start");
    }
    if (render_quirks.pure_device && options.api != HostRenderApi::D3D9 &&
        options.api != HostRenderApi::D3D8) {
        fail(2, "--pure-device needs --api d3d9 or d3d8");
    }
    // Only a version other than 7 is tested, so "--d3d-device 7" passes with any API.
    if (render_quirks.d3d_device != 7 &&
        (options.api != HostRenderApi::D3D7 || render_quirks.odd_state)) {
        fail(2, "--d3d-device needs --api d3d7, and no --odd-state");
    }
    // Compares the final sizes, not whether --window-size was given: "--window-size 800x600" with
    // the default picture passes.
    if (render_quirks.full_screen &&
        (options.api != HostRenderApi::D3D7 || options.window_width != options.width ||
         options.window_height != options.height)) {
        fail(2, "--full-screen needs --api d3d7, and no --window-size");
    }
    if (render_quirks.present1 && options.api != HostRenderApi::D3D10 &&
        options.api != HostRenderApi::D3D11) {
        fail(2, "--present1 needs --api d3d10 or d3d11");
    }
    if (render_quirks.odd_state && options.api == HostRenderApi::D3D10) {
        fail(2, "--odd-state needs --api d3d9, d3d11, d3d8, d3d7 or opengl");
    }
    if (!options.foreign_hook.empty() &&
        ((options.api != HostRenderApi::D3D9 && options.api != HostRenderApi::OpenGL) ||
         options.render_late_ms >= 0)) {
        fail(2, "--foreign-hook needs --api d3d9 or opengl, loaded at the start");
    }
    // A count of 0 or less asks for no scenes and passes with any API.
    if (texture_scene_count > 0 && options.api != HostRenderApi::D3D9) {
        fail(2, "--texture-scenes needs --api d3d9");
    }
    return options;
}

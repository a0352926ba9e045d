#include "host_options.h"

#include <cstdio>
#include <cstdlib>

#include "host_game_window.h"
#include "host_report.h"
#include "host_texture_scenes.h"

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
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
                fail(2, "unknown render API '" + options.api_name + "' (d3d9, d3d10, d3d11, opengl or none)");
            }
        } else if (arg == "--no-plugin") {
            options.load_plugin = false;
        } else if (arg == "--occupy-plugin-base") {
            options.occupy_plugin_base = true;
        } else if (arg == "--load-module") {
            options.modules.push_back(value());
        } else if (arg == "--window-thread") {
            options.window_thread = true;
        } else if (arg == "--mouse-storm") {
            options.mouse_storm_frames = std::atoi(value().c_str());
        } else if (arg == "--render-late") {
            options.render_late_ms = std::atoi(value().c_str());
        } else if (arg == "--no-focus-window") {
            render_quirks.no_focus_window = true;
        } else if (arg == "--unbind-targets") {
            render_quirks.unbind_targets = true;
        } else if (arg == "--foreign-end-scene-patch") {
            options.foreign_end_scene_patch = true;
        } else if (arg == "--game-sound") {
            options.game_sound = true;
        } else if (arg == "--game-tone") {
            options.game_tone_hz = std::atoi(value().c_str());
            if (options.game_tone_hz <= 0) {
                fail(2, "--game-tone needs a frequency in Hz");
            }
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
        } else if (arg == "--size") {
            if (std::sscanf(value().c_str(), "%dx%d", &options.width, &options.height) != 2 ||
                options.width < 64 || options.height < 64 || options.width > 4096 ||
                options.height > 4096) {
                fail(2, "--size takes WIDTHxHEIGHT, each 64 to 4096");
            }
        } else {
            fail(2, "unknown option '" + arg + "'");
        }
    }
    if (options.script_file.empty()) {
        fail(2, "usage: zyn_demo_host --script FILE [--report FILE] "
                "[--api d3d9|d3d10|d3d11|opengl|none] [--no-plugin] [--occupy-plugin-base] [--size WIDTHxHEIGHT] "
                "[--load-module DLL]... [--window-thread] [--mouse-storm FRAMES] [--render-late MS] "
                "[--no-focus-window] [--unbind-targets] [--foreign-end-scene-patch] "
                "[--game-sound] [--game-tone HZ] [--system-commands] [--capture-mouse] [--texture-scenes N] "
                "[--refuse-devices MS] [--plugin-late FRAMES] [--no-startup-wait]");
    }
    const bool d3d9_at_start = options.api == HostRenderApi::D3D9 && options.render_late_ms < 0;
    if ((options.foreign_end_scene_patch || options.refuse_devices_ms >= 0) && !d3d9_at_start) {
        fail(2, "--foreign-end-scene-patch and --refuse-devices need --api d3d9, loaded at the start");
    }
    if (texture_scene_count > 0 && options.api != HostRenderApi::D3D9) {
        fail(2, "--texture-scenes needs --api d3d9");
    }
    return options;
}

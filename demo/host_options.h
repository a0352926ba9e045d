// The demo host's command line.
//
//   zyn_demo_host --script FILE [--report FILE] [--api API] [--no-plugin]
//                 [--occupy-plugin-base] [--size WIDTHxHEIGHT] [--window-size WIDTHxHEIGHT]
//                 [--load-module DLL]...
//                 [--window-thread] [--mouse-storm FRAMES] [--render-late MS]
//                 [--no-focus-window] [--unbind-targets] [--odd-state] [--pure-device]
//                 [--count-device-calls] [--present1] [--exclusive-device]
//                 [--full-screen] [--d3d-device 7|3|2|none]
//                 [--foreign-end-scene-patch] [--foreign-hook hot-patch|jump]
//                 [--game-sound] [--game-tone HZ] [--system-commands] [--capture-mouse]
//                 [--texture-scenes N] [--refuse-devices MS] [--plugin-late FRAMES]
//                 [--no-startup-wait]
//                 [--real-input] [--pad] [--dinput keyboard|mouse]... [--async-keys]
//                 [--raw-input legacy|nolegacy]
// --occupy-plugin-base takes the plug-in's preferred address first, so that
// it is loaded (relocated) elsewhere.
// API is d3d9 (the default), d3d10, d3d11, opengl, d3d8, d3d7 (Direct3D 7 on
// DirectDraw 7) or none. --size is the
// picture's (the back buffer's, 800x600 by default), --window-size the
// window's client area, where the picture is shown stretched (OpenGL's
// picture is always its window's).
// Ways of real games the host can take on:
//   --load-module DLL    DLL is loaded before the plug-in, beside the render API
//                        (d3d10.dll in a Direct3D 11 game, vulkan-1.dll, ...)
//   --window-thread      the window and its procedure live on a thread of their
//                        own, apart from the render loop
//   --mouse-storm N      mouse moves hammered at the window from before the
//                        first frame until frame N, and 300 moves at least
//   --render-late MS     the render API is loaded and opened only MS after the
//                        window exists
//   --no-focus-window    Direct3D 9: the device is made without a focus window
//   --unbind-targets     Direct3D 10 and 11: no target is bound at Present
//   --odd-state          Direct3D 9, 11, 8, 7 and OpenGL: unusual states in
//                        place at Present, read back after it (host_odd_state.h)
//   --pure-device        Direct3D 9 and 8: a pure device, whose getters tell
//                        nothing, as Windows' do (host_odd_state.h)
//   --count-device-calls Direct3D 9 and 11: what a hook of Present makes on the
//                        device, counted (host_device_calls.h)
//   --present1           Direct3D 10 and 11: the game presents with
//                        IDXGISwapChain1::Present1, never with Present
//   --exclusive-device   Direct3D 9, 8 and 7: the game is in exclusive full
//                        screen, as Windows runs one (host_exclusive.h, and
//                        host_exclusive_older.h for Direct3D 8 and 7)
//   --full-screen        Direct3D 7: an exclusive full-screen flipping chain,
//                        presented by Flip, in place of a Blt to the window
//   --d3d-device V       Direct3D 7: the game draws with IDirect3DDevice3 (V 3)
//                        or IDirect3DDevice2 (V 2) on DirectDraw's surfaces, or
//                        with DirectDraw alone (none), a 2D game
//   --foreign-end-scene-patch   Direct3D 9: another tool has put a thunk that no
//                        hooking engine can move in EndScene's place
//   --foreign-hook FORM  Direct3D 9 and OpenGL: another program has hooked the
//                        frame methods before the plug-in, in FORM hot-patch or
//                        jump (host_foreign_patch.h)
//   --game-sound         the game plays sound of its own (silence, through
//                        waveOut) from before the plug-in loads
//   --game-tone HZ       the game plays music of its own, a tone through SDL's
//                        audio output as the plug-in's music (host_game_tone.h)
//   --system-commands    the window procedure gives system commands to
//                        DefWindowProc: the window minimises, maximises and
//                        restores (host_window_life.h)
//   --capture-mouse      the window procedure captures the mouse while the left
//                        button is down (host_capture.h)
//   --texture-scenes N   Direct3D 9: N scenes into textures before the back
//                        buffer's, each frame (host_texture_scenes.h)
//   --refuse-devices MS  Direct3D 9: no device can be made for MS after the
//                        start; the game opens its own afterwards
//                        (host_refused_devices.h)
//   --plugin-late N      the plug-in is loaded only after N frames, as a loader
//                        that injects it into a running game does
//   --real-input         the script's keys, typing and mouse come as a player's,
//                        through the system (SendInput), not as posted messages:
//                        they reach the key state, DirectInput and Raw Input too
//   --pad                the game reads its pad through its own xinput1_3.dll
//                        (the stand-in, beside the host), which the script's
//                        pad steps set (host_game_input.h)
//   --dinput DEVICE      the game reads DirectInput's keyboard or mouse
//   --async-keys         the game reads the keys with GetAsyncKeyState
//   --raw-input WAY      the game reads Raw Input's mouse and keyboard; with
//                        nolegacy its window gets no mouse or key messages
//   --no-startup-wait    the game goes on at once while the plug-in's start-up
//                        runs, as a real game does: the script's steps may come
//                        before it ends (its records come at the end)
#pragma once

#include <string>
#include <vector>

#include "host_render.h"

struct Options {
    std::string script_file;
    std::string report_file = "host-report.txt";
    std::string api_name = "d3d9";
    HostRenderApi api = HostRenderApi::D3D9;
    bool load_plugin = true;
    bool occupy_plugin_base = false;
    int width = 800;  // the picture's
    int height = 600;
    int window_width = 0;  // the window's client area; the picture's size when 0
    int window_height = 0;
    std::vector<std::string> modules;
    bool window_thread = false;
    int mouse_storm_frames = 0;
    int render_late_ms = -1;
    bool foreign_end_scene_patch = false;
    std::string foreign_hook;  // "", "hot-patch" or "jump"
    bool game_sound = false;
    int game_tone_hz = 0;
    int refuse_devices_ms = -1;
    int plugin_late_frames = 0;
    bool pad = false;
    bool wait_for_startup = true;
};

// A bad command line ends the host with exit code 2. The ways that the files
// acting on them keep (render_quirks, game_window_ways, texture_scene_count)
// are set there.
Options parse_options(int argc, char** argv);

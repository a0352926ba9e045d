// The render APIs of a game's whole life, and its music whatever it draws
// with. Many games load their render API only when they make their device,
// after the start-up has run; some load a second one later (a video player's),
// and some draw with an API the overlay cannot draw into. A thread of its own
// binds the hooks of every render API that comes, and those on the game's
// input (overlay/game_input_hooks.h: its XInput, DirectInput and WinMM come
// as DLLs too), whenever the game loads a DLL (the loader tells it), and
// tries a refused detection again a few seconds later. The music never waits for a frame: once the game's main
// window shows, the player starts on it FRAME_WAIT_MS later if no hooked
// frame has started it by then, at once where nothing could be hooked.
// Afterwards the thread waits for the next DLL, and every HOOK_CHECK_PERIOD_MS
// checks that the render hooks are still in place (overlay/render_hooks.h):
// where another program removed them all, no frame of ours runs to do it.
//
//   bind_render_hooks();
//   hook_enable(all_hooks);
//   start_render_watch();
#pragma once

#include <windows.h>

constexpr DWORD WATCH_PERIOD_MS = 100;
constexpr DWORD FRAME_WAIT_MS = 3000;
constexpr DWORD DETECTION_RETRY_MS = 2000;
constexpr DWORD HOOK_CHECK_PERIOD_MS = 1000;

// Starts the watching thread for the rest of the process. Where the loader
// cannot tell of new DLLs, the modules are looked at every WATCH_PERIOD_MS
// instead. False when the thread cannot start.
bool start_render_watch();

// For games the start-up could not hook: many load their render API only
// when they make their device, after the start-up has run, and some draw
// with an API the overlay cannot draw into. A thread of its own keeps
// looking, a few module look-ups every WATCH_PERIOD_MS, and binds the render
// hooks as soon as a render API it can draw into is loaded. Until then the
// music starts on the game's main window once there is one, without the
// overlay; the overlay's first frame, should one come later, then finds the
// player running.
//
//   RenderBinding binding = bind_render_hooks();
//   hook_enable(all_hooks);
//   if (binding != RenderBinding::bound) start_render_watch();
#pragma once

#include <windows.h>

constexpr DWORD WATCH_PERIOD_MS = 100;

// Starts the watching thread, which takes what is loaded now as tried. It
// ends once the hooks are bound, or once the music plays and the kit, which
// detects once per process, has nothing more to try. False when the thread
// cannot start.
bool start_render_watch();

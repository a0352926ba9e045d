// For games the start-up could not hook: many load their render API only
// when they make their device, after the start-up has run, and some draw
// with an API the overlay cannot draw into. A thread of its own looks at the
// loaded render modules whenever the game loads a DLL (the loader tells it),
// and binds the render hooks as soon as a render API it can draw into is
// there. Until then the music starts on the game's main window once there is
// one, looked for every WATCH_PERIOD_MS; the overlay's first frame, should
// one come later, then finds the player running. Once the music plays the
// thread costs nothing until the next DLL.
//
//   RenderBinding binding = bind_render_hooks();
//   hook_enable(all_hooks);
//   if (binding != RenderBinding::bound) start_render_watch();
#pragma once

#include <windows.h>

constexpr DWORD WATCH_PERIOD_MS = 100;

// Starts the watching thread, which takes what is loaded now as tried. It
// ends once the hooks are bound, or once the music plays and the kit, which
// detects once per process, has nothing more to try. Where the loader cannot
// tell of new DLLs, the modules are looked at every WATCH_PERIOD_MS instead.
// False when the thread cannot start.
bool start_render_watch();

// Dear ImGui is not to be called from two threads at once, yet its input
// handler runs on the thread that owns the game's window and its frames on
// the thread that renders, and in some games these are two threads.
//
//   render thread, once:   set up the context and both back ends, then
//                          overlay_ready = true;
//   render thread, frame:  { std::lock_guard hold(dear_imgui_lock); new frame ... render; }
//   window thread:         if (overlay_ready) { std::lock_guard hold(dear_imgui_lock); handler; }
//
// Never hold the lock while anything runs that may wait for the window's
// thread (a message box owned by the window, the game's own Present, Reset or
// ResizeBuffers, which may send it messages): that thread may be waiting for
// the lock.
#pragma once

#include <atomic>
#include <mutex>

// Recursive: Dear ImGui's handler captures and releases the mouse, and the
// window procedure is entered again, on the same thread, with the message
// that this sends.
extern std::recursive_mutex dear_imgui_lock;

// Set once the overlay's whole set-up is done (context, fonts, Win32 and
// render back ends); never cleared. Until then Dear ImGui sees no input.
extern std::atomic<bool> overlay_ready;

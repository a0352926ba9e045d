// Dear ImGui is not to be called from two threads at once, yet its input
// handler runs on the thread that owns the game's window and its frames on
// the thread that renders, and in some games these are two threads.
//
//   render thread, set-up: under the lock, the context and both back ends,
//                          then overlay_ready = true;
//   render thread, frame:  { std::lock_guard hold(dear_imgui_lock); new frame ... render; }
//   window thread:         if (overlay_ready) { std::lock_guard hold(dear_imgui_lock);
//                                               if (overlay_ready) handler; }
//
// Never hold the lock while anything runs that may send the game's window a
// message or wait for the window's thread (a message box owned by the window,
// the game's own Present, Reset or ResizeBuffers, the mouse capture, the last
// release of a device): that thread may be waiting for the lock.
#pragma once

#include <atomic>
#include <mutex>

// Recursive: the set-up and the frames call one another's helpers.
extern std::recursive_mutex dear_imgui_lock;

// Set while the overlay's whole set-up stands (context, fonts, Win32 and
// render back ends); cleared, under the lock, while it lets go of a window or
// a device. While clear Dear ImGui sees no input and draws nothing.
extern std::atomic<bool> overlay_ready;

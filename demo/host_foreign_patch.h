// A game in which another tool (a recorder, a frame limiter, an overlay of
// its own) got to Direct3D 9 first: it has pointed the device's EndScene
// entry in d3d9.dll's method table, which every device shares, at a thunk of
// its own. The thunk starts with a `jecxz` whose destination lies past the
// first five bytes: no hooking engine can move that instruction elsewhere,
// since the branch has no long form. Either way the thunk goes on to the real
// EndScene, so the game draws as before.
//
//   load_render_module(HostRenderApi::D3D9);
//   if (!patch_end_scene_as_another_tool(error)) fail(3, error);
//   load_plugin(options);          // the plug-in finds the thunk in the table
//
// Or another program (a launcher's overlay, a chat program's, a frame
// counter) has hooked the render API's frame methods before the plug-in
// loads, in place, as hooking engines do: in the hot-patch form (a short jump
// back at the function's start onto a long jump above it) or with a long
// jump over its first five bytes. Its detours count the calls and go on to
// the functions. Later it unhooks, putting back the bytes it had saved.
//
//   if (!hook_frames_as_another_program(api, ForeignHook::HotPatch, error)) fail(3, error);
//   ... unhook_frames_as_another_program();
#pragma once

#include <string>

#include "host_render.h"

// d3d9.dll must be loaded. Makes a device on a hidden window of its own to
// find the table, and points its EndScene entry at the thunk, for the rest of
// the process. On failure `error` says why.
bool patch_end_scene_as_another_tool(std::string& error);

enum class ForeignHook { HotPatch, Jump };

// Direct3D 9 (EndScene and Present) or OpenGL (wglSwapBuffers), whose module
// must be loaded. On failure `error` says why.
bool hook_frames_as_another_program(HostRenderApi api, ForeignHook form, std::string& error);

// Puts back the saved bytes, whatever stands there now.
void unhook_frames_as_another_program();

// "foreign-hook <calls that went through its detours>", once hooked.
void report_foreign_hook();

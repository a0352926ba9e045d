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
#pragma once

#include <string>

// d3d9.dll must be loaded. Makes a device on a hidden window of its own to
// find the table, and points its EndScene entry at the thunk, for the rest of
// the process. On failure `error` says why.
bool patch_end_scene_as_another_tool(std::string& error);

// The now-playing toast: when a track starts, its name shows for a few
// seconds in the bottom right corner of the game's picture, then fades out,
// whether the control window shows or not. Only where the game has no banner
// of its own to announce the track (every game but the hosted one), and only
// while the configuration leaves it on ("core" / "toast" other than "0").
// It takes no input. A notice (what a message box would have said, where
// none can be shown) takes the toast's place for as long, in every game.
//
//   if (!overlay_hidden && !now_playing_toast_due()) return;   // render thread
//   ImGui::NewFrame();
//   draw_control_window();
//   draw_now_playing_toast();
//   ImGui::EndFrame();
#pragma once

#include <string>

// Whether a frame must run for the toast: one shows, or a track started or a
// notice came since the last frame that ran. Cheap enough for every hidden
// frame.
bool now_playing_toast_due();

// A notice for the toast, from any thread; shown at the next frame that runs.
void show_overlay_notice(const std::string& text);

void draw_now_playing_toast();

// The control window: a menu bar across the top of the game's picture with
// the audio controls, the playlist and the track that is playing. Built anew
// every frame on the render thread, between Dear ImGui's NewFrame and
// EndFrame; while the overlay is hidden it submits nothing. Each frame also
// takes the pad's input (overlay/game_pad.h) and tells what the window takes
// from the game until the next one, and where it lies (overlay/taken_input.h).
//
//   ImGui::NewFrame();
//   draw_control_window();
//   ImGui::EndFrame();
//
// Menu bar, left to right: "Actions" (volume slider, "Skip", "Pause",
// "Previous", the choice between "Shuffle" and "In order"),
// "Playlist" (overlay/playlist_menu.h) and the line
// "Listening: <track> on <playlist>".
#pragma once

#include <imgui.h>

#include <string>
#include <vector>

// No resize, move, collapse, background, or raising over other windows.
constexpr ImGuiWindowFlags CONTROL_WINDOW_FLAGS =
    ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoBringToFrontOnFocus;
static_assert(CONTROL_WINDOW_FLAGS == 0x20A6);

void draw_control_window();

// Every text of the player's that the control window may show, in UTF-8: the
// tracks' names (once make_shown_tracks has made them) and the playlist's.
// For the font atlas.
std::vector<std::string> control_window_texts();

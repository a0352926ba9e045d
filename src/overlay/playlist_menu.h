// The control window's "Playlist" menu: a filter field over the tracks in
// scan order, in a list of fixed height that scrolls with the wheel and by
// its scroll bar, however long it is. Only the rows in view are laid out and
// drawn, from names made once (overlay/shown_names.h), so a library of
// thousands costs a frame what one of twenty does. The track playing is
// marked and the list opens scrolled to it; a click on a track plays it.
//
//   if (ImGui::BeginMainMenuBar()) { ...; show_track_list_menu(); ... }
#pragma once

#include <imgui.h>

#include "overlay/track_filter.h"

// Rows of the list in view at most; fewer where the screen is short.
constexpr int TRACK_LIST_ROWS = 20;
// The list's share of the screen's width at most; longer names are cut.
constexpr float TRACK_LIST_WIDTH_SHARE = 0.6f;

// What the menu keeps from frame to frame, on the render thread: the text in
// the filter field (kept while the menu is closed), its matches, and the
// width of the widest name, measured when the menu first opens.
struct PlaylistMenu {
    char typed[256] = "";
    TrackFilter filter;
    float widest_name = -1.0f;  // in pixels; negative until measured
};
extern PlaylistMenu playlist_menu;

// Inside the menu bar.
void show_track_list_menu();

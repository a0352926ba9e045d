#include "overlay/control_window.h"

#include <imgui_internal.h>

#include <array>
#include <string>

#include "config/playlist.h"
#include "overlay/game_pad.h"
#include "overlay/input_hook.h"
#include "overlay/overlay_context.h"
#include "overlay/picture_layout.h"
#include "overlay/playlist_menu.h"
#include "overlay/shown_names.h"
#include "overlay/taken_input.h"
#include "player/player.h"
#include "startup/log.h"

namespace {

constexpr float VOLUME_SLIDER_WIDTH = 50.0f;
// The pad's cursor, bright over any game's picture.
constexpr ImVec4 NAVIGATION_CURSOR_COLOUR{1.0f, 0.8f, 0.2f, 1.0f};

// The showing of the window that the last frame drew.
std::uint32_t showing_drawn = 0;

// A menu left open when the window hid stays in Dear ImGui's popups, and
// would be open again at the next show.
void start_showing_afresh() {
    if (showing_drawn != overlay_shows()) {
        showing_drawn = overlay_shows();
        ImGui::ClosePopupsExceptModals();
    }
}

// The menu the pad's cursor goes back to: the one open last (a menu's item in
// the bar and its popup share their id), the first at start.
ImGuiID menu_for_pad = 0;

// Inside the menu bar. The pad's cursor is on the bar's menus whenever no
// menu is open: where the chord showed the window, the player sees at once
// where the pad is, and a menu closed with B leaves the cursor on its name
// (Dear ImGui would leave it on the empty window under the bar).
void keep_pad_cursor_on_menu_bar(bool shown_by_pad) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiWindow* bar = ImGui::GetCurrentWindow();
    if (menu_for_pad == 0) {
        menu_for_pad = ImGui::GetID("Actions");
    }
    if (g.OpenPopupStack.Size > 0) {
        menu_for_pad = g.OpenPopupStack[0].PopupId;
        return;
    }
    const bool pad_cursor_lost = !g.NavDisableHighlight && g.NavWindow != bar;
    if (!shown_by_pad && !pad_cursor_lost) {
        return;
    }
    ImGui::FocusWindow(bar);
    ImGui::SetFocusID(menu_for_pad, bar);
    g.NavDisableHighlight = false;
    g.NavDisableMouseHover = true;
}

// What the window takes, as this frame laid it out, for the game's input
// until the next frame: the mouse wherever the pointer is while a menu is
// open or a press on the window is held, and over the window's parts unless
// the game holds a press that began elsewhere (Dear ImGui's
// WantCaptureMouse, asked where the pointer will be); the keys while a field
// takes text.
void publish_what_the_window_takes() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiIO& io = g.IO;
    int first_down = -1;
    for (int button = 0; button < IM_ARRAYSIZE(io.MouseDown); ++button) {
        if (io.MouseDown[button] &&
            (first_down < 0 || io.MouseClickedTime[button] < io.MouseClickedTime[first_down])) {
            first_down = button;
        }
    }
    const bool press_of_window = first_down >= 0 && io.MouseDownOwned[first_down];
    // In the game's drag, begun elsewhere, the pointer over the window is no
    // hover.
    const bool hover_counts = first_down < 0 || press_of_window;
    std::array<RECT, MOST_MOUSE_AREAS> areas{};
    std::size_t count = 0;
    for (const ImGuiWindow* window : g.Windows) {
        if (hover_counts && window->Active && !window->Hidden && !window->IsFallbackWindow &&
            (window->Flags & ImGuiWindowFlags_NoMouseInputs) == 0 && count < areas.size()) {
            const ImRect& outer = window->OuterRectClipped;
            areas[count++] =
                picture_rect_in_window(outer.Min.x, outer.Min.y, outer.Max.x, outer.Max.y);
        }
    }
    publish_taken_input(g.OpenPopupStack.Size > 0 || press_of_window, io.WantTextInput,
                        areas.data(), count);
}

void show_actions_menu() {
    if (!ImGui::BeginMenu("Actions", true)) {
        return;
    }
    ImGui::Text("Audio Controls");
    ImGui::Text("Volume: ");
    ImGui::SameLine(0.0f, -1.0f);
    // Nothing after the slider depends on the width, and Dear ImGui resets it
    // at the menu's next Begin: no pop needed.
    ImGui::PushItemWidth(VOLUME_SLIDER_WIDTH);
    int volume = player.volume.load();
    // These only leave word for the player thread: a frame never waits for
    // the sound device or a file.
    if (ImGui::SliderInt("##Volume", &volume, 0, 100, "%d", 0)) {
        set_volume(volume);
    }
    if (ImGui::Button("Skip", ImVec2(0.0f, 0.0f))) {
        skip_track();
    }
    ImGui::SameLine(0.0f, -1.0f);
    // The listener's own pause: the player thread fades the music out and in.
    if (ImGui::Button(player.user_paused.load() ? "Resume" : "Pause", ImVec2(0.0f, 0.0f))) {
        toggle_pause();
    }
    // Right of the two older buttons, which stay where players know them.
    ImGui::SameLine(0.0f, -1.0f);
    if (ImGui::Button("Previous", ImVec2(0.0f, 0.0f))) {
        previous_track();
    }
    const bool shuffle = player.shuffle.load();
    if (ImGui::RadioButton("Shuffle", shuffle) && !shuffle) {
        set_shuffle(true);
    }
    ImGui::SameLine(0.0f, -1.0f);
    if (ImGui::RadioButton("In order", !shuffle) && shuffle) {
        set_shuffle(false);
    }
    ImGui::EndMenu();
}

}  // namespace

void draw_control_window() {
    const bool hidden = overlay_hidden.load();
    ImGuiIO& io = ImGui::GetIO();
    // While shown, the game's own cursor may be hidden: Dear ImGui draws one.
    io.MouseDrawCursor = !hidden;
    if (hidden) {
        publish_taken_input(false, false);
        return;
    }
    start_showing_afresh();
    take_pad_input();
    if (overlay_hidden.load()) {
        publish_taken_input(false, false);  // B had nothing else to close
        return;
    }
    const bool pad_cursor_due = pad_showed_window();
    ImGui::PushStyleColor(ImGuiCol_NavHighlight, NAVIGATION_CURSOR_COLOUR);
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_None, ImVec2(0.0f, 0.0f));
    if (ImGui::Begin("ZYN", nullptr, CONTROL_WINDOW_FLAGS) && ImGui::BeginMainMenuBar()) {
        keep_pad_cursor_on_menu_bar(pad_cursor_due);
        show_actions_menu();
        show_track_list_menu();
        // Unformatted: a '%' in a track's name is shown as it is.
        const std::string listening = format_message(
            "Listening: %s on %s", copy_now_playing().c_str(), playlist.name.c_str());
        overlay_fonts_cover(listening);  // a name from tags may bring new letters
        ImGui::TextUnformatted(listening.c_str());
        ImGui::EndMainMenuBar();
    }
    ImGui::End();
    ImGui::PopStyleColor();
    publish_what_the_window_takes();
}

std::vector<std::string> control_window_texts() {
    std::vector<std::string> texts{playlist.name};
    const std::vector<std::string>& names = shown_tracks().names;
    texts.insert(texts.end(), names.begin(), names.end());
    return texts;
}

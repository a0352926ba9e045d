#include "overlay/playlist_menu.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "overlay/shown_names.h"
#include "player/player.h"

PlaylistMenu playlist_menu;

namespace {

float widest_name(const ShownTracks& tracks) {
    float widest = 0.0f;
    for (const std::string& name : tracks.names) {
        widest = std::max(widest, ImGui::CalcTextSize(name.data(), name.data() + name.size()).x);
    }
    return widest;
}

// The row of `track` among the matches, when it is one of them.
std::optional<int> row_of(const std::vector<std::uint32_t>& matches, std::uint32_t track) {
    const auto found = std::lower_bound(matches.begin(), matches.end(), track);
    if (found == matches.end() || *found != track) {
        return std::nullopt;
    }
    return static_cast<int>(found - matches.begin());
}

// One row: the whole width answers the mouse, and the name is drawn as it
// is (a label would hide what follows a "##" in it). True when clicked.
bool show_track_row(const std::string& name, std::uint32_t track, bool playing) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::PushID(static_cast<int>(track));
    const bool clicked = ImGui::Selectable("##Track", playing);
    ImGui::PopID();
    ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), name.data(),
                                        name.data() + name.size());
    return clicked;
}

void show_track_list(const ShownTracks& tracks) {
    PlaylistMenu& menu = playlist_menu;
    const ImGuiStyle& style = ImGui::GetStyle();
    if (menu.widest_name < 0.0f) {
        menu.widest_name = widest_name(tracks);
    }
    const float width =
        std::min(menu.widest_name, ImGui::GetIO().DisplaySize.x * TRACK_LIST_WIDTH_SHARE) +
        style.ScrollbarSize + style.ItemSpacing.x;
    ImGui::SetNextItemWidth(width);
    const bool typed =
        ImGui::InputTextWithHint("##Filter", "Filter", menu.typed, sizeof menu.typed);
    filter_tracks(menu.filter, menu.typed, tracks.folded);

    // The height stays as the library makes it while the filter narrows the
    // list, so that the menu does not jump under the pointer.
    const float row = ImGui::GetTextLineHeightWithSpacing();
    const float room = ImGui::GetIO().DisplaySize.y - ImGui::GetCursorScreenPos().y -
                       2 * style.WindowPadding.y;
    const int rows = std::max(1, std::min({static_cast<int>(tracks.names.size()),
                                           TRACK_LIST_ROWS, static_cast<int>(room / row)}));
    const int count = static_cast<int>(menu.filter.matches.size());
    const std::uint32_t playing = player.track_playing.load();
    // Known before the list's first frame, so that a scroll set now is not
    // cut to what an empty list allows.
    ImGui::SetNextWindowContentSize(ImVec2(0.0f, count * row));
    if (ImGui::IsWindowAppearing()) {
        if (const auto at = row_of(menu.filter.matches, playing)) {
            ImGui::SetNextWindowScroll(ImVec2(-1.0f, std::max(0.0f, (*at - rows / 2) * row)));
        }
    } else if (typed) {
        ImGui::SetNextWindowScroll(ImVec2(-1.0f, 0.0f));
    }
    if (ImGui::BeginChild("##Tracks", ImVec2(width, rows * row))) {
        ImGuiListClipper clipper;
        clipper.Begin(count, row);
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                const std::uint32_t track = menu.filter.matches[i];
                if (show_track_row(tracks.names[track], track, track == playing)) {
                    pick_track(track);
                }
            }
        }
    }
    ImGui::EndChild();
}

}  // namespace

void show_track_list_menu() {
    if (!ImGui::BeginMenu("Playlist", true)) {
        return;
    }
    const ShownTracks& tracks = shown_tracks();
    if (!tracks.names.empty()) {
        show_track_list(tracks);
    }
    ImGui::EndMenu();
}

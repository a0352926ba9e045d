#include "overlay/control_window.h"

#include <string>

#include "config/playlist.h"
#include "overlay/input_hook.h"
#include "overlay/overlay_context.h"
#include "overlay/playlist_menu.h"
#include "overlay/shown_names.h"
#include "player/player.h"
#include "startup/log.h"

namespace {

constexpr float VOLUME_SLIDER_WIDTH = 50.0f;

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
    // Whole seconds here; the file may give tenths, shown rounded.
    ImGui::Text("Crossfade: ");
    ImGui::SameLine(0.0f, -1.0f);
    ImGui::PushItemWidth(VOLUME_SLIDER_WIDTH);
    int seconds = (player.crossfade_ms.load() + 500) / 1000;
    if (ImGui::SliderInt("##Crossfade", &seconds, 0, MAX_CROSSFADE_MS / 1000, "%d s", 0)) {
        set_crossfade(seconds * 1000);
    }
    ImGui::EndMenu();
}

}  // namespace

void draw_control_window() {
    const bool hidden = overlay_hidden.load();
    // While shown, the game's own cursor may be hidden: Dear ImGui draws one.
    ImGui::GetIO().MouseDrawCursor = !hidden;
    if (hidden) {
        return;
    }
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_None, ImVec2(0.0f, 0.0f));
    if (ImGui::Begin("ZYN", nullptr, CONTROL_WINDOW_FLAGS) && ImGui::BeginMainMenuBar()) {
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
}

std::vector<std::string> control_window_texts() {
    std::vector<std::string> texts{playlist.name};
    const std::vector<std::string>& names = shown_tracks().names;
    texts.insert(texts.end(), names.begin(), names.end());
    return texts;
}

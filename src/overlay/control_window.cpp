#include "overlay/control_window.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "config/playlist.h"
#include "overlay/input_hook.h"
#include "player/now_playing_text.h"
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
    ImGui::EndMenu();
}

}  // namespace

std::string shown_text(const std::string& text) {
    const bool plain_ascii = std::all_of(text.begin(), text.end(),
                                         [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (plain_ascii || GetACP() == CP_UTF8) {
        return text;
    }
    const int size = static_cast<int>(text.size());
    const int wide_size = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring wide(wide_size, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), wide_size);
    const int utf8_size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
    std::string utf8(utf8_size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, utf8.data(), utf8_size, nullptr,
                        nullptr);
    return utf8;
}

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
        ImGui::TextUnformatted(shown_text(listening).c_str());
        ImGui::EndMainMenuBar();
    }
    ImGui::End();
}

std::vector<std::string> control_window_texts() {
    std::vector<std::string> texts{shown_text(playlist.name)};
    for (const Track& track : playlist.tracks) {
        texts.push_back(shown_text(track_display_name(track.path)));
    }
    return texts;
}

void show_track_list_menu() {
    if (!ImGui::BeginMenu("Playlist", true)) {
        return;
    }
    for (const Track& track : playlist.tracks) {
        ImGui::Text("%s", shown_text(track_display_name(track.path)).c_str());
    }
    ImGui::EndMenu();
}

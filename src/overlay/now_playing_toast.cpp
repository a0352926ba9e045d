/*
 * One toast is kept, and a new track or a notice replaces its text and starts it anew. Other
 * threads only touch the notice under its lock, its flag and the player's track counter; the toast
 * itself belongs to the render thread. now_playing_toast_due decides whether a hidden overlay
 * needs a frame, and draw_now_playing_toast then takes in what is new, waits for the letters, and
 * draws until the time is up.
 */
#include "overlay/now_playing_toast.h"

#include <windows.h>

#include <imgui.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "config/configuration.h"
#include "overlay/overlay_context.h"
#include "player/player.h"
#include "startup/host_game.h"

namespace {

constexpr ULONGLONG TOAST_SHOWN_MS = 4000;
constexpr ULONGLONG TOAST_FADE_MS = 500;
constexpr float CORNER_MARGIN = 16.0f;
constexpr ImGuiWindowFlags TOAST_FLAGS =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoNav |
    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove;

// Render thread only.
struct Toast {
    std::uint32_t tracks_seen = 0;  // player.tracks_started when last looked at
    bool showing = false;
    // The text's letters are not all in the font atlas yet: the toast waits
    // for the atlas that has them, and its time begins then.
    bool waiting_for_letters = false;
    ULONGLONG since = 0;
    std::string text;  // UTF-8
};
Toast toast;

// A notice waiting for the next frame, from any thread.
std::mutex notice_lock;
std::string notice;
std::atomic<bool> notice_waiting{false};

bool toast_wanted() { return core_settings.toast && game_id != HOSTED_GAME; }

}  // namespace

bool now_playing_toast_due() {
    return toast.showing || notice_waiting.load() ||
           (player.tracks_started.load() != toast.tracks_seen && toast_wanted());
}

void show_overlay_notice(const std::string& text) {
    std::lock_guard hold(notice_lock);
    // A second notice before the next frame replaces the first.
    notice = text;
    notice_waiting = true;
}

void draw_now_playing_toast() {
    const std::uint32_t started = player.tracks_started.load();
    if (started != toast.tracks_seen) {
        // Marked as seen even where no toast is wanted, so the same start is not announced later.
        toast.tracks_seen = started;
        if (toast_wanted()) {
            toast.text = copy_now_playing();
            toast.showing = true;
            toast.waiting_for_letters = true;
        }
    }
    // The flag is cleared before the text is read: a notice that comes in between raises it again
    // and is not lost. Coming after the track's check, a notice wins when both are new.
    if (notice_waiting.exchange(false)) {
        std::lock_guard hold(notice_lock);
        toast.text = notice;
        toast.showing = true;
        toast.waiting_for_letters = true;
    }
    if (!toast.showing) {
        return;
    }
    if (toast.waiting_for_letters) {
        if (!overlay_fonts_cover(toast.text)) {
            // showing stays true, so now_playing_toast_due keeps asking for frames until the
            // letters are there.
            return;
        }
        toast.waiting_for_letters = false;
        toast.since = GetTickCount64();
    }
    const ULONGLONG age = GetTickCount64() - toast.since;
    if (age >= TOAST_SHOWN_MS + TOAST_FADE_MS) {
        toast.showing = false;
        return;
    }
    // At an age of 4250 ms the alpha is 1 - 250 / 500 = 0.5.
    const float alpha =
        age <= TOAST_SHOWN_MS ? 1.0f : 1.0f - static_cast<float>(age - TOAST_SHOWN_MS) / TOAST_FADE_MS;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The pivot (1, 1) places the toast's own bottom right corner, so longer text grows to the
    // left and up.
    ImGui::SetNextWindowPos(ImVec2(display.x - CORNER_MARGIN, display.y - CORNER_MARGIN),
                            ImGuiCond_Always, ImVec2(1.0f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, alpha);
    if (ImGui::Begin("##now playing", nullptr, TOAST_FLAGS)) {
        ImGui::TextUnformatted(toast.text.c_str());
    }
    // Dear ImGui requires End after Begin even when Begin returned false.
    ImGui::End();
    ImGui::PopStyleVar();
}

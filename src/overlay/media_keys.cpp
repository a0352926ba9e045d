#include "overlay/media_keys.h"

#include <windows.h>

#include "player/player.h"

namespace {

// From the press of a media key we act on until its release: auto-repeat
// acts once. Window thread only.
bool play_pause_held = false;
bool next_track_held = false;

bool* held_flag(std::int32_t virtual_key) {
    switch (virtual_key) {
    case VK_MEDIA_PLAY_PAUSE: return &play_pause_held;
    case VK_MEDIA_NEXT_TRACK: return &next_track_held;
    default: return nullptr;
    }
}

}  // namespace

bool on_media_key_down(std::int32_t virtual_key) {
    bool* const held = held_flag(virtual_key);
    if (held == nullptr) {
        return false;
    }
    if (!*held) {
        *held = true;
        on_app_command(virtual_key == VK_MEDIA_PLAY_PAUSE ? APPCOMMAND_MEDIA_PLAY_PAUSE
                                                          : APPCOMMAND_MEDIA_NEXTTRACK);
    }
    return true;
}

bool on_media_key_up(std::int32_t virtual_key) {
    bool* const held = held_flag(virtual_key);
    if (held == nullptr) {
        return false;
    }
    *held = false;
    return true;
}

bool on_app_command(int command) {
    switch (command) {
    case APPCOMMAND_MEDIA_PLAY_PAUSE:
        toggle_pause();
        return true;
    case APPCOMMAND_MEDIA_NEXTTRACK:
        skip_track();
        return true;
    default:
        return false;
    }
}

/*
 * Key messages and app commands meet in on_app_command, which calls the player. A key press is
 * first turned into its command, and a held flag for each key lets only the first of its repeated
 * presses through.
 */
#include "overlay/media_keys.h"

#include <windows.h>

#include "player/player.h"

namespace {

// From the press of a media key we act on until its release: auto-repeat
// acts once. Window thread only.
bool play_pause_held = false;
bool next_track_held = false;
bool previous_track_held = false;

// Null also serves as the answer that the key is not one of ours.
bool* held_flag(std::int32_t virtual_key) {
    switch (virtual_key) {
    case VK_MEDIA_PLAY_PAUSE: return &play_pause_held;
    case VK_MEDIA_NEXT_TRACK: return &next_track_held;
    case VK_MEDIA_PREV_TRACK: return &previous_track_held;
    default: return nullptr;
    }
}

// The command that DefWindowProc would make of the key.
int app_command_of(std::int32_t virtual_key) {
    switch (virtual_key) {
    case VK_MEDIA_PLAY_PAUSE: return APPCOMMAND_MEDIA_PLAY_PAUSE;
    case VK_MEDIA_NEXT_TRACK: return APPCOMMAND_MEDIA_NEXTTRACK;
    // Only Previous track arrives here, as on_media_key_down has already turned away keys without
    // a held flag.
    default: return APPCOMMAND_MEDIA_PREVIOUSTRACK;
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
        on_app_command(app_command_of(virtual_key));
    }
    // True for auto-repeat as well, which is kept from the game though it does nothing.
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

// Keeps no held state, so each command that arrives acts.
bool on_app_command(int command) {
    switch (command) {
    case APPCOMMAND_MEDIA_PLAY_PAUSE:
        toggle_pause();
        return true;
    case APPCOMMAND_MEDIA_NEXTTRACK:
        skip_track();
        return true;
    case APPCOMMAND_MEDIA_PREVIOUSTRACK:
        previous_track();
        return true;
    default:
        return false;
    }
}

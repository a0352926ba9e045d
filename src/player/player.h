// The player: starts the audio library on the overlay's first frame, then a
// thread of its own polls every 128 ms, starts the next allowed track when
// one ends and cuts a track the game's flow state no longer allows.
//
//   start_player(game_window);            // render thread, once
//   pause_music(); / resume_music();      // package hook: intro movies hold the music
//   skip_track();                         // the control window's Skip, the Next key
//   previous_track();                     // the Previous item, the Previous key
//   pick_track(track);                    // a click in the Playlist
//   set_shuffle(false);                   // "In order"
//   toggle_pause();                       // the Pause item, the Play/Pause key
//   set_volume(v);                        // the control window's slider
//   std::string text = copy_now_playing();
//
// The game's threads only set state and wake the player thread: everything
// that touches the output, a file or the decoder runs on the player thread,
// so a slow disk or a slow device never holds up a frame. The player thread
// acts at once on its wake. Without an output (none found, or it went away)
// nothing starts and what was asked is let go; the player thread tries to
// open one every OUTPUT_RETRY_MS, and the track that sounded goes on.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "player/audio_library.h"
#include "player/track_order.h"

constexpr DWORD FADE_MS = 500;
constexpr ULONGLONG OUTPUT_RETRY_MS = 3000;

struct PlayerState {
    // 0 to 100; the slider writes it on the render thread (set_volume), and
    // the player thread hands it to the output and keeps it in the
    // configuration file (setting_keeper.h).
    std::atomic<std::int32_t> volume{25};
    // The intro movies' hold: no track starts while it is set. A Skip or a
    // cut clears it.
    std::atomic<bool> paused{false};
    // The listener's own pause: no track starts and the output fades out and
    // holds until it is cleared.
    std::atomic<bool> user_paused{false};
    std::atomic<bool> playing{false};
    // Tracks that began to play, counted: the overlay's toast watches it.
    std::atomic<std::uint32_t> tracks_started{0};
    // Skips and Previous asked for, counted, whether or not the player took
    // them.
    std::atomic<std::uint32_t> skips_asked{0};
    std::atomic<std::uint32_t> previous_asked{0};
    // The flow state the thread read last (NO_FLOW_STATE outside the hosted game).
    std::atomic<FlowState> flow_state{0};
    // Shuffled, or the scan's order: the control window's choice, kept in
    // the configuration file (setting_keeper.h).
    std::atomic<bool> shuffle{true};

    // Guards stream_slots and the track order (order, position) for readers
    // apart from the player thread, which changes them under it in the
    // transport's part of a poll, so the banner calls run under it too. No
    // thread of the game takes it.
    std::mutex transport_lock;
    // Channel 0 is the one used.
    std::array<AudioHandle, 1> stream_slots{};

    // Guards now_playing alone; taken inside transport_lock or alone.
    std::mutex text_lock;
    std::string now_playing = "N/A";
    // The track now_playing names, by its index in the playlist; NO_TRACK
    // while it says "N/A". The Playlist marks it.
    std::atomic<std::uint32_t> track_playing{NO_TRACK};
};

extern PlayerState player;

// Package names that hold the music; filled once by start_player in the
// hosted game and published whole with one store. Never null.
using PackageList = std::vector<const char*>;
extern std::atomic<const PackageList*> intro_movies;

// The player thread, once start_player has made it; kept for the life of the
// process.
extern HANDLE player_thread;

// Whether start_player holds the music until the first resume_music. Only the
// package hook of game 1 ever resumes it, so the start-up sets this once it
// has created that hook; everywhere else the music plays from the start.
// Packages the game loads before the player starts change it: the music
// starts as the last of them left it.
extern std::atomic<bool> hold_music_at_start;

// Makes the first order and starts the player thread, which opens the audio
// output before its first poll, held when hold_music_at_start says so; the
// game's thread does not wait for the device. Problems are shown in a
// "ZYN BASS" message box apart from the game (startup/message_box.h), once a
// session, and the rest goes on. Runs once:
// later calls (the overlay's first frame after the music already started on
// the game's window) do nothing. Never from DllMain: opening the audio there
// hangs.
void start_player(HWND window);

// Returns once the player thread has tried to open the audio output, at
// once before start_player.
void wait_for_audio_output();

// One poll of the player thread: the output kept open, the volume handed
// to it, the requests taken, the end of a track and the flow state's cuts.
void poll_player();

// Transport, on the player thread under transport_lock.
void play_next_track();
void play_track(std::uint32_t track, std::size_t channel);
void start_stream(const std::string& path, std::size_t channel);
void stop_track(std::size_t channel);

// The game's side: each sets state or leaves a request, wakes the player
// thread and returns at once.
//
// A Skip: the player thread stops the current track and starts the next
// one. A track that sounds fades out first and the next one follows the
// fade; each Skip made during that fade moves one track further. While the
// listener's pause holds the output the next track waits in it. Skips wait
// while the output opens, and are let go while there is none.
void skip_track();

// Previous: the player thread goes back to the track started before the
// current one (passing over those the flow state may not start and those
// that cannot play: a bad file, one gone since it played), as a Skip
// goes forward; after steps back, the next tracks come forward through the
// same ones again before the order gives new ones. With none earlier, the
// current track goes on. Pressed while a Skip's fade still slides, it takes
// that Skip back.
void previous_track();

// A track picked in the Playlist plays now, as a Skip's next track would,
// whatever its tag; the order then goes on (track_order.h, pick_in_order).
void pick_track(std::uint32_t track);

// Shuffled or the scan's order, from the next track on (track_order.h,
// set_shuffled).
void set_shuffle(bool shuffle);

// The listener's pause on or off: the player thread fades the output out and
// holds it, or starts it and fades it in.
void toggle_pause();

// The intro-movie hold on and off (the package hook's): the sound stops as
// the movie starts. Before start_player, what the player starts with.
void pause_music();
void resume_music();
// v from 0 to 100, for every stream.
void set_volume(std::int32_t v);

// The game's window is going: the player thread stores a volume or an order
// of play the file does not hold yet at once, not a period later.
void store_settings_soon();
// The process ends (the loader's detach; the player thread is stopped
// already, maybe in the middle of a store): stores a volume or an order of
// play the file does not hold yet, from the configuration kept in memory,
// in one bounded write (config/setting_store.h). Writes no log line.
void store_settings_at_exit();

// now_playing, copied under its lock: a whole track name or "N/A".
std::string copy_now_playing();

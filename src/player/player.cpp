#include "player/player.h"

#include <mutex>
#include <unordered_set>
#include <utility>

#include "config/playlist.h"
#include "player/banner.h"
#include "player/now_playing_text.h"
#include "player/tag_text.h"
#include "player/volume_keeper.h"
#include "startup/host_game.h"
#include "startup/log.h"
#include "startup/message_box.h"
#include "startup/text_encoding.h"

PlayerState player;

namespace {

const PackageList no_packages;
constexpr DWORD POLL_PERIOD_MS = 128;
constexpr const char* CAPTION = "ZYN BASS";

// Shown apart: the player thread goes on, and the game's window stays enabled.
void show_problem(const char* text) { show_message_apart(CAPTION, text); }

// Once per track and session: a bad file is tried again at every turn of
// the shuffle, and a folder of nothing but bad files at every poll.
void note_track_failure(const char* what, const std::string& path) {
    static std::mutex lock;
    static std::unordered_set<std::string> noted;
    const std::string reason = audio_error_reason();
    std::lock_guard guard(lock);
    if (noted.insert(path).second) {
        log_note(what + path + ": " + reason);
    }
}

// Only the hosted game has a flow state, at a fixed address of its image.
FlowState read_flow_state() {
    if (game_id != HOSTED_GAME) {
        return NO_FLOW_STATE;
    }
    return *reinterpret_cast<const volatile std::uint8_t*>(host::FLOW_STATE);
}

// Guards the output's state against the flags that ask for it: the hold can
// be asked for or released while the output is still opening, and the
// package hook, the player thread and Skip all reach it. Taken inside
// transport_lock or alone. The game's thread takes it, so it is held for flags
// and pause calls, never across the open, which may wait on the game's window.
std::mutex output_pause_lock;

// What the output does, under output_pause_lock. FadingOut: the listener's
// pause slides channel 0 to silence; the poll that finds it silent holds the
// output.
enum class Output { Running, FadingOut, Held };
Output output_state = Output::Running;
// pause_music's hold of the output, under output_pause_lock. Unlike `paused`
// a Skip or a cut does not clear it: only resume_music does.
bool intro_hold = false;

// Under transport_lock: the stream of a track stopped while it sounded,
// sliding to silence, and whether the next track waits for its end.
AudioHandle fading_out = 0;
bool next_after_fade = false;
// Under transport_lock: the track about to start follows a fade out.
bool fade_in_next = false;

// Set once the player thread has tried to open the output (made by
// start_player; null before).
std::atomic<HANDLE> output_tried{nullptr};
// Wakes the player thread before its next poll is due (made by start_player).
std::atomic<HANDLE> player_wake{nullptr};

bool silent_now() { return intro_hold || player.user_paused.load(); }

// Brings the output to what the holds ask for, under output_pause_lock. The
// intro hold stops the sound at once, as the movie starts; the listener's
// pause fades it out, and only a poll (`fades_done`) holds the output once
// nothing slides any more.
void settle_output(bool fades_done) {
    const AudioHandle stream = player.stream_slots[0];
    if (intro_hold || (player.user_paused.load() && output_state == Output::Held)) {
        if (output_state != Output::Held) {
            BASS_Pause();
            output_state = Output::Held;
        }
        return;
    }
    if (player.user_paused.load()) {
        if (output_state == Output::Running) {
            BASS_ChannelSlideAttribute(stream, BASS_ATTRIB_VOL, 0, FADE_MS);
            output_state = Output::FadingOut;
        } else if (fades_done && !BASS_ChannelIsSliding(stream, BASS_ATTRIB_VOL)) {
            BASS_Pause();
            output_state = Output::Held;
        }
        return;
    }
    if (output_state == Output::Held) {
        BASS_ChannelSetAttribute(stream, BASS_ATTRIB_VOL, 0);
        BASS_Start();
    }
    if (output_state != Output::Running) {
        BASS_ChannelSlideAttribute(stream, BASS_ATTRIB_VOL, 1, FADE_MS);
        output_state = Output::Running;
    }
}

// Whether a stream is heard now, under output_pause_lock.
bool audible(AudioHandle stream) {
    float level = 0;
    return output_state != Output::Held &&
           BASS_ChannelIsActive(stream) == BASS_ACTIVE_PLAYING &&
           BASS_ChannelGetAttribute(stream, BASS_ATTRIB_VOL, &level) && level > 0;
}

// Under transport_lock: frees the stream of a stopped track once its fade is
// over (or the output no longer plays it), and starts the track that waited.
void finish_fade_out() {
    if (fading_out == 0 || (BASS_ChannelIsActive(fading_out) == BASS_ACTIVE_PLAYING &&
                            BASS_ChannelIsSliding(fading_out, BASS_ATTRIB_VOL))) {
        return;
    }
    BASS_StreamFree(fading_out);
    fading_out = 0;
    if (std::exchange(next_after_fade, false)) {
        fade_in_next = true;
        play_next_track();
        fade_in_next = false;
    }
}

// Opening the output can take seconds: it happens here, on the player's own
// thread, never on the game's render thread.
void open_audio_output(HWND window) {
    if ((BASS_GetVersion() >> 16) != BASS_VERSION_EXPECTED) {
        show_problem("An incorrect version of BASS.DLL was loaded!");
    }
    if (BASS_Init(-1, 44100, 0, window, nullptr)) {
        log_note("Audio output: " + audio_output_description());
    } else {
        log_note("No audio output: " + audio_error_reason());
        show_problem("Can't initialize device!\nNo audio will play for this session!");
    }
    {
        // A hold asked for since the open acted on the output itself.
        std::lock_guard pause(output_pause_lock);
        output_state = silent_now() ? Output::Held : Output::Running;
        if (output_state == Output::Held) {
            BASS_Pause();
        }
    }
    SetEvent(output_tried.load());
}

// False only while the player thread is still opening the output.
bool audio_output_tried() {
    const HANDLE tried = output_tried.load();
    return tried == nullptr || WaitForSingleObject(tried, 0) == WAIT_OBJECT_0;
}

DWORD WINAPI player_thread_main(LPVOID window) {
    open_audio_output(static_cast<HWND>(window));
    for (;;) {
        poll_player();
        keep_volume(volume_keeper, player.volume.load(), GetTickCount64());
        WaitForSingleObject(player_wake.load(), POLL_PERIOD_MS);
    }
}

}  // namespace

std::atomic<const PackageList*> intro_movies{&no_packages};
HANDLE player_thread = nullptr;
std::atomic<bool> hold_music_at_start{false};

void start_player(HWND window) {
    static std::atomic<bool> started{false};
    if (started.exchange(true)) {
        return;
    }
    if (game_id == HOSTED_GAME) {
        static const PackageList movies(host::INTRO_MOVIE_PACKAGES.begin(),
                                        host::INTRO_MOVIE_PACKAGES.end());
        intro_movies.store(&movies);
    }
    set_volume(player.volume.load());  // kept by the output until it opens
    volume_keeper.stored = player.volume.load();  // what the file gave, or the default
    {
        std::lock_guard transport(player.transport_lock);
        shuffle_order();
    }
    {
        std::lock_guard pause(output_pause_lock);
        if (hold_music_at_start.load()) {
            player.paused.store(true);
            intro_hold = true;  // the output opens paused
        }
    }
    player.flow_state.store(read_flow_state());
    output_tried.store(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    player_wake.store(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    player_thread = CreateThread(nullptr, 0, player_thread_main, window, 0, nullptr);
    if (player_thread == nullptr) {
        SetEvent(output_tried.load());
        show_problem("Can't start the music player!\nNo audio will play for this session!");
    }
}

void wait_for_audio_output() {
    if (const HANDLE tried = output_tried.load()) {
        WaitForSingleObject(tried, INFINITE);
    }
}

void poll_player() {
    const FlowState flow = read_flow_state();
    player.flow_state.store(flow);
    std::lock_guard transport(player.transport_lock);
    if (BASS_ChannelIsActive(player.stream_slots[0]) == BASS_ACTIVE_STOPPED) {
        player.playing.store(false);
    }
    finish_fade_out();
    // A track that ended is followed within one poll.
    if (!player.paused.load() && !player.user_paused.load() && !player.playing.load()) {
        play_next_track();
    }
    // The fade out begins at once; the next track follows it.
    if (current_track_must_stop(flow)) {
        stop_track(0);
        play_next_track();
    }
    std::lock_guard pause(output_pause_lock);
    settle_output(fading_out == 0);
}

void play_next_track() {
    if (fading_out != 0) {
        next_after_fade = true;  // one track follows however often it is asked for
        return;
    }
    if (const auto track = next_allowed_position(player.flow_state.load())) {
        play_track(*track, 0);
    }
}

void play_track(std::uint32_t track, std::size_t channel) {
    const std::string& path = playlist.tracks[track].path;
    std::string name = track_display_name(path);
    {
        std::lock_guard text(player.text_lock);
        player.now_playing.swap(name);
    }
    start_stream(path, channel);
}

void start_stream(const std::string& path, std::size_t channel) {
    AudioHandle& slot = player.stream_slots[channel];
    if (slot != 0) {
        BASS_StreamFree(slot);
    }
    const AudioHandle stream =
        BASS_StreamCreateFile(FALSE, wide_from_utf8(path).c_str(), 0, 0,
                              BASS_STREAM_PRESCAN | BASS_SAMPLE_FLOAT | BASS_UNICODE);
    std::unique_lock pause(output_pause_lock);
    slot = stream;
    if (slot == 0) {
        pause.unlock();
        note_track_failure("Can't open ", path);
        return;  // passed over at the next poll
    }
    // Silent into an output that is held or fading out: going on fades it in.
    const bool fade_in = fade_in_next && output_state == Output::Running;
    if (fade_in || output_state != Output::Running) {
        BASS_ChannelSetAttribute(slot, BASS_ATTRIB_VOL, 0);
    }
    if (!BASS_ChannelPlay(slot, FALSE)) {
        pause.unlock();
        note_track_failure("Can't play ", path);
        return;
    }
    if (fade_in) {
        BASS_ChannelSlideAttribute(slot, BASS_ATTRIB_VOL, 1, FADE_MS);
    }
    pause.unlock();
    const AudioTags tags = audio_stream_tags(slot);
    const TrackAnnouncement announced =
        announce_track(path, tag_text(tags.artist), tag_text(tags.title));
    {
        std::lock_guard text(player.text_lock);
        player.now_playing = announced.name;
    }
    player.playing.store(true);
    player.tracks_started.fetch_add(1);
    show_banner(announced.names);
}

void stop_track(std::size_t channel) {
    player.paused.store(false);
    AudioHandle& slot = player.stream_slots[channel];
    {
        std::lock_guard pause(output_pause_lock);
        if (audible(slot)) {
            BASS_StreamFree(fading_out);
            fading_out = slot;
            BASS_ChannelSlideAttribute(slot, BASS_ATTRIB_VOL, 0, FADE_MS);
        } else {
            BASS_StreamFree(slot);
        }
        slot = 0;
    }
    std::lock_guard text(player.text_lock);
    player.now_playing = "N/A";
}

void skip_track() {
    // While the output opens a track would have nowhere to play; the game's
    // thread does not wait for the open: the Skip is let go.
    if (!audio_output_tried()) {
        return;
    }
    std::lock_guard transport(player.transport_lock);
    stop_track(0);
    play_next_track();
}

void toggle_pause() {
    bool paused = player.user_paused.load();
    while (!player.user_paused.compare_exchange_weak(paused, !paused)) {
    }
    if (const HANDLE wake = player_wake.load()) {
        SetEvent(wake);
    }
}

void pause_music() {
    std::lock_guard pause(output_pause_lock);
    hold_music_at_start.store(true);
    player.paused.store(true);
    intro_hold = true;
    settle_output(false);
}

void resume_music() {
    std::lock_guard pause(output_pause_lock);
    hold_music_at_start.store(false);
    player.paused.store(false);
    intro_hold = false;
    settle_output(false);
}

void set_volume(std::int32_t v) {
    BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, static_cast<std::uint32_t>(v * 100));
}

std::string copy_now_playing() {
    std::lock_guard text(player.text_lock);
    return player.now_playing;
}

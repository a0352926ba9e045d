#include "player/player.h"

#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "config/music_scan.h"
#include "config/playlist.h"
#include "config/setting_store.h"
#include "player/banner.h"
#include "player/now_playing_text.h"
#include "player/setting_keeper.h"
#include "player/tag_text.h"
#include "player/track_history.h"
#include "startup/host_game.h"
#include "startup/log.h"
#include "startup/message_box.h"

PlayerState player;

namespace {

const PackageList no_packages;
constexpr DWORD POLL_PERIOD_MS = 128;
constexpr const char* CAPTION = "ZYN BASS";
// Requests beyond these, made while the player thread is busy, are let go.
constexpr std::size_t MAX_PENDING_REQUESTS = 64;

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

// What the game's threads ask of the transport, in the order asked: the
// player thread takes them at its next turn.
enum class RequestKind : std::uint8_t { Skip, Previous, Pick };
struct Request {
    RequestKind kind;
    std::uint32_t track = NO_TRACK;  // Pick: the track picked
};
std::mutex request_lock;  // held only to add requests or take them all
std::vector<Request> requests;

// pause_music's hold of the output. Unlike `paused` a Skip or a cut does not
// clear it: only resume_music does. hold_lock keeps the package hook's
// stores of the holds whole against start_player's reading of them; it is
// held for nothing else.
std::mutex hold_lock;
std::atomic<bool> intro_hold{false};

// Set once the player thread has tried to open the output (made by
// start_player; null before).
std::atomic<HANDLE> output_tried{nullptr};
// Wakes the player thread before its next poll is due (made by start_player).
std::atomic<HANDLE> player_wake{nullptr};

// A store of the settings asked for at once.
std::atomic<bool> settings_store_now{false};

void wake_player() {
    if (const HANDLE wake = player_wake.load()) {
        SetEvent(wake);
    }
}

// The rest is the player thread's own. What the output does: Closed, none
// is open (none found, or it went away); FadingOut, the listener's pause
// slides channel 0 to silence, and the poll that finds it silent holds the
// output.
enum class Output { Closed, Running, FadingOut, Held };
Output output_state = Output::Closed;
HWND output_window = nullptr;
ULONGLONG next_open_try = 0;  // while Closed
std::int32_t volume_applied = -1;

// The transport's: the stream of a track stopped while it sounded, sliding
// to silence, whether the next track waits for its end, the track that
// Previous or a pick chose for then, and the tracks that Skips made during
// the fade pass over before it.
AudioHandle fading_out = 0;
bool next_after_fade = false;
std::optional<std::uint32_t> track_after_fade;
bool fade_steps_back = false;  // that track was reached by Previous
std::uint32_t skipped_in_fade = 0;
// The tracks started, for Previous, and those of them that could not start
// (a bad file, one gone since): the steps through the history pass over
// them, as the order's walk passes over what cannot play. One that plays
// again is taken out.
TrackHistory history;
std::unordered_set<std::uint32_t> cannot_play;
// The track about to start follows a fade out.
bool fade_in_next = false;

bool silent_now() { return intro_hold.load() || player.user_paused.load(); }

// Opens the default output, held if the music is. The stream of a track that
// sounded when an earlier output went away goes on, fading in where it may
// be heard.
bool open_output() {
    if (!BASS_Init(-1, 44100, 0, output_window, nullptr)) {
        return false;
    }
    log_note("Audio output: " + audio_output_description());
    output_state = silent_now() ? Output::Held : Output::Running;
    if (output_state == Output::Held) {
        BASS_Pause();
    }
    std::lock_guard transport(player.transport_lock);
    const AudioHandle waiting = player.stream_slots[0];
    if (BASS_ChannelIsActive(waiting) == BASS_ACTIVE_PAUSED_DEVICE) {
        if (output_state == Output::Running) {
            BASS_ChannelSetAttribute(waiting, BASS_ATTRIB_VOL, 0);
        }
        BASS_ChannelPlay(waiting, FALSE);
        if (output_state == Output::Running) {
            BASS_ChannelSlideAttribute(waiting, BASS_ATTRIB_VOL, 1, FADE_MS);
        }
    }
    return true;
}

// Opening the output can take seconds: it happens here, on the player's own
// thread, never on a thread of the game. Without one the player says so once
// and tries again every OUTPUT_RETRY_MS.
void open_first_output() {
    if ((BASS_GetVersion() >> 16) != BASS_VERSION_EXPECTED) {
        show_problem("An incorrect version of BASS.DLL was loaded!");
    }
    if (!open_output()) {
        log_note("No audio output: " + audio_error_reason());
        show_problem("Can't initialize device!\nThe music starts as soon as a sound device is there.");
        next_open_try = GetTickCount64() + OUTPUT_RETRY_MS;
    }
    SetEvent(output_tried.load());
}

// Notices an output that went away, and opens one again when the next try
// is due. A track that sounded waits for it; nothing else starts meanwhile.
void keep_output() {
    if (output_state != Output::Closed) {
        if (audio_output_lost()) {
            log_note("Audio output lost; trying again every " +
                     std::to_string(OUTPUT_RETRY_MS / 1000) + " s");
            output_state = Output::Closed;
            next_open_try = GetTickCount64() + OUTPUT_RETRY_MS;
        }
        return;
    }
    if (GetTickCount64() >= next_open_try && !open_output()) {
        next_open_try = GetTickCount64() + OUTPUT_RETRY_MS;
    }
}

void apply_volume() {
    const std::int32_t volume = player.volume.load();
    if (volume != volume_applied) {
        BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, static_cast<std::uint32_t>(volume * 100));
        volume_applied = volume;
    }
}

std::vector<Request> take_requests() {
    std::lock_guard guard(request_lock);
    return std::exchange(requests, {});
}

void ask(Request request) {
    {
        std::lock_guard guard(request_lock);
        if (requests.size() < MAX_PENDING_REQUESTS) {
            requests.push_back(request);
        }
    }
    wake_player();
}

// Brings the output to what the holds ask for. The intro hold stops the
// sound at once, as the movie starts; the listener's pause fades it out, and
// only a poll (`fades_done`) holds the output once nothing slides any more.
void settle_output(bool fades_done) {
    const AudioHandle stream = player.stream_slots[0];
    if (intro_hold.load() || (player.user_paused.load() && output_state == Output::Held)) {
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

// Whether a stream is heard now.
bool audible(AudioHandle stream) {
    float level = 0;
    return output_state != Output::Held &&
           BASS_ChannelIsActive(stream) == BASS_ACTIVE_PLAYING &&
           BASS_ChannelGetAttribute(stream, BASS_ATTRIB_VOL, &level) && level > 0;
}

// Whether a track of the history may start now.
MayStart history_may_start() {
    const FlowState flow = player.flow_state.load();
    return [flow](std::uint32_t track) {
        return may_start_in(track, flow) && !cannot_play.contains(track);
    };
}

// Plays `track`, reached by stepping back; one that cannot play is passed
// over for the one before it. With none before, the next poll steps forward
// again, to the track after it.
void play_stepping_back(std::uint32_t track) {
    play_track(track, 0);
    const MayStart may_start = history_may_start();
    while (cannot_play.contains(track)) {
        const auto earlier = step_back(history, may_start);
        if (!earlier) {
            return;
        }
        track = *earlier;
        note_current_track(track);
        play_track(track, 0);
    }
}

// The next track: forward through the history after steps back, then the
// order's next, which the history remembers unless it is only passed over
// (a Skip made during a fade).
std::optional<std::uint32_t> take_next_track(bool to_play) {
    const FlowState flow = player.flow_state.load();
    if (const auto track = step_forward(history, history_may_start())) {
        note_current_track(*track);
        return track;
    }
    const auto track = next_allowed_position(flow);
    if (track && to_play) {
        remember_track(history, *track);
    }
    return track;
}

// Frees the stream of a stopped track once its fade is over (or the output
// no longer plays it), and starts the track that waited, past the ones
// skipped meanwhile.
void finish_fade_out() {
    if (fading_out == 0 || (BASS_ChannelIsActive(fading_out) == BASS_ACTIVE_PLAYING &&
                            BASS_ChannelIsSliding(fading_out, BASS_ATTRIB_VOL))) {
        return;
    }
    BASS_StreamFree(fading_out);
    fading_out = 0;
    const std::uint32_t skipped = std::exchange(skipped_in_fade, 0);
    std::optional<std::uint32_t> chosen = std::exchange(track_after_fade, std::nullopt);
    const bool back = std::exchange(fade_steps_back, false) && skipped == 0;
    if (std::exchange(next_after_fade, false)) {
        // From the track chosen for after the fade, or else the current one;
        // a chosen track is followed by the last one the Skips reach.
        for (std::uint32_t i = 0; i < skipped; ++i) {
            const auto next = take_next_track(chosen && i + 1 == skipped);
            if (chosen && next) {
                chosen = next;
            }
        }
        fade_in_next = true;
        if (chosen && back) {
            play_stepping_back(*chosen);
        } else if (chosen) {
            play_track(*chosen, 0);
        } else {
            play_next_track();
        }
        fade_in_next = false;
    }
}

// A Skip during the fade that an earlier stop began moves one track further.
void skip_one_track() {
    if (fading_out != 0) {
        ++skipped_in_fade;
        return;
    }
    stop_track(0);
    play_next_track();
}

// Stops the current track and plays `track`, once the current one has faded;
// `stepping_back` for a track Previous reached.
void play_instead(std::uint32_t track, bool stepping_back = false) {
    if (fading_out == 0) {
        stop_track(0);
    }
    if (fading_out != 0) {
        track_after_fade = track;
        fade_steps_back = stepping_back;
        skipped_in_fade = 0;
        next_after_fade = true;
        return;
    }
    if (stepping_back) {
        play_stepping_back(track);
    } else {
        play_track(track, 0);
    }
}

// Previous: the track started before the current one that may start now;
// with none, the current track goes on. A Skip whose fade is still sliding
// is taken back instead: the track it stopped plays again.
void step_back_one_track() {
    const MayStart may_start = history_may_start();
    if (next_after_fade && !track_after_fade) {
        if (skipped_in_fade > 0) {
            --skipped_in_fade;
            return;
        }
        if (!history.started.empty() && may_start(history.started[history.at])) {
            const std::uint32_t stopped = history.started[history.at];
            note_current_track(stopped);
            play_instead(stopped);
            return;
        }
    }
    if (const auto track = step_back(history, may_start)) {
        note_current_track(*track);
        play_instead(*track, true);
    }
}

void pick_one_track(std::uint32_t track) {
    if (track >= playlist.tracks.size()) {
        return;
    }
    pick_in_order(track, player.flow_state.load());
    remember_track(history, track);
    play_instead(track);
}

DWORD WINAPI player_thread_main(LPVOID) {
    open_first_output();
    for (;;) {
        poll_player();
        const bool at_once = settings_store_now.exchange(false);
        keep_setting(volume_keeper, player.volume.load(), GetTickCount64(), at_once);
        keep_setting(shuffle_keeper, player.shuffle.load(), GetTickCount64(), at_once);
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
    // What the file gave, or the defaults.
    volume_keeper.stored = player.volume.load();
    shuffle_keeper.stored = player.shuffle.load();
    {
        std::lock_guard transport(player.transport_lock);
        set_shuffled(player.shuffle.load());
        shuffle_order();
    }
    {
        std::lock_guard hold(hold_lock);
        if (hold_music_at_start.load()) {
            player.paused.store(true);
            intro_hold.store(true);  // the output opens held
        }
    }
    player.flow_state.store(read_flow_state());
    output_window = window;
    output_tried.store(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    player_wake.store(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    player_thread = CreateThread(nullptr, 0, player_thread_main, nullptr, 0, nullptr);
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
    keep_output();
    apply_volume();
    if (output_state == Output::Closed) {
        take_requests();  // nothing to play into: what was asked is let go
        return;
    }
    // The holds first: the sound stops as a movie starts, whatever the
    // transport is busy with.
    settle_output(fading_out == 0);
    const std::vector<Request> asked = take_requests();
    std::lock_guard transport(player.transport_lock);
    set_shuffled(player.shuffle.load());
    for (const Request request : asked) {
        switch (request.kind) {
        case RequestKind::Skip: skip_one_track(); break;
        case RequestKind::Previous: step_back_one_track(); break;
        case RequestKind::Pick: pick_one_track(request.track); break;
        }
    }
    if (BASS_ChannelIsActive(player.stream_slots[0]) == BASS_ACTIVE_STOPPED) {
        player.playing.store(false);
    }
    finish_fade_out();
    // A track that ended is followed within one poll.
    if (!player.paused.load() && !player.user_paused.load() && !player.playing.load()) {
        play_next_track();
    }
    // The fade out begins at once; the next track follows it.
    if (player.stream_slots[0] != 0 && current_track_must_stop(flow)) {
        stop_track(0);
        play_next_track();
    }
    settle_output(fading_out == 0);
}

void play_next_track() {
    if (fading_out != 0) {
        next_after_fade = true;
        return;
    }
    if (const auto track = take_next_track(true)) {
        play_track(*track, 0);
    }
}

void play_track(std::uint32_t track, std::size_t channel) {
    const std::string& path = playlist.tracks[track].path;
    std::string name = track_display_name(path);
    {
        std::lock_guard text(player.text_lock);
        player.now_playing.swap(name);
        player.track_playing.store(track);
    }
    start_stream(path, channel);
    if (BASS_ChannelIsActive(player.stream_slots[channel]) == BASS_ACTIVE_STOPPED) {
        cannot_play.insert(track);
    } else {
        cannot_play.erase(track);
    }
}

void start_stream(const std::string& path, std::size_t channel) {
    AudioHandle& slot = player.stream_slots[channel];
    if (slot != 0) {
        BASS_StreamFree(slot);
    }
    slot = BASS_StreamCreateFile(FALSE, track_file_path(path).c_str(), 0, 0,
                                 BASS_STREAM_PRESCAN | BASS_SAMPLE_FLOAT | BASS_UNICODE);
    if (slot == 0) {
        note_track_failure("Can't open ", path);
        return;  // passed over at the next poll
    }
    // Silent into an output that is held or fading out: going on fades it in.
    const bool fade_in = fade_in_next && output_state == Output::Running;
    if (fade_in || output_state != Output::Running) {
        BASS_ChannelSetAttribute(slot, BASS_ATTRIB_VOL, 0);
    }
    if (!BASS_ChannelPlay(slot, FALSE)) {
        note_track_failure("Can't play ", path);
        return;
    }
    if (fade_in) {
        BASS_ChannelSlideAttribute(slot, BASS_ATTRIB_VOL, 1, FADE_MS);
    }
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
    if (audible(slot)) {
        BASS_StreamFree(fading_out);
        fading_out = slot;
        BASS_ChannelSlideAttribute(slot, BASS_ATTRIB_VOL, 0, FADE_MS);
    } else {
        BASS_StreamFree(slot);
    }
    slot = 0;
    std::lock_guard text(player.text_lock);
    player.now_playing = "N/A";
    player.track_playing.store(NO_TRACK);
}

void skip_track() {
    player.skips_asked.fetch_add(1);
    ask({RequestKind::Skip});
}

void previous_track() {
    player.previous_asked.fetch_add(1);
    ask({RequestKind::Previous});
}

void pick_track(std::uint32_t track) { ask({RequestKind::Pick, track}); }

void set_shuffle(bool shuffle) {
    player.shuffle.store(shuffle);
    wake_player();
}

void toggle_pause() {
    bool paused = player.user_paused.load();
    while (!player.user_paused.compare_exchange_weak(paused, !paused)) {
    }
    wake_player();
}

void pause_music() {
    {
        std::lock_guard hold(hold_lock);
        hold_music_at_start.store(true);
        player.paused.store(true);
        intro_hold.store(true);
    }
    wake_player();
}

void resume_music() {
    {
        std::lock_guard hold(hold_lock);
        hold_music_at_start.store(false);
        player.paused.store(false);
        intro_hold.store(false);
    }
    wake_player();
}

void set_volume(std::int32_t v) {
    player.volume.store(v);
    wake_player();
}

void store_settings_soon() {
    settings_store_now.store(true);
    wake_player();
}

void store_settings_at_exit() {
    if (player_thread == nullptr) {
        return;
    }
    std::vector<CoreSetting> changed;
    for (const auto& [keeper, value] : {std::pair{&volume_keeper, player.volume.load()},
                                        std::pair{&shuffle_keeper, std::int32_t{player.shuffle.load()}}}) {
        if (value != keeper->stored) {
            changed.push_back({keeper->key, std::to_string(value)});
        }
    }
    if (!changed.empty()) {
        store_core_settings_at_exit(changed);
    }
}

std::string copy_now_playing() {
    std::lock_guard text(player.text_lock);
    return player.now_playing;
}

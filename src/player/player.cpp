#include "player/player.h"

#include <mutex>
#include <unordered_set>

#include "config/playlist.h"
#include "player/banner.h"
#include "player/now_playing_text.h"
#include "player/volume_keeper.h"
#include "startup/host_game.h"
#include "startup/log.h"

PlayerState player;

namespace {

const PackageList no_packages;
constexpr DWORD POLL_PERIOD_MS = 128;
constexpr const char* CAPTION = "ZYN BASS";

void show_problem(HWND window, const char* text) { MessageBoxA(window, text, CAPTION, MB_OK); }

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

// Guards the output's pause against the flag that asks for it: the hold can
// be asked for or released while the output is still opening. The game's
// thread takes it, so it is held for a flag and a pause call, never across
// the open, which may wait on the game's window.
std::mutex output_pause_lock;

// Set once the player thread has tried to open the output (made by
// start_player; null before).
std::atomic<HANDLE> output_tried{nullptr};

// Opening the output can take seconds: it happens here, on the player's own
// thread, never on the game's render thread.
void open_audio_output(HWND window) {
    if ((BASS_GetVersion() >> 16) != BASS_VERSION_EXPECTED) {
        show_problem(window, "An incorrect version of BASS.DLL was loaded!");
    }
    if (BASS_Init(-1, 44100, 0, window, nullptr)) {
        log_note("Audio output: " + audio_output_description());
    } else {
        log_note("No audio output: " + audio_error_reason());
        show_problem(window, "Can't initialize device!\nNo audio will play for this session!");
    }
    {
        // A pause asked for since the open acted on the output itself.
        std::lock_guard pause(output_pause_lock);
        if (player.paused.load()) {
            BASS_Pause();
        }
    }
    SetEvent(output_tried.load());
}

bool audio_output_tried() {
    const HANDLE tried = output_tried.load();
    return tried != nullptr && WaitForSingleObject(tried, 0) == WAIT_OBJECT_0;
}

DWORD WINAPI player_thread_main(LPVOID window) {
    open_audio_output(static_cast<HWND>(window));
    for (;;) {
        poll_player();
        keep_volume(volume_keeper, player.volume.load(), GetTickCount64());
        Sleep(POLL_PERIOD_MS);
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
    if (hold_music_at_start.load()) {
        player.paused.store(true);  // the output opens paused
    }
    player.flow_state.store(read_flow_state());
    output_tried.store(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    player_thread = CreateThread(nullptr, 0, player_thread_main, window, 0, nullptr);
    if (player_thread == nullptr) {
        SetEvent(output_tried.load());
        show_problem(window, "Can't start the music player!\nNo audio will play for this session!");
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
    // A track that ended is followed within one poll.
    if (!player.paused.load() && !player.playing.load()) {
        play_next_track();
    }
    if (current_track_must_stop(flow)) {
        stop_track(0);
        play_next_track();
    }
}

void play_next_track() {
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
    slot = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_PRESCAN | BASS_SAMPLE_FLOAT);
    if (slot == 0) {
        note_track_failure("Can't open ", path);
        return;  // passed over at the next poll
    }
    if (!BASS_ChannelPlay(slot, FALSE)) {
        note_track_failure("Can't play ", path);
        return;
    }
    player.playing.store(true);
    player.tracks_started.fetch_add(1);
    show_banner(path);
}

void stop_track(std::size_t channel) {
    player.paused.store(false);
    AudioHandle& slot = player.stream_slots[channel];
    BASS_StreamFree(slot);
    slot = 0;
    std::lock_guard text(player.text_lock);
    player.now_playing = "N/A";
}

void skip_track() {
    // Before the output is open a track would have nowhere to play; the game's
    // thread does not wait for the open: the Skip is let go.
    if (!audio_output_tried()) {
        return;
    }
    std::lock_guard transport(player.transport_lock);
    stop_track(0);
    play_next_track();
}

void pause_music() {
    std::lock_guard pause(output_pause_lock);
    player.paused.store(true);
    BASS_Pause();
}

void resume_music() {
    std::lock_guard pause(output_pause_lock);
    player.paused.store(false);
    BASS_Start();
}

void set_volume(std::int32_t v) {
    BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, static_cast<std::uint32_t>(v * 100));
}

std::string copy_now_playing() {
    std::lock_guard text(player.text_lock);
    return player.now_playing;
}

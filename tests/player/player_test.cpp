#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/configuration.h"
#include "config/playlist.h"
#include "config/setting_store.h"
#include "message_box_watcher.h"
#include "overlay/game_window.h"
#include "overlay/input_hook.h"
#include "player/audio_library.h"
#include "player/audio_test_support.h"
#include "player/player.h"
#include "player/setting_keeper.h"
#include "startup/host_game.h"
#include "support/test_support.h"

namespace {

constexpr DWORD POLL_MS = 128;
// One poll, plus what the emulator may add to it.
constexpr DWORD POLL_SLACK_MS = POLL_MS + 300;

// The player in universal mode over tone files of a scratch music folder. The
// player thread never ends: at the end of a test it is frozen and its stream
// freed, so the process can tear down its data and the folder.
struct PlayerTest : ::testing::Test {
    test::TempFolder music;

    void SetUp() override {
        game_id = UNIVERSAL_MODE;
        playlist.name = "Music";
        playlist.folder = music.path.string();
        playlist.tracks.clear();
    }
    void TearDown() override {
        std::lock_guard transport(player.transport_lock);
        if (player_thread != nullptr) {
            SuspendThread(player_thread);
        }
        BASS_StreamFree(player.stream_slots[0]);
        player.stream_slots[0] = 0;
    }
    // Adds a track and gives its display name.
    std::string add_tone(const std::string& name, double seconds, const std::string& tag = "ALL") {
        const auto file = music.path / (name + ".wav");
        test::write_tone_wav(file, seconds);
        add_file(name + ".wav", tag);
        return name;
    }
    void add_file(const std::string& file_name, const std::string& tag = "ALL") {
        playlist.tracks.push_back({playlist.folder + "\\" + file_name, tag});
    }
    void start() {
        start_player(nullptr);
        ASSERT_NE(player_thread, nullptr);
        wait_for_audio_output();
    }
    AudioHandle current_stream() {
        std::lock_guard transport(player.transport_lock);
        return player.stream_slots[0];
    }
    bool player_thread_alive() { return WaitForSingleObject(player_thread, 0) == WAIT_TIMEOUT; }
    // Waits for the state of the current stream: its activity and volume.
    bool wait_for(std::uint32_t active, float volume, DWORD timeout_ms) {
        return test::wait_until([&] { return state_is(active, volume); }, timeout_ms);
    }
    // The player thread acts on a wake: at once, but not within the call.
    bool wait_for_activity(std::uint32_t active) {
        return wait_for_activity_within(active, POLL_SLACK_MS);
    }
    bool wait_for_activity_within(std::uint32_t active, DWORD timeout_ms) {
        return test::wait_until([&] { return BASS_ChannelIsActive(current_stream()) == active; },
                                timeout_ms);
    }
    bool state_is(std::uint32_t active, float volume) {
        const AudioHandle stream = current_stream();
        float level = -1;
        BASS_ChannelGetAttribute(stream, BASS_ATTRIB_VOL, &level);
        return BASS_ChannelIsActive(stream) == active && level == volume;
    }
};

// A fade and the poll that follows it.
constexpr DWORD FADE_SLACK_MS = FADE_MS + 2 * POLL_SLACK_MS;

// With the package hook in place (game 1) the music waits for it; without
// it nothing would ever resume the music, so it plays from the start.
TEST_F(PlayerTest, StartsHeldOnlyWhereThePackageHookWillReleaseIt) {
    hold_music_at_start = true;
    add_tone("One", 0.3);
    add_tone("Two", 0.3);
    start();
    EXPECT_TRUE(intro_movies.load()->empty());
    EXPECT_TRUE(player.paused.load());
    Sleep(3 * POLL_MS);
    EXPECT_EQ(copy_now_playing(), "N/A");
    EXPECT_EQ(audio_stream_count(), 0u);

    resume_music();
    EXPECT_TRUE(test::wait_until([] { return copy_now_playing() != "N/A"; }, POLL_SLACK_MS));
    EXPECT_EQ(BASS_ChannelIsActive(current_stream()), BASS_ACTIVE_PLAYING);
}

TEST_F(PlayerTest, WithoutThePackageHookPlaysFromTheStartAndStartsOnlyOnce) {
    add_tone("One", 2);
    add_tone("Two", 2);
    start();
    EXPECT_FALSE(player.paused.load());
    EXPECT_TRUE(test::wait_until([] { return copy_now_playing() != "N/A"; }, POLL_SLACK_MS));
    EXPECT_EQ(BASS_ChannelIsActive(current_stream()), BASS_ACTIVE_PLAYING);

    // The overlay's first frame after the music started on the game's window.
    const HANDLE thread = player_thread;
    const AudioHandle stream = current_stream();
    start_player(nullptr);
    EXPECT_EQ(player_thread, thread);
    EXPECT_EQ(current_stream(), stream);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
}

TEST_F(PlayerTest, ASkipWhileHeldStartsTheNextTrackIntoTheHeldOutput) {
    hold_music_at_start = true;
    add_tone("One", 2);
    add_tone("Two", 2);
    start();
    skip_track();
    ASSERT_TRUE(test::wait_until([] { return copy_now_playing() != "N/A"; }, POLL_SLACK_MS));
    EXPECT_FALSE(player.paused.load());
    EXPECT_EQ(BASS_ChannelIsActive(current_stream()), BASS_ACTIVE_PAUSED);
    resume_music();
    EXPECT_TRUE(wait_for_activity(BASS_ACTIVE_PLAYING));
    pause_music();
    EXPECT_TRUE(wait_for_activity(BASS_ACTIVE_PAUSED));
}

// The listener's pause fades the track out and then holds the output; Resume
// lets the same track go on, fading in.
TEST_F(PlayerTest, TheListenersPauseFadesOutAndHoldsAndResumeFadesIn) {
    add_tone("One", 30);
    add_tone("Two", 30);
    start();
    ASSERT_TRUE(wait_for(BASS_ACTIVE_PLAYING, 1, POLL_SLACK_MS));
    const AudioHandle stream = current_stream();
    const std::string playing = copy_now_playing();
    toggle_pause();
    // Heard while it slides down, held once it is silent.
    EXPECT_TRUE(test::wait_until(
        [&] { return BASS_ChannelIsSliding(stream, BASS_ATTRIB_VOL) != FALSE; }, POLL_SLACK_MS));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(wait_for(BASS_ACTIVE_PAUSED, 0, FADE_SLACK_MS));
    Sleep(3 * POLL_MS);
    EXPECT_EQ(copy_now_playing(), playing);  // no track ends or starts while held

    toggle_pause();
    EXPECT_TRUE(test::wait_until(
        [&] { return BASS_ChannelIsSliding(stream, BASS_ATTRIB_VOL) != FALSE; }, POLL_SLACK_MS));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(wait_for(BASS_ACTIVE_PLAYING, 1, FADE_SLACK_MS));
    EXPECT_EQ(current_stream(), stream);
}

// Neither the package hook's release of the intro hold nor the listener's
// resume undoes the other's hold; each holds the output alone.
TEST_F(PlayerTest, TheIntroHoldAndTheListenersPauseDoNotReleaseEachOther) {
    hold_music_at_start = true;
    add_tone("One", 30);
    add_tone("Two", 30);
    start();
    skip_track();  // a track waits in the held output
    toggle_pause();
    resume_music();
    Sleep(3 * POLL_MS);
    EXPECT_EQ(BASS_ChannelIsActive(current_stream()), BASS_ACTIVE_PAUSED);
    toggle_pause();
    EXPECT_TRUE(wait_for(BASS_ACTIVE_PLAYING, 1, FADE_SLACK_MS));

    toggle_pause();
    EXPECT_TRUE(wait_for(BASS_ACTIVE_PAUSED, 0, FADE_SLACK_MS));
    pause_music();
    toggle_pause();
    Sleep(3 * POLL_MS);
    EXPECT_EQ(BASS_ChannelIsActive(current_stream()), BASS_ACTIVE_PAUSED);
    resume_music();
    EXPECT_TRUE(wait_for_activity(BASS_ACTIVE_PLAYING));
    EXPECT_TRUE(wait_for(BASS_ACTIVE_PLAYING, 1, FADE_SLACK_MS));
}

// Skip stops the track ("N/A") and fades it out; each further Skip in the
// fade moves one track more; the next track follows the fade, fading in.
TEST_F(PlayerTest, ASkipFadesTheTrackOutAndTheNextOneFollowsFadingIn) {
    for (const char* name : {"One", "Two", "Three", "Four", "Five"}) {
        add_tone(name, 30);
    }
    start();
    ASSERT_TRUE(wait_for(BASS_ACTIVE_PLAYING, 1, POLL_SLACK_MS));
    const AudioHandle stream = current_stream();
    const std::uint32_t at = position;
    skip_track();
    skip_track();
    skip_track();
    ASSERT_TRUE(test::wait_until([] { return copy_now_playing() == "N/A"; }, POLL_SLACK_MS));
    EXPECT_EQ(current_stream(), 0u);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(BASS_ChannelIsSliding(stream, BASS_ATTRIB_VOL));

    ASSERT_TRUE(test::wait_until([&] { return current_stream() != 0; }, FADE_SLACK_MS));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);  // freed
    EXPECT_EQ(audio_stream_count(), 1u);
    EXPECT_EQ(position, at + 3);
    float level = 1;
    BASS_ChannelGetAttribute(current_stream(), BASS_ATTRIB_VOL, &level);
    EXPECT_LT(level, 1.0f);
    EXPECT_TRUE(wait_for(BASS_ACTIVE_PLAYING, 1, FADE_SLACK_MS));
}

// While paused a Skip moves to the next track, which waits silent in the
// held output; nothing else starts one.
TEST_F(PlayerTest, ASkipWhilePausedMovesOnAndStaysPaused) {
    add_tone("One", 30);
    add_tone("Two", 30);
    add_tone("Three", 30);
    start();
    ASSERT_TRUE(wait_for(BASS_ACTIVE_PLAYING, 1, POLL_SLACK_MS));
    toggle_pause();
    ASSERT_TRUE(wait_for(BASS_ACTIVE_PAUSED, 0, FADE_SLACK_MS));
    const std::string before = copy_now_playing();
    skip_track();
    ASSERT_TRUE(test::wait_until(
        [&] { return copy_now_playing() != before && copy_now_playing() != "N/A"; },
        POLL_SLACK_MS));
    EXPECT_TRUE(state_is(BASS_ACTIVE_PAUSED, 0));
    EXPECT_EQ(audio_stream_count(), 1u);
    EXPECT_TRUE(player.user_paused.load());
    toggle_pause();
    EXPECT_TRUE(wait_for(BASS_ACTIVE_PLAYING, 1, FADE_SLACK_MS));
}

// Watches the stream slot: from the poll at which a stream is seen inactive
// to the next stream, at most one poll passes.
TEST_F(PlayerTest, ATrackThatEndsIsFollowedWithinOnePoll) {
    add_tone("One", 0.25);
    add_tone("Two", 0.25);
    add_tone("Three", 0.25);
    start();
    resume_music();
    AudioHandle watched = 0;
    DWORD ended_at = 0;
    int followed = 0;
    DWORD total_wait = 0;
    const DWORD start_time = GetTickCount();
    while (GetTickCount() - start_time < 4000) {
        AudioHandle stream;
        bool active;
        {
            std::lock_guard transport(player.transport_lock);
            stream = player.stream_slots[0];
            active = BASS_ChannelIsActive(stream) != BASS_ACTIVE_STOPPED;
        }
        if (stream != watched) {
            if (ended_at != 0) {
                EXPECT_LE(GetTickCount() - ended_at, POLL_SLACK_MS);
                total_wait += GetTickCount() - ended_at;
                ++followed;
            }
            watched = stream;
            ended_at = 0;
        } else if (!active && ended_at == 0) {
            ended_at = GetTickCount();
        }
        Sleep(5);
    }
    // A poll comes on average half a period after the end.
    ASSERT_GE(followed, 8);
    EXPECT_LT(total_wait / followed, POLL_MS) << followed << " tracks";
}

TEST_F(PlayerTest, BadFilesArePassedOverWithoutLeakingStreams) {
    const std::string good = add_tone("Good", 0.5);
    test::write_file(music.path / "Empty.wav", "");
    add_file("Empty.wav");
    std::string noise(30000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<char>((i * 7919 + i / 13) & 0xFF);
    }
    test::write_file(music.path / "Noise.mp3", noise);
    add_file("Noise.mp3");
    const std::string ogg = test::read_file(test::audio_folder() / "ogg_44100_stereo.ogg");
    test::write_file(music.path / "Cut.ogg", ogg.substr(0, 100));
    add_file("Cut.ogg");
    add_file("Vanished.mp3");
    const std::set<std::string> bad = {"Empty", "Noise", "Cut", "Vanished"};

    start();
    resume_music();
    std::set<std::string> seen;
    std::string shown = "N/A";
    DWORD shown_since = GetTickCount();
    DWORD longest_bad_ms = 0;
    auto all_seen = [&] {
        const std::string now = copy_now_playing();
        EXPECT_LE(audio_stream_count(), 1u);
        if (now != shown) {
            if (bad.count(shown) != 0) {
                longest_bad_ms = std::max<DWORD>(longest_bad_ms, GetTickCount() - shown_since);
            }
            shown = now;
            shown_since = GetTickCount();
            seen.insert(now);
        }
        return seen.count(good) != 0 && std::all_of(bad.begin(), bad.end(), [&](auto& name) {
                   return seen.count(name) != 0;
               });
    };
    EXPECT_TRUE(test::wait_until(all_seen, 60000));
    // How long a bad file stays named: one poll on a quiet machine.
    RecordProperty("longest_bad_file_shown_ms", static_cast<int>(longest_bad_ms));
    EXPECT_TRUE(seen.count(good) != 0);
    for (const auto& name : bad) {
        EXPECT_TRUE(seen.count(name) != 0) << name;
    }
    EXPECT_TRUE(player_thread_alive());
}

TEST_F(PlayerTest, APlaylistOfBadFilesCyclesWithoutEverBlockingTheGame) {
    for (const char* name : {"A.mp3", "B.ogg", "C.wav", "D.aif", "E.mp2"}) {
        test::write_file(music.path / name, "not audio at all");
        add_file(name);
    }
    start();
    resume_music();
    int changes = 0;
    DWORD longest_call = 0;
    std::string shown = "N/A";
    const DWORD start_time = GetTickCount();
    while (GetTickCount() - start_time < 3000) {
        // What the overlay and the package hook do: never wait for a poll.
        const DWORD before = GetTickCount();
        const std::string now = copy_now_playing();
        resume_music();
        longest_call = std::max<DWORD>(longest_call, GetTickCount() - before);
        changes += now != shown;
        shown = now;
        Sleep(5);
    }
    EXPECT_GE(changes, 10);  // about eight a second
    EXPECT_LT(longest_call, 100u);
    EXPECT_EQ(audio_stream_count(), 0u);
}

TEST_F(PlayerTest, SkipHammeredWhileTracksEndNeitherCrashesNorDeadlocksNorLeaks) {
    std::set<std::string> names = {"N/A"};
    for (int i = 0; i < 8; ++i) {
        names.insert(add_tone("Artist " + std::to_string(i) + " - Title " + std::to_string(i),
                              0.2 + 0.05 * i));
    }
    start();
    resume_music();
    std::atomic<bool> stop{false};
    std::atomic<int> skips{0};
    std::thread skipper([&] {
        unsigned seed = 7;
        while (!stop.load()) {
            skip_track();
            ++skips;
            seed = seed * 1103515245 + 12345;
            Sleep((seed >> 16) % 40);
        }
    });
    std::thread package_hook([&] {
        while (!stop.load()) {
            pause_music();
            Sleep(3);
            resume_music();
            Sleep(30);
        }
    });
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            torn += names.count(copy_now_playing()) == 0;
        }
    });
    const DWORD start_time = GetTickCount();
    std::size_t most_streams = 0;
    while (GetTickCount() - start_time < 6000) {
        most_streams = std::max(most_streams, audio_stream_count());
        Sleep(2);
    }
    stop.store(true);
    skipper.join();
    package_hook.join();
    reader.join();
    resume_music();

    EXPECT_GT(skips.load(), 50);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_LE(most_streams, 1u);
    // Still polling: the next track comes when this one ends.
    const AudioHandle last = current_stream();
    EXPECT_TRUE(test::wait_until([&] { return current_stream() != last; }, 3000));
    EXPECT_LE(audio_stream_count(), 1u);
}

// The name of the next track to sound: past the fade's "N/A", other than
// `before`.
std::string next_name(const std::string& before, DWORD timeout_ms = FADE_SLACK_MS) {
    std::string now;
    test::wait_until([&] {
        now = copy_now_playing();
        return now != before && now != "N/A";
    }, timeout_ms);
    return now;
}

// Previous at the first track changes nothing; twice back after two Skips,
// then Skips come forward through the same tracks before the order gives a
// new one.
TEST_F(PlayerTest, PreviousGoesBackThroughTheTracksStartedAndSkipForwardAgain) {
    for (const char* name : {"One", "Two", "Three", "Four", "Five"}) {
        add_tone(name, 30);
    }
    start();
    ASSERT_TRUE(wait_for(BASS_ACTIVE_PLAYING, 1, POLL_SLACK_MS));
    const std::string first = copy_now_playing();
    const AudioHandle stream = current_stream();
    previous_track();
    Sleep(3 * POLL_MS);
    EXPECT_EQ(current_stream(), stream);
    EXPECT_EQ(copy_now_playing(), first);

    std::vector<std::string> heard{first};
    const auto step = [&](void (*act)()) {
        act();
        heard.push_back(next_name(heard.back()));
    };
    step(skip_track);
    step(skip_track);
    step(previous_track);
    step(previous_track);
    step(skip_track);
    step(skip_track);
    step(skip_track);
    ASSERT_EQ(heard.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(heard.begin() + 3, heard.begin() + 7),
              (std::vector<std::string>{heard[1], heard[0], heard[1], heard[2]}));
    EXPECT_EQ(std::set<std::string>({heard[0], heard[1], heard[2], heard[7]}).size(), 4u);
    EXPECT_EQ(playlist.tracks[player.track_playing.load()].path,
              playlist.folder + "\\" + heard[7] + ".wav");
}

// Previous while a Skip still fades takes the Skip back: the stopped track
// plays again; after two Skips, one.
TEST_F(PlayerTest, PreviousDuringASkipsFadeTakesTheSkipBack) {
    for (const char* name : {"One", "Two", "Three", "Four", "Five"}) {
        add_tone(name, 30);
    }
    start();
    ASSERT_TRUE(wait_for(BASS_ACTIVE_PLAYING, 1, POLL_SLACK_MS));
    const auto next_started = [this](const std::vector<void (*)()>& acts) {
        // A track stopped while it still fades in is stopped at once, with no
        // fade to take a Skip back from.
        EXPECT_TRUE(test::wait_until(
            [&] { return !BASS_ChannelIsSliding(current_stream(), BASS_ATTRIB_VOL); },
            FADE_SLACK_MS));
        const std::uint32_t started = player.tracks_started.load();
        for (const auto act : acts) {
            act();
        }
        EXPECT_TRUE(test::wait_until([&] { return player.tracks_started.load() > started; },
                                     FADE_SLACK_MS));
        return copy_now_playing();
    };
    const std::string first = copy_now_playing();
    EXPECT_EQ(next_started({skip_track, previous_track}), first);
    const std::string second = next_started({skip_track, skip_track, previous_track});
    EXPECT_NE(second, first);
    EXPECT_EQ(next_started({previous_track}), first);
    EXPECT_EQ(next_started({skip_track}), second);
}

// Previous passes over what cannot play, as the order's walk does: a file
// that failed when its turn came, and one gone since it played. It reaches
// the track before them, not the one it was pressed on again.
TEST_F(PlayerTest, PreviousPassesOverTracksThatCannotPlay) {
    add_tone("One", 30);
    add_file("Two.wav");  // missing from the start
    add_tone("Three", 30);
    add_tone("Four", 30);
    player.shuffle.store(false);
    start();
    ASSERT_TRUE(wait_for(BASS_ACTIVE_PLAYING, 1, POLL_SLACK_MS));
    ASSERT_EQ(copy_now_playing(), "One");
    const auto reaches = [](const std::string& name) {
        return test::wait_until([&] { return copy_now_playing() == name; }, 2 * FADE_SLACK_MS);
    };
    skip_track();
    ASSERT_TRUE(reaches("Three"));
    skip_track();
    ASSERT_TRUE(reaches("Four"));
    ASSERT_TRUE(wait_for(BASS_ACTIVE_PLAYING, 1, FADE_SLACK_MS));
    std::filesystem::remove(music.path / "Three.wav");
    const std::uint32_t started = player.tracks_started.load();
    previous_track();
    EXPECT_TRUE(reaches("One"));
    EXPECT_EQ(player.tracks_started.load(), started + 1);  // Four did not start again first
    EXPECT_EQ(BASS_ChannelIsActive(current_stream()), BASS_ACTIVE_PLAYING);
}

// A picked track follows the fade of the one playing; once it ends the order
// goes on, and the picked track does not come again in this pass.
TEST_F(PlayerTest, APickedTrackPlaysNextAndTheOrderGoesOnAfterIt) {
    for (const char* name : {"One", "Two", "Three"}) {
        add_tone(name, 30);
    }
    add_tone("Short", 0.5);
    start();
    ASSERT_TRUE(wait_for(BASS_ACTIVE_PLAYING, 1, POLL_SLACK_MS));
    std::string playing = copy_now_playing();
    if (playing == "Short") {  // picked below: wait for the one after it
        playing = next_name("Short");
    }
    pick_track(3);
    ASSERT_EQ(next_name(playing), "Short");
    EXPECT_EQ(player.track_playing.load(), 3u);
    const std::string after = next_name("Short", 3000);
    EXPECT_NE(after, playing);
    std::set<std::string> pass{playing, "Short", after};
    skip_track();
    pass.insert(next_name(after));
    EXPECT_EQ(pass.size(), 4u);  // each track once
}

// In the scan's order from the start, then shuffled, then in the scan's
// order again from the track playing.
TEST_F(PlayerTest, InOrderPlaysTheScanOrderFromTheTrackPlaying) {
    for (const char* name : {"One", "Two", "Three", "Four", "Five"}) {
        add_tone(name, 30);
    }
    player.shuffle.store(false);
    start();
    ASSERT_TRUE(wait_for(BASS_ACTIVE_PLAYING, 1, POLL_SLACK_MS));
    EXPECT_EQ(copy_now_playing(), "One");
    skip_track();
    EXPECT_EQ(next_name("One"), "Two");
    set_shuffle(true);
    skip_track();
    const std::string shuffled = next_name("Two");
    set_shuffle(false);
    skip_track();
    const std::vector<std::string> names = {"One", "Two", "Three", "Four", "Five"};
    const auto at = std::find(names.begin(), names.end(), shuffled) - names.begin();
    EXPECT_EQ(next_name(shuffled), names[(at + 1) % 5]);
}

TEST_F(PlayerTest, WithoutTracksTheThreadRunsAndSkipShowsNothing) {
    start();
    resume_music();
    Sleep(3 * POLL_MS);
    EXPECT_EQ(copy_now_playing(), "N/A");
    skip_track();
    EXPECT_EQ(copy_now_playing(), "N/A");
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(player_thread_alive());
}

// Two tries to open the output, and what the emulator may add to them.
constexpr DWORD RETRIES_MS = 2 * OUTPUT_RETRY_MS + 2000;

// Counts the opens of the output's device (audio_open_starting's nullptr).
std::atomic<int> device_opens{0};

void count_device_opens(const char* file) {
    if (file == nullptr) {
        ++device_opens;
    }
}

// No output at start: the player says so once, starts nothing, and tries
// again every few seconds; an output that comes later (a headset switched
// on) plays the music.
TEST_F(PlayerTest, AnOutputThatComesLateGetsTheMusic) {
    test::PipeOutput output(false);
    audio_open_starting = count_device_opens;
    add_tone("One", 30);
    add_tone("Two", 30);
    start_message_box_watcher();
    const std::size_t earlier = seen_message_boxes().size();
    start();
    ASSERT_TRUE(test::wait_until([&] { return seen_message_boxes().size() > earlier; }, 10000));
    const SeenMessageBox box = seen_message_boxes().back();
    EXPECT_EQ(box.caption, "ZYN BASS");
    EXPECT_EQ(box.text, "Can't initialize device!\nThe music starts as soon as a sound device is there.");
    ASSERT_TRUE(test::wait_until([] { return device_opens.load() >= 3; }, RETRIES_MS));
    // Nothing was named, started or passed over meanwhile.
    EXPECT_EQ(copy_now_playing(), "N/A");
    EXPECT_EQ(player.tracks_started.load(), 0u);
    EXPECT_EQ(position, NO_POSITION);

    output.give_back();
    EXPECT_TRUE(test::wait_until([&] { return output.last_loud_frame() > 0; }, RETRIES_MS));
    EXPECT_NE(copy_now_playing(), "N/A");
    EXPECT_EQ(seen_message_boxes().size(), earlier + 1);
}

// The output goes away in the middle of a track (SDL's own write fails and
// it stops the device): the track waits, nothing else starts, and once an
// output is back the track goes on where it was and plays to its end. The
// log says each loss and each open once.
TEST_F(PlayerTest, ALostOutputHoldsTheTrackWhichGoesOnWhenOneIsBack) {
    constexpr double TRACK_SECONDS = 4;
    constexpr std::uint64_t RATE = 44100;
    test::LogCapture log;
    test::PipeOutput output;
    audio_open_starting = count_device_opens;
    add_tone("One", TRACK_SECONDS);
    add_tone("Two", TRACK_SECONDS);
    start();
    ASSERT_TRUE(test::wait_until([&] { return output.last_loud_frame() > 0; }, 5000));
    const std::uint64_t first_loud = output.frames();
    ASSERT_TRUE(test::wait_until(
        [&] { return output.last_loud_frame() > first_loud + RATE * TRACK_SECONDS / 2; }, 10000));
    const std::string playing = copy_now_playing();
    const std::uint32_t started = player.tracks_started.load();

    output.take_away();
    ASSERT_TRUE(wait_for_activity_within(BASS_ACTIVE_PAUSED_DEVICE, 5000));
    const int opens = device_opens.load();
    ASSERT_TRUE(test::wait_until([&] { return device_opens.load() >= opens + 2; }, RETRIES_MS));
    EXPECT_EQ(copy_now_playing(), playing);
    EXPECT_EQ(player.tracks_started.load(), started);

    output.give_back();
    ASSERT_TRUE(test::wait_until([&] { return player.tracks_started.load() > started; },
                                 RETRIES_MS + static_cast<DWORD>(1000 * TRACK_SECONDS)));
    // What was heard of the track: about its length, not its length and
    // the part played before the loss again.
    const double heard = static_cast<double>(output.frames() - first_loud) / RATE;
    EXPECT_GT(heard, TRACK_SECONDS - 0.6);
    EXPECT_LT(heard, TRACK_SECONDS + 0.6);
    EXPECT_EQ(log.lines_with("Audio output lost").size(), 1u);
    EXPECT_EQ(log.lines_with("Audio output:").size(), 2u);
}

// The open of a track's file or of the device that never returns (a disk
// that does not wake, a stuck driver): the game's calls return all the
// same, and what they asked is done once the open is over.
struct HeldOpen {
    std::string what;  // a part of the file's path, or "" for the device
    HANDLE began = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};
HeldOpen* held_open = nullptr;

void hold_open(const char* file) {
    const bool device = file == nullptr;
    if (held_open != nullptr && device == held_open->what.empty() &&
        (device || std::string(file).find(held_open->what) != std::string::npos)) {
        SetEvent(held_open->began);
        WaitForSingleObject(held_open->release, INFINITE);
    }
}

// Every call a thread of the game makes into the player.
DWORD WINAPI call_as_the_game(LPVOID) {
    skip_track();
    toggle_pause();
    toggle_pause();
    set_volume(80);
    pause_music();
    resume_music();
    copy_now_playing();
    return 0;
}

// True when the calls, made from a thread apart, have all returned.
bool games_calls_return() {
    const HANDLE caller = CreateThread(nullptr, 0, call_as_the_game, nullptr, 0, nullptr);
    return WaitForSingleObject(caller, 10000) == WAIT_OBJECT_0;
}

TEST_F(PlayerTest, TheGamesCallsReturnWhileATrackFileOpensForever) {
    HeldOpen held{"Slow"};
    held_open = &held;
    audio_open_starting = hold_open;
    add_tone("Slow", 30);
    start();
    ASSERT_EQ(WaitForSingleObject(held.began, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(games_calls_return());
    SetEvent(held.release);
    // The track opens and plays, then the Skip asked meanwhile starts the
    // only track again, after its fade: until then nothing is playing.
    EXPECT_TRUE(test::wait_until([] { return player.tracks_started.load() >= 2; },
                                 POLL_SLACK_MS + FADE_SLACK_MS));
    EXPECT_TRUE(wait_for(BASS_ACTIVE_PLAYING, 1, FADE_SLACK_MS));
    EXPECT_EQ(copy_now_playing(), "Slow");
}

TEST_F(PlayerTest, TheGamesCallsReturnWhileTheDeviceOpensForever) {
    HeldOpen held{""};
    held_open = &held;
    audio_open_starting = hold_open;
    add_tone("One", 30);
    start_player(nullptr);
    ASSERT_EQ(WaitForSingleObject(held.began, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(games_calls_return());
    SetEvent(held.release);
    wait_for_audio_output();
    EXPECT_TRUE(wait_for(BASS_ACTIVE_PLAYING, 1, FADE_SLACK_MS));
}

// The process ends while the player thread stores a volume the player set
// at the last moment, on a disk that takes its time: the end of the process
// stores it from what is in memory.
TEST_F(PlayerTest, AVolumeSetAtTheLastMomentIsKeptWhenTheProcessEndsInTheMiddleOfAStore) {
    test::TempFolder game;
    test::write_file(game.path / "zyn.x86.ini", "[core]\nplaylist = \"Music\"\n");
    load_configuration_in(game.path.string() + "\\");
    playlist.folder = music.path.string();
    add_tone("One", 30);
    start();
    set_volume(60);
    const auto file_holds = [&](const char* line) {
        return test::read_file(game.path / "zyn.x86.ini").find(line) != std::string::npos;
    };
    ASSERT_TRUE(test::wait_until([&] { return file_holds("volume = \"60\""); }, POLL_SLACK_MS));
    static HANDLE writing = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    configuration_store_writing = [] {
        SetEvent(writing);
        Sleep(INFINITE);
    };
    set_volume(70);
    store_settings_soon();  // the game's window went
    ASSERT_EQ(WaitForSingleObject(writing, 10000), WAIT_OBJECT_0);
    // What the process's end leaves of the player thread.
    SuspendThread(player_thread);
    configuration_store_writing = nullptr;
    store_settings_at_exit();
    EXPECT_TRUE(file_holds("volume = \"70\""));
}

// The game's window goes as the game quits: a volume set less than a period
// after the last store is stored at once.
TEST_F(PlayerTest, AVolumeSetJustBeforeTheGameWindowGoesIsStoredAtOnce) {
    static std::vector<std::int32_t> stores;
    volume_keeper.store = [](std::int32_t volume) {
        stores.push_back(volume);
        return true;
    };
    start();
    set_volume(60);
    ASSERT_TRUE(test::wait_until([] { return !stores.empty(); }, POLL_SLACK_MS));
    set_volume(70);
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = DefWindowProcA;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "ZynPlayerTestGame";
    RegisterClassA(&window_class);
    game_window = CreateWindowExA(0, "ZynPlayerTestGame", "Game", WS_OVERLAPPEDWINDOW, 0, 0, 64,
                                  64, nullptr, nullptr, window_class.hInstance, nullptr);
    install_input_hook();
    DestroyWindow(game_window);
    EXPECT_TRUE(test::wait_until([] { return stores.size() == 2; }, POLL_SLACK_MS));
    EXPECT_EQ(stores, (std::vector<std::int32_t>{60, 70}));
}

}  // namespace

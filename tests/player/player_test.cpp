#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/playlist.h"
#include "message_box_watcher.h"
#include "player/audio_library.h"
#include "player/audio_test_support.h"
#include "player/player.h"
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
    EXPECT_FALSE(player.paused.load());
    EXPECT_NE(copy_now_playing(), "N/A");
    EXPECT_EQ(BASS_ChannelIsActive(current_stream()), BASS_ACTIVE_PAUSED);
    resume_music();
    EXPECT_EQ(BASS_ChannelIsActive(current_stream()), BASS_ACTIVE_PLAYING);
    pause_music();
    EXPECT_EQ(BASS_ChannelIsActive(current_stream()), BASS_ACTIVE_PAUSED);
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
    EXPECT_EQ(BASS_ChannelIsActive(current_stream()), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(wait_for(BASS_ACTIVE_PLAYING, 1, FADE_SLACK_MS));
}

// Skip stops the track at once ("N/A") and fades it out; a second Skip in
// the fade is the same Skip; the next track follows the fade, fading in.
TEST_F(PlayerTest, ASkipFadesTheTrackOutAndTheNextOneFollowsFadingIn) {
    add_tone("One", 30);
    add_tone("Two", 30);
    add_tone("Three", 30);
    start();
    ASSERT_TRUE(wait_for(BASS_ACTIVE_PLAYING, 1, POLL_SLACK_MS));
    const AudioHandle stream = current_stream();
    const std::uint32_t at = position;
    skip_track();
    skip_track();
    EXPECT_EQ(copy_now_playing(), "N/A");
    EXPECT_EQ(current_stream(), 0u);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(BASS_ChannelIsSliding(stream, BASS_ATTRIB_VOL));

    ASSERT_TRUE(test::wait_until([&] { return current_stream() != 0; }, FADE_SLACK_MS));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);  // freed
    EXPECT_EQ(audio_stream_count(), 1u);
    EXPECT_EQ(position, at + 1);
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
    EXPECT_NE(copy_now_playing(), before);
    EXPECT_NE(copy_now_playing(), "N/A");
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

TEST_F(PlayerTest, BadFilesArePassedOverWithinOnePollWithoutLeakingStreams) {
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
    const DWORD start_time = GetTickCount();
    while (GetTickCount() - start_time < 5000) {
        const std::string now = copy_now_playing();
        ASSERT_LE(audio_stream_count(), 1u);
        if (now != shown) {
            if (bad.count(shown) != 0) {
                EXPECT_LE(GetTickCount() - shown_since, POLL_SLACK_MS) << shown;
            }
            shown = now;
            shown_since = GetTickCount();
            seen.insert(now);
        }
        Sleep(5);
    }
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

TEST_F(PlayerTest, WithoutAnAudioDeviceItSaysSoOnceAndGoesOn) {
    SetEnvironmentVariableA("SDL_AUDIODRIVER", "no-such-driver");
    hold_music_at_start = true;  // nothing is passed over before the resume below
    add_tone("One", 0.5);
    add_tone("Two", 0.5);
    start_message_box_watcher();
    const std::size_t earlier = seen_message_boxes().size();
    start();
    // The box shows from a thread of its own: the player goes on meanwhile.
    ASSERT_TRUE(test::wait_until([&] { return seen_message_boxes().size() > earlier; }, 10000));
    std::vector<SeenMessageBox> boxes = seen_message_boxes();
    boxes.erase(boxes.begin(), boxes.begin() + earlier);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ZYN BASS");
    EXPECT_EQ(boxes[0].text, "Can't initialize device!\nNo audio will play for this session!");
    // Nothing is named while held; once released every stream is refused, and
    // each poll passes over one track. The name before the release is read
    // first: the player thread may poll before this thread reads again.
    std::set<std::string> seen{copy_now_playing()};
    resume_music();
    test::wait_until([&] {
        seen.insert(copy_now_playing());
        return seen.size() == 3;
    }, 4 * POLL_SLACK_MS);
    EXPECT_EQ(seen, (std::set<std::string>{"N/A", "One", "Two"}));
    EXPECT_EQ(audio_stream_count(), 0u);
    EXPECT_EQ(seen_message_boxes().size(), earlier + 1);
}

}  // namespace

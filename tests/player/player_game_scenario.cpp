// Runs the player against the stand-in of the game's image (its flow state
// and recording banner functions), for a test to check what it did and, with
// the audio output captured, what was heard:
//   player_game_scenario banner <folder>     the banner calls of game 1
//   player_game_scenario held_cut <folder>   flow state 2 cuts and starts nothing
//   player_game_scenario fe_cut <folder>     an "FE" track cut when the flow goes 3 -> 6
//   player_game_scenario universal <folder>  no banner, and music plays unasked
// Prints one line per step and "FAIL: ..." for each failed check; the exit
// code is the number of failed checks.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/playlist.h"
#include "game_image.h"
#include "player/audio_library.h"
#include "player/audio_test_support.h"
#include "player/player.h"
#include "startup/host_game.h"

namespace {

// How long a state may take to come on a loaded machine under emulation: the
// checks wait for states, and print how long the ones a player notices took.
constexpr DWORD STATE_WAIT_MS = 60000;
int failures = 0;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void check(bool condition, const std::string& what) {
    if (!condition) {
        ++failures;
        say("FAIL: " + what);
    }
}

[[noreturn]] void finish() {
    say(failures == 0 ? "PASS" : std::to_string(failures) + " checks failed");
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(failures));
    std::abort();
}

std::string add_tone(const std::string& name, const std::string& tag, double seconds,
                     double frequency) {
    const std::string path = playlist.folder + "\\" + name + ".wav";
    test::write_tone_wav(path, seconds, frequency);
    playlist.tracks.push_back({path, tag});
    return name;
}

bool wait_for_now_playing(const std::string& name, DWORD timeout_ms) {
    return test::wait_until([&] { return copy_now_playing() == name; }, timeout_ms);
}

void wait_for_flow_state_read(FlowState flow) {
    check(test::wait_until([&] { return player.flow_state.load() == flow; }, STATE_WAIT_MS),
          "the player thread reads flow state " + std::to_string(flow));
}

// Lets the current track play to its end, then holds the music before the
// next one starts, so a capture ends with that track whole.
void hold_after_current_track() {
    std::lock_guard transport(player.transport_lock);
    check(test::wait_until(
              [] { return BASS_ChannelIsActive(player.stream_slots[0]) == BASS_ACTIVE_STOPPED; },
              10000),
          "the track ends");
    pause_music();
}

std::string describe(const GameCall& call) {
    char address[16];
    std::snprintf(address, sizeof address, "0x%x", static_cast<unsigned>(call.function));
    std::string text = address;
    for (const auto& arg : call.args) {
        text += " '" + arg + "'";
    }
    return text + " -> " + std::to_string(call.result);
}

// The calls of one banner: whether the package had to be loaded first, and
// the three texts.
void check_banner_calls(const std::string& package, bool loads, const std::string& title,
                        const std::string& artist) {
    test::wait_until([] {
        for (const auto& call : game_calls()) {
            if (call.function == host::BANNER_SET_TEXTS) {
                return true;
            }
        }
        return false;
    }, STATE_WAIT_MS);
    const auto calls = game_calls();
    for (const auto& call : calls) {
        say("  " + describe(call));
    }
    std::vector<std::pair<std::uintptr_t, std::vector<std::string>>> expected;
    expected.push_back({host::BANNER_IS_LOADED, {package}});
    if (loads) {
        expected.push_back({host::BANNER_LOAD, {"14", package, "0", "0", "0"}});
    }
    expected.push_back({host::BANNER_OBJECT, {package}});
    check(calls.size() == expected.size() + 1, "banner calls: " + std::to_string(calls.size()));
    for (std::size_t i = 0; i < expected.size() && i < calls.size(); ++i) {
        check(calls[i].function == expected[i].first && calls[i].args == expected[i].second,
              "banner call " + std::to_string(i) + " is " + describe(calls[i]));
    }
    if (calls.size() == expected.size() + 1) {
        const GameCall& texts = calls.back();
        const std::uint32_t object = calls[calls.size() - 2].result;
        check(texts.function == host::BANNER_SET_TEXTS && object != 0 &&
                  texts.args == std::vector<std::string>{std::to_string(object), title, artist,
                                                         playlist.name},
              "texts call is " + describe(texts));
    }
    clear_game_calls();
}

void banner() {
    set_flow_state(3);
    playlist.name = "Road Trip";
    add_tone("Artist One - Title One", "ALL", 10, 440);
    start_player(nullptr);
    wait_for_audio_output();  // the timed waits below leave the device's open out
    const PackageList& movies = *intro_movies.load();
    check(movies.size() == 5 && std::string(movies[0]) == "LS_PSAMovie.fng" &&
              std::string(movies[4]) == "UG_LS_IntroFMV.fng",
          "intro movies: " + std::to_string(movies.size()));
    check(game_calls().empty(), "game calls before the first track");
    resume_music();
    check(wait_for_now_playing("Artist One - Title One", STATE_WAIT_MS), "first track started");
    say("front end, first banner:");
    check_banner_calls("Chyron_FE.fng", true, "Title One", "Artist One");

    set_flow_state(5);
    wait_for_flow_state_read(5);
    skip_track();
    say("in game, first banner:");
    check_banner_calls("Chyron_IG.fng", true, "Title One", "Artist One");
    set_flow_state(1);
    wait_for_flow_state_read(1);
    skip_track();
    say("flow 1, the in-game banner again, already loaded:");
    check_banner_calls("Chyron_IG.fng", false, "Title One", "Artist One");
}

void held_cut() {
    set_flow_state(2);
    add_tone("A - One", "FE", 10, 440);
    add_tone("B - Two", "FE", 10, 440);
    start_player(nullptr);
    wait_for_audio_output();  // the thread opens it before its first poll
    Sleep(500);
    check(player.paused.load() && copy_now_playing() == "N/A" && audio_stream_count() == 0,
          "held: nothing started, nothing cut before a track started");
    set_flow_state(1);
    resume_music();
    check(test::wait_until([] { return copy_now_playing() != "N/A"; }, STATE_WAIT_MS),
          "a track starts in flow state 1");
    // An intro movie holds the music; the loading screen's flow state cuts
    // the "FE" track, which clears the hold, and starts nothing.
    pause_music();
    set_flow_state(2);
    check(test::wait_until([] { return !player.paused.load(); }, STATE_WAIT_MS),
          "the cut cleared the hold");
    Sleep(500);
    check(copy_now_playing() == "N/A", "nothing starts in flow state 2");
    check(audio_stream_count() == 0, "no stream in flow state 2");

    set_flow_state(1);
    check(test::wait_until([] { return copy_now_playing() != "N/A"; }, STATE_WAIT_MS),
          "a track starts in flow state 1");
    AudioHandle stream;
    {
        std::lock_guard transport(player.transport_lock);
        stream = player.stream_slots[0];
    }
    check(BASS_ChannelIsActive(stream) == BASS_ACTIVE_PAUSED,
          "it plays into the output still held");
    say("started " + copy_now_playing());

    set_flow_state(2);
    const DWORD changed = GetTickCount();
    check(test::wait_until([] { return copy_now_playing() == "N/A"; }, STATE_WAIT_MS),
          "flow state 2 cuts the FE track");
    say("cut after " + std::to_string(GetTickCount() - changed) + " ms");
    Sleep(500);
    check(copy_now_playing() == "N/A" && audio_stream_count() == 0, "and nothing starts");
}

void fe_cut() {
    set_flow_state(3);
    const std::string front = add_tone("Front End - Theme", "FE", 10, 440);
    const std::string race = add_tone("In Game - Race", "IG", 1.5, 660);
    start_player(nullptr);
    wait_for_audio_output();
    resume_music();
    check(wait_for_now_playing(front, STATE_WAIT_MS), "the FE track plays in flow state 3");
    Sleep(1000);
    set_flow_state(6);
    const DWORD changed = GetTickCount();
    check(test::wait_until([&] { return copy_now_playing() != front; }, STATE_WAIT_MS),
          "flow state 6 cuts the FE track");
    say("cut after " + std::to_string(GetTickCount() - changed) + " ms");
    check(wait_for_now_playing(race, STATE_WAIT_MS), "the IG track follows the fade");
    hold_after_current_track();
    Sleep(500);
}

void universal() {
    game_id = UNIVERSAL_MODE;
    hold_music_at_start = false;  // no package hook outside game 1
    set_flow_state(2);  // would start nothing, were it read
    const std::string song = add_tone("Artist - Song", "FE", 1.5, 440);
    start_player(nullptr);
    wait_for_audio_output();
    check(intro_movies.load()->empty(), "no intro movies");
    check(!player.paused.load(), "the music is not held");
    check(wait_for_now_playing(song, STATE_WAIT_MS), "the track plays");
    hold_after_current_track();
    Sleep(500);
    check(game_calls().empty(), "no game function called");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || !map_game_image()) {
        say("usage: player_game_scenario banner|held_cut|fe_cut|universal <folder>");
        return 100;
    }
    const std::string scenario = argv[1];
    game_id = HOSTED_GAME;
    hold_music_at_start = true;  // as the start-up sets it once the package hook is in place
    playlist.folder = argv[2];
    CreateDirectoryA(argv[2], nullptr);
    if (scenario == "banner") {
        banner();
    } else if (scenario == "held_cut") {
        held_cut();
    } else if (scenario == "fe_cut") {
        fe_cut();
    } else if (scenario == "universal") {
        universal();
    } else {
        say("unknown scenario " + scenario);
        return 100;
    }
    finish();
}

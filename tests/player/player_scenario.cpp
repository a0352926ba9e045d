// Plays one scenario through the real audio output, for a script that
// captures what the output hears and checks it:
//   player_scenario formats <folder> <file>...   each file in turn, 1 s apart
//   player_scenario volume <file>                 the file at volume 100, 0, then 25
//   player_scenario pause <folder>                the player held, resumed, paused, resumed
// Prints one line per step.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/playlist.h"
#include "player/audio_library.h"
#include "player/audio_test_support.h"
#include "player/player.h"
#include "startup/host_game.h"

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Ends at once: the player thread and the audio thread never stop, and the
// program's static data must not be torn down under them.
[[noreturn]] void finish(int code) {
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    std::abort();
}

bool play_to_end(const std::string& path) {
    const AudioHandle stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0x20100);
    if (stream == 0 || !BASS_ChannelPlay(stream, FALSE)) {
        say("failed " + path + ": " + audio_error_reason());
        BASS_StreamFree(stream);
        return false;
    }
    // A bound against a hang only, wide for a busy machine: the capture's
    // check of each length shows a track that played on.
    const bool ended =
        test::wait_until([&] { return BASS_ChannelIsActive(stream) == BASS_ACTIVE_STOPPED; }, 60000);
    BASS_StreamFree(stream);
    say((ended ? "played " : "did not end ") + path);
    return ended;
}

int formats(int argc, char** argv) {
    for (int i = 3; i < argc; ++i) {
        if (!play_to_end(std::string(argv[2]) + "\\" + argv[i])) {
            return 1;
        }
        Sleep(1000);
    }
    return 0;
}

// The output's volume for every stream, as the player thread hands it the
// slider's value.
int volume(const std::string& file) {
    for (int v : {100, 0, 25}) {
        BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, static_cast<std::uint32_t>(v * 100));
        if (!play_to_end(file)) {
            return 1;
        }
        Sleep(500);
    }
    return 0;
}

// One 3-second track: held for a second after it starts, heard for half a
// second, paused for a second, then heard to its end.
int pause_and_resume(const std::string& folder) {
    playlist.folder = folder;
    playlist.tracks = {{folder + "\\Tone - Held.wav", "ALL"}};
    test::write_tone_wav(playlist.tracks[0].path, 3.0, 440);
    hold_music_at_start = true;  // as in game 1, where the package hook releases it
    start_player(nullptr);
    wait_for_audio_output();  // the timed steps below leave the device's open out
    skip_track();
    test::wait_until([] { return copy_now_playing() != "N/A"; }, 10000);
    say("started " + copy_now_playing() + " into the held output");
    Sleep(1000);
    resume_music();
    Sleep(500);
    pause_music();
    Sleep(1000);
    resume_music();
    {
        // Kept from starting the track again once it ends.
        std::lock_guard transport(player.transport_lock);
        const bool ended = test::wait_until(
            [] { return BASS_ChannelIsActive(player.stream_slots[0]) == BASS_ACTIVE_STOPPED; },
            10000);
        pause_music();
        say(ended ? "ended" : "did not end");
    }
    Sleep(500);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        say("usage: player_scenario formats|volume|pause ...");
        return 2;
    }
    const std::string scenario = argv[1];
    if (scenario != "pause" && !BASS_Init(-1, 44100, 0, nullptr, nullptr)) {
        say("no audio output");
        finish(1);
    }
    if (scenario == "formats") {
        finish(formats(argc, argv));
    }
    if (scenario == "volume") {
        finish(volume(argv[2]));
    }
    if (scenario == "pause") {
        finish(pause_and_resume(argv[2]));
    }
    say("unknown scenario " + scenario);
    return 2;
}

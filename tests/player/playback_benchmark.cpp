// Prints the process's CPU time to decode and play each file, per second of
// audio and as a fraction of the real time it took: first through a bare
// SDL_mixer loop, then through our audio library with the player's 128 ms
// polls, in the same run. Under an emulator the output stalls now and then,
// so playing takes longer than the audio lasts; CPU per second of audio is
// the figure to compare.
//   playback_benchmark <file>...
#include <windows.h>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <string>
#include <vector>

#include "player/audio_library.h"
#include "support/benchmark_clocks.h"

namespace {

struct Usage {
    double cpu_ms;
    double real_ms;
};

template <typename Play>
Usage measure(Play play) {
    const double cpu = test::process_cpu_ms();
    const DWORD start = GetTickCount();
    play();
    return {test::process_cpu_ms() - cpu, static_cast<double>(GetTickCount() - start)};
}

}  // namespace

int main(int argc, char** argv) {
    test::print_how_this_ran();
    std::vector<std::string> files(argv + 1, argv + argc);
    std::vector<Usage> bare, ours;
    std::vector<double> audio_seconds;

    SDL_SetMainReady();
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 2048, nullptr, 0);
    for (const auto& file : files) {
        bare.push_back(measure([&] {
            SDL_RWops* source = SDL_RWFromFile(file.c_str(), "rb");
            Mix_Music* music = Mix_LoadMUSType_RW(source, MUS_NONE, SDL_TRUE);
            if (music == nullptr) {
                // MPEG layers I and II are only found by asking for MP3.
                music = Mix_LoadMUSType_RW(SDL_RWFromFile(file.c_str(), "rb"), MUS_MP3, SDL_TRUE);
            }
            audio_seconds.push_back(Mix_MusicDuration(music));
            Mix_PlayMusic(music, 1);
            while (Mix_PlayingMusic()) {
                Sleep(128);
            }
            Mix_FreeMusic(music);
        }));
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

    BASS_Init(-1, 44100, 0, nullptr, nullptr);
    for (const auto& file : files) {
        ours.push_back(measure([&] {
            const AudioHandle stream = BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, 0x20100);
            BASS_ChannelPlay(stream, FALSE);
            while (BASS_ChannelIsActive(stream) != BASS_ACTIVE_STOPPED) {
                Sleep(128);
            }
            BASS_StreamFree(stream);
        }));
    }

    std::printf("%-26s %6s %15s %15s %15s %15s %9s\n", "file", "audio", "bare real",
                "ours real", "bare CPU/audio", "ours CPU/audio", "ours/bare");
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto name = files[i].substr(files[i].find_last_of("\\/") + 1);
        const double bare_cost = bare[i].cpu_ms / 1000 / audio_seconds[i];
        const double our_cost = ours[i].cpu_ms / 1000 / audio_seconds[i];
        std::printf("%-26s %5.1fs %7.1fs %5.1f%% %7.1fs %5.1f%% %14.2f%% %14.2f%% %9.3f\n",
                    name.c_str(), audio_seconds[i], bare[i].real_ms / 1000,
                    100 * bare[i].cpu_ms / bare[i].real_ms, ours[i].real_ms / 1000,
                    100 * ours[i].cpu_ms / ours[i].real_ms, 100 * bare_cost, 100 * our_cost,
                    our_cost / bare_cost);
    }
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

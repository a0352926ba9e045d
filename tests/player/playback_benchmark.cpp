// Prints the process's CPU time, as a fraction of real time, to decode and
// play each file: first through a bare SDL_mixer loop, then through our audio
// library with the player's 128 ms polls, in the same run.
//   playback_benchmark <file>...
#include <windows.h>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <string>
#include <vector>

#include "player/audio_library.h"

namespace {

struct Usage {
    double cpu_ms;
    double real_ms;
};

double process_cpu_ms() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

template <typename Play>
Usage measure(Play play) {
    const double cpu = process_cpu_ms();
    const DWORD start = GetTickCount();
    play();
    return {process_cpu_ms() - cpu, static_cast<double>(GetTickCount() - start)};
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files(argv + 1, argv + argc);
    std::vector<Usage> bare, ours;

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

    std::printf("%-28s %13s %13s %12s %12s %9s\n", "file", "bare seconds", "ours seconds",
                "bare CPU", "ours CPU", "ours/bare");
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto name = files[i].substr(files[i].find_last_of("\\/") + 1);
        const double bare_share = bare[i].cpu_ms / bare[i].real_ms;
        const double our_share = ours[i].cpu_ms / ours[i].real_ms;
        std::printf("%-28s %13.1f %13.1f %11.2f%% %11.2f%% %9.3f\n", name.c_str(),
                    bare[i].real_ms / 1000, ours[i].real_ms / 1000, 100 * bare_share,
                    100 * our_share, our_share / bare_share);
    }
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

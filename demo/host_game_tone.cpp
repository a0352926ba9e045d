#include "host_game_tone.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr int RATE = 44100;
constexpr int PERIOD_FRAMES = 2048;
constexpr double LEVEL = 0.4 * 32767;

SDL_AudioDeviceID device = 0;
double phase = 0;      // of the next frame, in turns
double step = 0;       // turns per frame

void SDLCALL fill(void*, Uint8* bytes, int size) {
    auto* samples = reinterpret_cast<std::int16_t*>(bytes);
    for (int frame = 0; frame < size / 4; ++frame) {
        const auto sample = static_cast<std::int16_t>(std::lrint(LEVEL * std::sin(6.283185307179586 * phase)));
        samples[2 * frame] = sample;
        samples[2 * frame + 1] = sample;
        phase += step;
        phase -= std::floor(phase);
    }
}

}  // namespace

bool start_game_tone(int frequency) {
    SDL_SetMainReady();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = RATE;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = PERIOD_FRAMES;
    wanted.callback = fill;
    step = static_cast<double>(frequency) / RATE;
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void stop_game_tone() {
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        device = 0;
    }
}

#include "host_game_sound.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr int BUFFERS = 3;
constexpr int FRAMES_PER_BUFFER = RATE / 20;

HWAVEOUT output = nullptr;
HANDLE buffer_done = nullptr;
HANDLE feeder = nullptr;
std::atomic<bool> playing{false};
WAVEHDR headers[BUFFERS];
std::vector<short> silence(FRAMES_PER_BUFFER * 2);

DWORD WINAPI feed(void*) {
    while (playing.load()) {
        WaitForSingleObject(buffer_done, 100);
        for (WAVEHDR& header : headers) {
            if (playing.load() && (header.dwFlags & WHDR_DONE)) {
                waveOutWrite(output, &header, sizeof header);
            }
        }
    }
    return 0;
}

}  // namespace

bool start_game_sound() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = RATE;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = RATE * 4;
    buffer_done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (waveOutOpen(&output, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(buffer_done), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        output = nullptr;
        return false;
    }
    for (WAVEHDR& header : headers) {
        header = WAVEHDR{};
        header.lpData = reinterpret_cast<LPSTR>(silence.data());
        header.dwBufferLength = static_cast<DWORD>(silence.size() * sizeof(short));
        waveOutPrepareHeader(output, &header, sizeof header);
        waveOutWrite(output, &header, sizeof header);
    }
    playing = true;
    feeder = CreateThread(nullptr, 0, feed, nullptr, 0, nullptr);
    return true;
}

void stop_game_sound() {
    if (output == nullptr) {
        return;
    }
    playing = false;
    if (feeder != nullptr) {
        WaitForSingleObject(feeder, INFINITE);
        CloseHandle(feeder);
    }
    waveOutReset(output);
    for (WAVEHDR& header : headers) {
        waveOutUnprepareHeader(output, &header, sizeof header);
    }
    waveOutClose(output);
    output = nullptr;
    CloseHandle(buffer_done);
}

// Prints, for each file, the CPU time of the threads that make its sound, per
// second of music, the heap memory a stream holds while it sounds, and the
// CPU time its loudness measurement takes, per second of music.
//   playback_benchmark <seconds of each file> <file>...
//
// The threads are told by the names they carry: SDL's output thread
// ("SDLAudio..."), which mixes, and decodes too where nothing else does, and
// any thread of the audio library's own ("ZYN ..."). CPU per second of music
// is the figure to compare: a busy machine stretches the real time a file
// takes, not the work it costs. The memory is that of every heap of the
// process (HeapWalk) with STREAMS streams of the file sounding at once,
// against none, divided by STREAMS. The measurement decodes the whole file
// and meters it on the benchmark's own thread, as the loudness worker does.
#include <windows.h>
#include <tlhelp32.h>

#define SDL_MAIN_HANDLED

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "player/audio_library.h"
#include "player/decode_ahead.h"
#include "player/loudness.h"
#include "player/music_decoder.h"
#include "player/music_file.h"
#include "startup/text_encoding.h"
#include "support/benchmark_clocks.h"

namespace {

constexpr int STREAMS = 4;

using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);

std::string thread_name(HANDLE thread) {
    static const auto describe = reinterpret_cast<GetThreadDescriptionFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetThreadDescription")));
    PWSTR name = nullptr;
    if (describe == nullptr || FAILED(describe(thread, &name)) || name == nullptr) {
        return "";
    }
    std::string narrow;
    for (const wchar_t* c = name; *c != 0; ++c) {
        narrow += *c < 128 ? static_cast<char>(*c) : '?';
    }
    LocalFree(name);
    return narrow;
}

struct ThreadCpu {
    bool output;  // SDL's, else the audio library's
    double ms;
};

// CPU time of each thread of the process that makes sound, by its id: a
// stream's decoder thread ends with its music, so the benchmark looks often
// and keeps what it saw last.
void note_sound_threads_cpu(std::map<DWORD, ThreadCpu>& cpu) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId()) {
            continue;
        }
        const HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
        if (thread == nullptr) {
            continue;
        }
        const std::string name = thread_name(thread);
        if (name.rfind("SDLAudio", 0) == 0 || name.rfind("ZYN", 0) == 0) {
            cpu[entry.th32ThreadID] = {name.rfind("SDLAudio", 0) == 0, test::thread_cpu_ms(thread)};
        }
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
}

std::uint64_t heap_bytes_in_use() {
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    std::uint64_t in_use = 0;
    for (HANDLE heap : heaps) {
        if (!HeapLock(heap)) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) in_use += entry.cbData;
        }
        HeapUnlock(heap);
    }
    return in_use;
}

// The thread CPU, in ms, to decode the whole file and measure its loudness.
double measuring_cpu_ms(const std::string& file) {
    const double start = test::thread_cpu_ms();
    MusicDecoder decoder;
    decoder.music = open_music(open_music_file(wide_from_ansi(file).c_str()), file);
    LoudnessMeter meter(44100);
    std::vector<Sint16> frames(DECODE_CHUNK_FRAMES * DECODED_CHANNELS);
    while (!decoder.ended) {
        meter.add(frames.data(), decode_frames(decoder, frames.data(), DECODE_CHUNK_FRAMES));
    }
    meter.result();
    free_music(decoder.music);
    return test::thread_cpu_ms() - start;
}

AudioHandle open_stream(const std::string& file) {
    return BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, BASS_STREAM_PRESCAN | BASS_SAMPLE_FLOAT);
}

}  // namespace

int main(int argc, char** argv) {
    test::print_how_this_ran();
    if (argc < 3) {
        std::printf("usage: playback_benchmark <seconds of each file> <file>...\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    if (!BASS_Init(-1, 44100, 0, nullptr, nullptr)) {
        std::printf("no audio output\n");
        return 1;
    }
    std::printf("%-26s %12s %12s %12s %14s %12s\n", "file", "output CPU", "ZYN CPU", "both CPU",
                "heap/stream", "measuring");
    for (int i = 2; i < argc; ++i) {
        const std::string file = argv[i];
        const std::uint64_t heap_before = heap_bytes_in_use();
        std::vector<AudioHandle> streams;
        for (int s = 0; s < STREAMS; ++s) {
            streams.push_back(open_stream(file));
            BASS_ChannelPlay(streams.back(), FALSE);
        }
        Sleep(3000);  // every stream decodes as far ahead as it goes
        const double heap_per_stream =
            static_cast<double>(heap_bytes_in_use() - heap_before) / STREAMS;
        for (const AudioHandle stream : streams) {
            BASS_StreamFree(stream);
        }

        std::map<DWORD, ThreadCpu> before, after;
        note_sound_threads_cpu(before);
        const AudioHandle stream = open_stream(file);
        BASS_ChannelPlay(stream, FALSE);
        while (BASS_ChannelIsActive(stream) != BASS_ACTIVE_STOPPED) {
            note_sound_threads_cpu(after);
            Sleep(20);
        }
        BASS_StreamFree(stream);
        note_sound_threads_cpu(after);
        double output = 0, ours = 0;
        for (const auto& [id, cpu] : after) {
            const auto then = before.find(id);
            const double used = cpu.ms - (then != before.end() ? then->second.ms : 0.0);
            (cpu.output ? output : ours) += used;
        }
        const double measuring = measuring_cpu_ms(file);
        const auto name = file.substr(file.find_last_of("\\/") + 1);
        std::printf("%-26s %9.2f%% %11.2f%% %11.2f%% %11.0f KB %11.2f%%\n", name.c_str(),
                    output / 10 / seconds, ours / 10 / seconds, (output + ours) / 10 / seconds,
                    heap_per_stream / 1024, measuring / 10 / seconds);
    }
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

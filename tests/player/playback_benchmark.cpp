// Prints, for each file, the CPU time of the threads that make its sound, per
// second of music, and the heap memory a stream holds while it sounds.
//   playback_benchmark <seconds of each file> <file>...
//
// The threads are told by the names they carry: SDL's output thread
// ("SDLAudio..."), which mixes, and decodes too where nothing else does, and
// any thread of the audio library's own ("ZYN ..."). CPU per second of music
// is the figure to compare: a busy machine stretches the real time a file
// takes, not the work it costs. The memory is that of every heap of the
// process (HeapWalk) with STREAMS streams of the file sounding at once,
// against none, divided by STREAMS.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "player/audio_library.h"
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

// CPU time of each thread of the process that makes sound, by its name.
std::map<std::string, double> sound_threads_cpu_ms() {
    std::map<std::string, double> cpu;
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
            cpu[name.rfind("SDLAudio", 0) == 0 ? "output" : name] += test::thread_cpu_ms(thread);
        }
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return cpu;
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

AudioHandle open_stream(const std::string& file) {
    return BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, BASS_STREAM_PRESCAN | BASS_SAMPLE_FLOAT);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::printf("usage: playback_benchmark <seconds of each file> <file>...\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    if (!BASS_Init(-1, 44100, 0, nullptr, nullptr)) {
        std::printf("no audio output\n");
        return 1;
    }
    std::printf("%-26s %12s %12s %12s %14s\n", "file", "output CPU", "ZYN CPU", "both CPU",
                "heap/stream");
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

        const auto before = sound_threads_cpu_ms();
        const AudioHandle stream = open_stream(file);
        BASS_ChannelPlay(stream, FALSE);
        while (BASS_ChannelIsActive(stream) != BASS_ACTIVE_STOPPED) {
            Sleep(128);
        }
        BASS_StreamFree(stream);
        const auto after = sound_threads_cpu_ms();
        double output = 0, ours = 0;
        for (const auto& [name, cpu] : after) {
            const auto then = before.find(name);
            const double used = cpu - (then != before.end() ? then->second : 0.0);
            (name == "output" ? output : ours) += used;
        }
        const auto name = file.substr(file.find_last_of("\\/") + 1);
        std::printf("%-26s %9.2f%% %11.2f%% %11.2f%% %11.0f KB\n", name.c_str(),
                    output / 10 / seconds, ours / 10 / seconds, (output + ours) / 10 / seconds,
                    heap_per_stream / 1024);
    }
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

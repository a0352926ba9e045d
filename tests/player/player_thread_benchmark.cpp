// Prints the player thread's CPU time while one long track plays, beside a
// thread that only sleeps the same 128 ms periods, over the same time.
//   player_thread_benchmark <music folder> [seconds]      (default 60)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/playlist.h"
#include "player/audio_test_support.h"
#include "player/player.h"
#include "startup/host_game.h"
#include "support/benchmark_clocks.h"

namespace {

DWORD WINAPI sleeper(LPVOID) {
    for (;;) {
        Sleep(128);
    }
}

}  // namespace

int main(int argc, char** argv) {
    test::print_how_this_ran();
    if (argc < 2) {
        std::printf("usage: player_thread_benchmark <music folder> [seconds]\n");
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    game_id = UNIVERSAL_MODE;
    playlist.folder = argv[1];
    playlist.tracks = {{playlist.folder + "\\Long - Tone.wav", "ALL"}};
    test::write_tone_wav(playlist.tracks[0].path, seconds + 10.0);

    start_player(nullptr);
    resume_music();
    HANDLE idle = CreateThread(nullptr, 0, sleeper, nullptr, 0, nullptr);
    const double player_before = test::thread_cpu_ms(player_thread);
    const double idle_before = test::thread_cpu_ms(idle);
    Sleep(static_cast<DWORD>(seconds) * 1000);
    const double player_used = test::thread_cpu_ms(player_thread) - player_before;
    const double idle_used = test::thread_cpu_ms(idle) - idle_before;
    std::printf("over %d s of polls while \"%s\" plays:\n", seconds, copy_now_playing().c_str());
    std::printf("  player thread: %8.1f ms CPU (%.4f%% of one core)\n", player_used,
                player_used / (seconds * 10.0));
    std::printf("  sleeping thread: %6.1f ms CPU (%.4f%% of one core)\n", idle_used,
                idle_used / (seconds * 10.0));
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 0);  // the player thread never ends
    return 0;
}

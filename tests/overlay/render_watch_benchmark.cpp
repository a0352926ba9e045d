// Prints what the watch for a render API loaded late costs a game: the CPU
// time of one look at the loaded render modules (made once for each DLL the
// game loads, or every WATCH_PERIOD_MS where the loader does not tell of new
// DLLs), and of one search for the game's main window among the desktop's
// windows (every WATCH_PERIOD_MS until the music plays), with the share of one
// core that a look every WATCH_PERIOD_MS takes.
//   render_watch_benchmark [looks] [hidden windows]      (defaults 2000, 50)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "overlay/game_window.h"
#include "overlay/render_kit.h"
#include "overlay/render_watch.h"
#include "support/benchmark_clocks.h"

namespace {

HWND make_window(const char* title, bool visible) {
    return CreateWindowA("STATIC", title, WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 0, 0,
                         200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

template <typename Look>
void measure(const char* what, int looks, Look look) {
    const double start = test::thread_cpu_ms();
    for (int i = 0; i < looks; ++i) {
        look();
    }
    const double per_look_us = 1000 * (test::thread_cpu_ms() - start) / looks;
    std::printf("%-40s %8.1f us CPU per look, %6.3f %% of a core every %lu ms\n", what,
                per_look_us, per_look_us / (10.0 * WATCH_PERIOD_MS), WATCH_PERIOD_MS);
}

}  // namespace

int main(int argc, char** argv) {
    test::print_how_this_ran();
    const int looks = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int hidden = argc > 2 ? std::atoi(argv[2]) : 50;
    // Hidden windows of the game's own, as engines keep them.
    std::vector<HWND> windows;
    for (int i = 0; i < hidden; ++i) {
        windows.push_back(make_window("hidden", false));
    }
    measure("the render modules", looks, [] { render_kit_loaded_api(); });
    measure("the main window, while there is none", looks, [] { find_main_window(); });
    windows.push_back(make_window("main", true));
    return find_main_window() == windows.back() ? 0 : 1;
}

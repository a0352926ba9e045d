// Prints the CPU time of one overlay frame (Dear ImGui's frame around the
// control window, without a render backend): hidden, shown, and shown with
// the "Playlist" menu open over a long playlist.
//   control_window_benchmark [frames] [tracks]      (defaults 2000, 10000)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/playlist.h"
#include "overlay/input_hook.h"
#include "overlay/overlay_context.h"
#include "overlay/overlay_frame.h"
#include "overlay/shown_names.h"
#include "player/player.h"
#include "startup/host_game.h"
#include "support/benchmark_clocks.h"

namespace {

void measure(const char* what, int frames) {
    const double start = test::thread_cpu_ms();
    for (int i = 0; i < frames; ++i) {
        test::run_overlay_frame();
    }
    std::printf("%-36s %9.1f us CPU per frame\n", what,
                1000 * (test::thread_cpu_ms() - start) / frames);
}

}  // namespace

int main(int argc, char** argv) {
    test::print_how_this_ran();
    const int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int tracks = argc > 2 ? std::atoi(argv[2]) : 10000;
    game_id = UNIVERSAL_MODE;
    playlist.folder = "C:\\Music";
    for (int i = 0; i < tracks; ++i) {
        playlist.tracks.push_back({playlist.folder + "\\Artist " + std::to_string(i) +
                                       " - Title " + std::to_string(i) + ".mp3",
                                   "ALL"});
    }
    make_shown_tracks();
    create_overlay_context();
    test::prepare_frames();

    measure("hidden", frames);
    overlay_hidden.store(false);
    measure("shown", frames);
    const auto label = test::find_on_screen(test::run_overlay_frame(), "Playlist");
    if (label) {
        test::click_at(label->center());
    }
    char what[64];
    std::snprintf(what, sizeof what, "shown, Playlist menu of %d tracks", tracks);
    measure(what, frames);
    return label ? 0 : 1;
}

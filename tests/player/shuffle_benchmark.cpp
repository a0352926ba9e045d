// Prints how long shuffle_order takes for 1,000, 10,000 and 40,000 tracks,
// beside std::shuffle of the same number in the same run and, where it ends
// in reasonable time, the draw-again method with a count over the order.
//   shuffle_benchmark [repeats]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "config/playlist.h"
#include "player/track_order.h"
#include "support/benchmark_clocks.h"

namespace {

template <typename Work>
double average_ms(int repeats, Work work) {
    const double start = test::wall_ms();
    for (int i = 0; i < repeats; ++i) {
        work();
    }
    return (test::wall_ms() - start) / repeats;
}

std::vector<std::uint32_t> shuffle_by_counting(std::mt19937& engine, std::uint32_t count) {
    std::uniform_int_distribution<std::uint32_t> distribution(0, count - 1);
    std::vector<std::uint32_t> drawn;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t value = distribution(engine);
        while (std::count(drawn.begin(), drawn.end(), value) != 0) {
            value = distribution(engine);
        }
        drawn.push_back(value);
    }
    return drawn;
}

}  // namespace

int main(int argc, char** argv) {
    test::print_how_this_ran();
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::printf("%8s %14s %14s %8s %16s\n", "tracks", "shuffle_order", "std::shuffle", "ratio",
                "count-redraw");
    for (std::uint32_t count : {1000u, 10000u, 40000u}) {
        playlist.tracks.assign(count, Track{"x.mp3", "ALL"});
        shuffle_random = {};
        shuffle_order();  // seeds and fits the range outside the timing
        const double ours = average_ms(repeats, [] { shuffle_order(); });

        std::vector<std::uint32_t> plain(count);
        std::iota(plain.begin(), plain.end(), 0u);
        std::mt19937 engine(12345);
        const double fisher_yates =
            average_ms(repeats, [&] { std::shuffle(plain.begin(), plain.end(), engine); });

        char counted[32] = "(skipped)";
        if (count <= 10000) {
            const double ms = average_ms(1, [&] { shuffle_by_counting(engine, count); });
            std::snprintf(counted, sizeof counted, "%.1f ms", ms);
        }
        std::printf("%8u %11.3f ms %11.3f ms %7.1fx %16s\n", count, ours, fisher_yates,
                    ours / fisher_yates, counted);
    }
    return 0;
}

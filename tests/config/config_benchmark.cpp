// Times load_configuration on generated music libraries, beside the bare
// directory walk of the same folder:
//
//   config_benchmark [--plain] [track count...]     default 1000 10000 40000
//
// For each size: the walk (the standard recursive iterator, nothing else),
// the scan (find_audio_files), the first start (no file) and a later start
// with 10% new tracks (the first start's file, then new files added), with
// the walk again beside it. Figures are medians of five runs, in
// milliseconds. "config" is a start without its scan, the configuration's own
// work. --plain also times, once, the plain quadratic algorithms (minutes
// from 10,000 tracks on).
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/music_scan.h"
#include "config/playlist.h"
#include "reference_configuration.h"
#include "support/benchmark_clocks.h"

namespace fs = std::filesystem;

namespace {

struct Time {
    double wall = 0;  // the fastest run
    double cpu = 0;   // the mean of the runs
};

constexpr int RUNS = 5;

// `prepare` runs untimed before every run of `work`.
template <typename Prepare, typename Work>
Time measure(Prepare prepare, Work work, int runs = RUNS) {
    Time time{1e300, 0};
    for (int i = 0; i < runs; ++i) {
        prepare();
        double cpu = test::thread_cpu_ms();
        double wall = test::wall_ms();
        work();
        time.wall = std::min(time.wall, test::wall_ms() - wall);
        time.cpu += test::thread_cpu_ms() - cpu;
    }
    time.cpu /= runs;
    return time;
}

void touch(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
}

// Artist folders of five albums of twelve tracks and a cover picture each.
void add_tracks(const fs::path& music, int first, int count, const wchar_t* album_prefix) {
    for (int i = first; i < first + count; ++i) {
        int album = i / 12;
        fs::path folder = music / (L"Artist " + std::to_wstring(album / 5)) /
                          (std::wstring(album_prefix) + std::to_wstring(album % 5));
        if (i % 12 == 0 || i == first) {
            fs::create_directories(folder);
            touch((folder / L"cover.jpg").wstring());
        }
        touch((folder / (std::to_wstring(i % 12 + 1) + L" - Some Song Title " + std::to_wstring(i) +
                         L".mp3"))
                  .wstring());
    }
}

std::size_t bare_walk(const fs::path& folder) {
    std::size_t entries = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        ++entries;
    }
    return entries;
}

// The file as it reads after the player renamed every folder in other letter
// case: each key is still listed, but only in lower case, so that every track
// needs the search of its key in the text.
std::string with_lower_case_keys(const std::string& file) {
    std::string text = file;
    std::size_t trax = text.find("[trax]\n");
    for (std::size_t line = trax + 7; trax != std::string::npos && line < text.size();) {
        std::size_t equals = text.find(" = ", line);
        std::size_t end = text.find('\n', line);
        for (std::size_t i = line; i < equals && i < end; ++i) {
            text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        }
        line = end == std::string::npos ? end : end + 1;
    }
    return text;
}

std::string read_text(const std::string& path) {
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[65536];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
            text.append(chunk, n);
        }
        std::fclose(file);
    }
    return text;
}

void write_text(const std::string& path, const std::string& text) {
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

using Load = void (*)(const std::string&);

// The scan's result, made before the timed run, for the runs that time the
// configuration's own work.
std::vector<Track> ready_tracks;

void hand_in_ready_tracks() { playlist.tracks = std::move(ready_tracks); }

// One start per run; with `scanned`, the scan is replaced by the ready list.
Time time_start(Load load, const std::string& folder, const std::string* ini_text,
                const std::vector<Track>* scanned, int runs = RUNS) {
    std::string ini = folder + "zyn.x86.ini";
    configuration_scan = scanned ? hand_in_ready_tracks : scan_playlist;
    auto prepare = [&] {
        DeleteFileA(ini.c_str());
        if (ini_text) {
            write_text(ini, *ini_text);
        }
        playlist = Playlist{};
        if (scanned) {
            ready_tracks = *scanned;
        }
    };
    Time time = measure(prepare, [&] { load(folder); }, runs);
    configuration_scan = scan_playlist;
    return time;
}

std::vector<Track> scanned_tracks(const std::string& music) {
    std::vector<Track> tracks;
    for (std::string& path : find_audio_files(music, AUDIO_EXTENSIONS)) {
        tracks.push_back(Track{std::move(path), "N/A"});
    }
    return tracks;
}

void print_row(const char* kind, int tracks, const std::vector<Time>& figures,
               double Time::*figure) {
    std::printf("%7d %-4s |", tracks, kind);
    for (std::size_t i = 0; i < figures.size(); ++i) {
        std::printf(" %8.1f%s", figures[i].*figure, i == 3 ? " |" : "");
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    test::print_how_this_ran();
    bool plain = false;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plain") == 0) {
            plain = true;
        } else {
            sizes.push_back(std::atoi(argv[i]));
        }
    }
    if (sizes.empty()) {
        sizes = {1000, 10000, 40000};
    }

    std::printf("%12s | %8s %8s %8s %8s | %8s %8s %8s %8s\n", "tracks", "walk", "scan", "first",
                "config", "walk", "scan", "later", "config");
    std::vector<Time> firsts, laters, first_configs, later_configs;
    auto nothing = [] {};
    for (int tracks : sizes) {
        fs::path base = fs::temp_directory_path() / ("zyn-bench-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(base);
        fs::path music = base / "Music";
        fs::create_directories(music);
        std::string folder = base.string() + "\\";
        std::string music_narrow = music.string();
        add_tracks(music, 0, tracks, L"Album ");
        bare_walk(music);  // a warm cache for every figure

        Time walk = measure(nothing, [&] { bare_walk(music); });
        Time scan = measure(nothing, [&] { find_audio_files(music_narrow, AUDIO_EXTENSIONS); });
        Time first = time_start(load_configuration_in, folder, nullptr, nullptr);
        std::vector<Track> scanned = scanned_tracks(music_narrow);
        Time first_config = time_start(load_configuration_in, folder, nullptr, &scanned);
        std::string first_file = read_text(folder + "zyn.x86.ini");
        Time plain_first;
        if (plain) {
            plain_first = time_start(reference_load_configuration_in, folder, nullptr, &scanned, 1);
        }

        // 10% new: half in albums of new artists, half in new albums of known ones.
        add_tracks(music, tracks, tracks / 20, L"Album ");
        add_tracks(music, 0, tracks / 10 - tracks / 20, L"New Album ");
        bare_walk(music);
        Time walk_more = measure(nothing, [&] { bare_walk(music); });
        Time scan_more = measure(nothing, [&] { find_audio_files(music_narrow, AUDIO_EXTENSIONS); });
        Time later = time_start(load_configuration_in, folder, &first_file, nullptr);
        scanned = scanned_tracks(music_narrow);
        Time later_config = time_start(load_configuration_in, folder, &first_file, &scanned);
        std::string renamed_file = with_lower_case_keys(first_file);
        Time renamed_config = time_start(load_configuration_in, folder, &renamed_file, &scanned);

        std::vector<Time> row = {walk, scan, first, first_config, walk_more, scan_more, later,
                                 later_config};
        print_row("wall", tracks, row, &Time::wall);
        print_row("cpu", tracks, row, &Time::cpu);
        std::printf("%7d later config with every key in other letter case: %.1f wall, %.1f cpu\n",
                    tracks, renamed_config.wall, renamed_config.cpu);
        if (plain) {
            Time plain_later =
                time_start(reference_load_configuration_in, folder, &first_file, &scanned, 1);
            std::printf("%7d plain algorithms, config: first %.1f, later %.1f (wall)\n", tracks,
                        plain_first.wall, plain_later.wall);
        }
        std::fflush(stdout);
        firsts.push_back(first);
        laters.push_back(later);
        first_configs.push_back(first_config);
        later_configs.push_back(later_config);
        playlist = Playlist{};
        fs::remove_all(base);
    }
    auto growth = [&](const char* what, const std::vector<Time>& times) {
        for (std::size_t i = 1; i < sizes.size(); ++i) {
            std::printf("%-14s %6d -> %6d tracks: x%.2f wall, x%.2f cpu\n", what, sizes[i - 1],
                        sizes[i], times[i].wall / times[i - 1].wall, times[i].cpu / times[i - 1].cpu);
        }
    };
    growth("first start", firsts);
    growth("first config", first_configs);
    growth("later start", laters);
    growth("later config", later_configs);
    return 0;
}

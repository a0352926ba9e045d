// Times load_configuration on generated music libraries, beside the bare
// directory walk of the same folder:
//
//   config_benchmark [--plain] [track count...]     default 1000 10000 40000
//
// For each size: the walk (the standard recursive iterator, nothing else),
// the scan (find_audio_files), the first start (no file) and a later start
// with 10% new tracks (the first start's file, then new files added). Each
// figure is the median of three runs, in milliseconds. "config" is a start
// without its scan: the configuration's own work. --plain also times the
// plain quadratic algorithms (slow from 10,000 tracks on).
#include <windows.h>

#include <algorithm>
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

namespace fs = std::filesystem;

namespace {

double now_ms() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

template <typename Work>
double median_ms(Work work, int runs = 3) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double start = now_ms();
        work();
        times.push_back(now_ms() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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

double time_start(Load load, const std::string& folder, const std::string* ini_text) {
    std::string ini = folder + "zyn.x86.ini";
    return median_ms([&] {
        DeleteFileA(ini.c_str());
        if (ini_text) {
            write_text(ini, *ini_text);
        }
        playlist = Playlist{};
        load(folder);
    });
}

}  // namespace

int main(int argc, char** argv) {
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

    std::printf("%7s | %8s %8s %8s %8s | %8s %8s %8s %8s%s\n", "tracks", "walk", "scan", "first",
                "config", "walk+10%", "scan", "later", "config", plain ? " | plain first, later" : "");
    std::vector<double> firsts, laters;
    for (int tracks : sizes) {
        fs::path base = fs::temp_directory_path() / ("zyn-bench-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(base);
        fs::path music = base / "Music";
        fs::create_directories(music);
        std::string folder = base.string() + "\\";
        std::string music_narrow = music.string();
        add_tracks(music, 0, tracks, L"Album ");
        bare_walk(music);  // a warm cache for every figure

        double walk = median_ms([&] { bare_walk(music); });
        double scan = median_ms([&] { find_audio_files(music_narrow, AUDIO_EXTENSIONS); });
        double first = time_start(load_configuration_in, folder, nullptr);
        std::string first_file = read_text(folder + "zyn.x86.ini");

        add_tracks(music, tracks, tracks / 20, L"Album ");
        add_tracks(music, 0, tracks / 10 - tracks / 20, L"New Album ");
        bare_walk(music);
        double walk_more = median_ms([&] { bare_walk(music); });
        double scan_more = median_ms([&] { find_audio_files(music_narrow, AUDIO_EXTENSIONS); });
        double later = time_start(load_configuration_in, folder, &first_file);
        std::size_t listed = playlist.tracks.size();

        std::printf("%7d | %8.1f %8.1f %8.1f %8.1f | %8.1f %8.1f %8.1f %8.1f", tracks, walk, scan,
                    first, first - scan, walk_more, scan_more, later, later - scan_more);
        if (plain) {
            double plain_first = time_start(reference_load_configuration_in, folder, nullptr);
            double plain_later = time_start(reference_load_configuration_in, folder, &first_file);
            std::printf(" | %8.1f %8.1f", plain_first, plain_later);
        }
        std::printf("   (%zu tracks at the later start)\n", listed);
        std::fflush(stdout);
        firsts.push_back(first);
        laters.push_back(later);
        playlist = Playlist{};
        fs::remove_all(base);
    }
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        std::printf("%d -> %d tracks: first start x%.2f, later start x%.2f\n", sizes[i - 1],
                    sizes[i], firsts[i] / firsts[i - 1], laters[i] / laters[i - 1]);
    }
    return 0;
}

// Prints what the overlay's font atlas costs with the three real fonts and a
// library of Japanese track names: glyphs, texture size and build time, for
// the ranges of the names in use against whole alphabets (the Japanese
// ranges, and the emoji font's whole planes, as the fonts were loaded before).
//   font_atlas_benchmark [rounds]      (default 3; the median build is printed)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "overlay/overlay_context.h"
#include "support/benchmark_clocks.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Sixty names as a Japanese library has them: artist - title, kana and kanji.
const std::vector<std::string> JAPANESE_NAMES = [] {
    const char* artists[] = {"宇多田ヒカル", "椎名林檎", "久石譲", "坂本龍一", "中島みゆき",
                             "山下達郎"};
    const char* titles[] = {"夜明けの風", "花火", "青い空と海", "東京の雨", "さくら",
                            "星に願いを", "道の途中で", "海辺のカフカ", "白い雪", "夏の終わり"};
    std::vector<std::string> names;
    for (const char* artist : artists) {
        for (const char* title : titles) {
            names.push_back(std::string(artist) + " - " + title);
        }
    }
    return names;
}();

constexpr ImWchar EMOJI_PLANES[] = {0x1, 0x1FFFF, 0};

void place_fonts() {
    const std::pair<const char*, const char*> fonts[] = {
        {ZYN_TEST_LATIN_FONT, BASE_FONT_FILE},
        {ZYN_TEST_EMOJI_FONT, EMOJI_FONT_FILE},
        {ZYN_TEST_JAPANESE_FONT, JAPANESE_FONT_FILE},
    };
    for (const auto& [real, name] : fonts) {
        fs::create_directories(fs::path(name).parent_path());
        fs::copy_file(real, name, fs::copy_options::overwrite_existing);
    }
}

// The fonts as they were loaded before: Latin, the emoji font's planes and
// Dear ImGui's Japanese ranges.
void load_whole_alphabets(ImGuiIO& io) {
    ImFontConfig merged;
    merged.MergeMode = true;
    merged.OversampleH = 1;
    merged.OversampleV = 1;
    io.Fonts->AddFontFromFileTTF(BASE_FONT_FILE, 18.0f);
    io.Fonts->AddFontFromFileTTF(EMOJI_FONT_FILE, 12.0f, &merged, EMOJI_PLANES);
    io.Fonts->AddFontFromFileTTF(JAPANESE_FONT_FILE, 18.0f, &merged,
                                 io.Fonts->GetGlyphRangesJapanese());
}

template <typename Load>
void measure(const char* what, int rounds, Load load) {
    std::vector<double> build_ms;
    int glyphs = 0, width = 0, height = 0;
    for (int round = 0; round < rounds; ++round) {
        ImGui::CreateContext(nullptr);
        ImGuiIO& io = ImGui::GetIO();
        load(io);
        const double start = test::wall_ms();
        unsigned char* pixels = nullptr;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        build_ms.push_back(test::wall_ms() - start);
        glyphs = io.Fonts->Fonts[0]->Glyphs.Size;
        ImGui::DestroyContext();
    }
    std::sort(build_ms.begin(), build_ms.end());
    std::printf("%-26s %6d glyphs  %5d x %-5d  %7.1f MB RGBA  %8.1f ms build\n", what, glyphs,
                width, height, width * height * 4 / 1048576.0, build_ms[build_ms.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    test::print_how_this_ran();
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    test::TempFolder folder;
    test::CurrentDirectory in_folder(folder.path);
    place_fonts();
    std::printf("%zu Japanese track names, 3 fonts, median of %d builds\n", JAPANESE_NAMES.size(),
                rounds);
    measure("whole alphabets (before)", rounds, load_whole_alphabets);
    measure("names in use (after)", rounds, [](ImGuiIO& io) {
        load_overlay_fonts(*io.Fonts, glyph_ranges_in_use(JAPANESE_NAMES));
    });
    return 0;
}

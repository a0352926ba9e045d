#include <gtest/gtest.h>

#include <string>

#include "config/configuration.h"
#include "config/sound_settings.h"
#include "settings_folder.h"
#include "support/test_support.h"

namespace {

struct SoundSettings : SettingsFolderTest {};

// Read from the file as the start-up reads them: a level in LUFS or "off",
// a crossfade in seconds; anything else gives the defaults.
TEST_F(SoundSettings, TheFileGivesTheLevelAndTheCrossfadeOrTheirDefaults) {
    const struct {
        const char* lines;
        std::optional<double> level;
        std::int32_t crossfade_ms;
    } cases[] = {
        {"", -18, 0},  // no keys
        {"level = \"-23\"\ncrossfade = \"3\"\n", -23, 3000},
        {"level = \"-16.5\"\ncrossfade = \"2.5\"\n", -16.5, 2500},
        {"level = \"-14 LUFS\"\ncrossfade = \" 10 \"\n", -14, 10000},
        {"level = \"off\"\n", std::nullopt, 0},
        {"level = \"OFF\"\n", std::nullopt, 0},
        {"level = \"-70\"\ncrossfade = \"0\"\n", -70, 0},
        {"level = \"-71\"\ncrossfade = \"10.001\"\n", -18, 0},
        {"level = \"-4\"\ncrossfade = \"-1\"\n", -18, 0},
        {"level = \"-18,5\"\ncrossfade = \"3,5\"\n", -18, 0},  // no decimal comma
        {"level = \"loud\"\ncrossfade = \"3 s\"\n", -18, 0},
        {"level = \"\"\ncrossfade = \"\"\n", -18, 0},
        {"level = \"-\"\ncrossfade = \".\"\n", -18, 0},
        {"crossfade = \"99999999999999999999\"\n", -18, 0},
    };
    for (const auto& c : cases) {
        test::write_file(ini_path(), std::string("[core]\n") + c.lines + "playlist = \"Music\"\n");
        load();
        EXPECT_EQ(core_settings.level, c.level) << c.lines;
        EXPECT_EQ(core_settings.crossfade_ms, c.crossfade_ms) << c.lines;
    }
}

// What the control window sets is written in a form that reads back.
TEST_F(SoundSettings, AStoredCrossfadeReadsBackAsItWas) {
    for (const std::int32_t milliseconds : {0, 1000, 2500, 3250, 10000}) {
        test::write_file(ini_path(), "[core]\nplaylist = \"Music\"\n\n[trax]\n");
        load();
        ASSERT_TRUE(store_crossfade(milliseconds));
        EXPECT_NE(ini().find("crossfade = \"" + crossfade_text(milliseconds) + "\""),
                  std::string::npos);
        load();
        EXPECT_EQ(core_settings.crossfade_ms, milliseconds);
    }
    EXPECT_EQ(crossfade_text(2500), "2.5");
    EXPECT_EQ(crossfade_text(3000), "3");
}

}  // namespace

/*
 * Takes the shuffle choice both ways through a real file: each text written is loaded into
 * core_settings, and each stored choice is compared with the whole file.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/configuration.h"
#include "config/playlist.h"
#include "config/shuffle_setting.h"
#include "settings_folder.h"
#include "support/test_support.h"

namespace {

struct ShuffleLibrary : SettingsFolderTest {};

// Just a single 0, quoted or bare, turns shuffling off. The value is not taken as a number, so
// "00" and " 0" still shuffle, as an empty or missing one does.
TEST_F(ShuffleLibrary, TheFilePlaysInOrderFor0AloneAndShufflesOtherwise) {
    const struct {
        const char* line;
        bool shuffle;
    } cases[] = {
        {"", true},  // no key
        {"shuffle = \"0\"\n", false},
        {"shuffle = 0\n", false},
        {"shuffle = \"1\"\n", true},
        {"shuffle = \"no\"\n", true},
        {"shuffle = \"00\"\n", true},
        {"shuffle = \" 0\"\n", true},
        {"shuffle = \"\"\n", true},
    };
    for (const auto& c : cases) {
        test::write_file(ini_path(), std::string("[core]\n") + c.line + "playlist = \"Music\"\n");
        load();
        EXPECT_EQ(core_settings.shuffle, c.shuffle) << c.line;
    }
}

TEST_F(ShuffleLibrary, StoringPutsTheChoiceIntoCoreAndKeepsTheRest) {
    test::write_file(ini_path(), "[core]\nplaylist = \"Music\"\nvolume = \"60\"\n\n[trax]\n");
    load();
    ASSERT_TRUE(store_shuffle(false));
    EXPECT_EQ(test::read_file(ini_path()),
              "\xEF\xBB\xBF[core]\nshuffle = \"0\"\nplaylist = \"Music\"\nvolume = \"60\"\n\n[trax]\n");
    load();
    EXPECT_FALSE(core_settings.shuffle);
    EXPECT_EQ(core_settings.volume, 60);
    // The key exists by now, so its value changes where it stands; the first store had to add it,
    // at the head of [core].
    ASSERT_TRUE(store_shuffle(true));
    EXPECT_EQ(test::read_file(ini_path()),
              "\xEF\xBB\xBF[core]\nshuffle = \"1\"\nplaylist = \"Music\"\nvolume = \"60\"\n\n[trax]\n");
}

}  // namespace

/*
 * Takes the volume through a real file: loading turns text into core_settings, and store_volume
 * turns a number into text. The storing tests change the file after it was loaded, by an edit, a
 * read-only attribute or removal, and then look at the disk. A refused store has to return false,
 * leave a reason in GetLastError and leave the disk as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/configuration.h"
#include "config/file_replace.h"
#include "config/playlist.h"
#include "config/volume_setting.h"
#include "settings_folder.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct VolumeLibrary : SettingsFolderTest {};

// A number out of range gives the default, not the nearest limit: 101 and 250 become 25, not 100.
// Leading zeros pass ("060" is 60), but a space, a minus or a fraction spoils the whole value. The
// last case has more digits than a 64-bit integer can hold.
TEST_F(VolumeLibrary, TheFileGivesAWholeNumberFrom0To100AndOtherwise25) {
    const struct {
        const char* line;
        std::int32_t volume;
    } cases[] = {
        {"", 25},  // no key
        {"volume = \"0\"\n", 0},
        {"volume = \"100\"\n", 100},
        {"volume = 7\n", 7},
        {"volume = \"060\"\n", 60},
        {"volume = \"abc\"\n", 25},
        {"volume = \"250\"\n", 25},
        {"volume = \"101\"\n", 25},
        {"volume = \"-1\"\n", 25},
        {"volume = \"\"\n", 25},
        {"volume = \" 50\"\n", 25},
        {"volume = \"50.5\"\n", 25},
        {"volume = \"99999999999999999999\"\n", 25},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("[core]\n") + c.line + "playlist = \"Music\"\n";
        test::write_file(ini_path(), text);
        load();
        EXPECT_EQ(core_settings.volume, c.volume) << c.line;
    }
}

TEST_F(VolumeLibrary, StoringKeepsWhatThePlayerEditedWhileTheGameRan) {
    test::write_file(ini_path(), "[core]\nplaylist = \"Music\"\n\n[trax]\n");
    load();
    // The player's edits, made after the start-up wrote the file.
    test::write_file(ini_path(), "[core]\nplaylist = Rock\n[trax]\na.mp3 = IG\n");
    ASSERT_TRUE(store_volume(60));
    // Rock and a.mp3 were not in the loaded text, so they survive only if the store takes the
    // file's present content.
    EXPECT_EQ(ini(), "\xEF\xBB\xBF[core]\nvolume = \"60\"\nplaylist = \"Rock\"\n\n[trax]\n"
                     "a.mp3 = \"IG\"\n");
    ASSERT_TRUE(store_volume(0));
    EXPECT_EQ(ini(), "\xEF\xBB\xBF[core]\nvolume = \"0\"\nplaylist = \"Rock\"\n\n[trax]\n"
                     "a.mp3 = \"IG\"\n");
    load();
    EXPECT_EQ(core_settings.volume, 0);
    EXPECT_EQ(playlist.name, "Rock");
}

TEST_F(VolumeLibrary, AFileThatCannotBeWrittenOrIsGoneStaysAsItIs) {
    const std::string text = "[core]\nplaylist = \"Music\"\n";
    test::write_file(ini_path(), text);
    load();
    // Read after the load, which may rewrite the text, so that the comparison below shows the
    // store's effect alone.
    const std::string loaded = ini();
    SetFileAttributesA(ini_path().c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(store_volume(60));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ini(), loaded);
    EXPECT_FALSE(fs::exists(replacement_path(ini_path())));
    // Writable again, so that the next refusal comes from the missing file and not from the
    // attribute.
    SetFileAttributesA(ini_path().c_str(), FILE_ATTRIBUTE_NORMAL);

    // Removed by the player: not made again with nothing but the volume.
    fs::remove(ini_path());
    EXPECT_FALSE(store_volume(60));
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_FALSE(fs::exists(ini_path()));
}

}  // namespace

// What the end of the process stores: from the configuration kept in memory,
// without reading the file, and never over the player's edit.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "config/configuration.h"
#include "config/file_replace.h"
#include "config/setting_store.h"
#include "config/volume_setting.h"
#include "settings_folder.h"
#include "support/file_system_stand_in.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct StoreAtExit : SettingsFolderTest {
    void SetUp() override {
        test::write_file(ini_path(), "[core]\nplaylist = \"Music\"\n\n[trax]\na.mp3 = \"IG\"\n");
        load();
    }
};

// The end opens nothing for reading, and makes one file, ".new", renamed
// over the file; the backup stays the one the last store kept.
TEST_F(StoreAtExit, ReadsNothingAndWritesOneFile) {
    ASSERT_TRUE(store_volume(60));
    const std::string backup = test::read_file(backup_path(ini_path()));
    std::vector<std::pair<std::wstring, unsigned long>> opens;
    {
        test::FileSystemRules rules;
        rules.opens = &opens;
        test::FileSystemStandIn stand_in(rules);
        const CoreSetting settings[] = {{"volume", "70"}, {"shuffle", "0"}};
        EXPECT_TRUE(store_core_settings_at_exit(settings));
    }
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].first, root.path.wstring() + L"\\zyn.x86.ini.new");
    EXPECT_EQ(opens[0].second, static_cast<unsigned long>(GENERIC_WRITE));
    EXPECT_EQ(ini(), "\xEF\xBB\xBF[core]\nshuffle = \"0\"\nvolume = \"70\"\nplaylist = \"Music\"\n\n"
                     "[trax]\na.mp3 = \"IG\"\n");
    EXPECT_EQ(test::read_file(backup_path(ini_path())), backup);
    EXPECT_FALSE(fs::exists(replacement_path(ini_path())));
}

// The file the player saved after the last store is theirs: the end of the
// process leaves it as it is.
TEST_F(StoreAtExit, LeavesAFileThePlayerChangedSinceTheLastStore) {
    ASSERT_TRUE(store_volume(60));
    const std::string edited = "[core]\nplaylist = \"Rock\"\nvolume = \"60\"\n";
    test::write_file(ini_path(), edited);
    const CoreSetting settings[] = {{"volume", "70"}};
    EXPECT_FALSE(store_core_settings_at_exit(settings));
    EXPECT_EQ(ini(), edited);
}

DWORD WINAPI store_70(void*) { return store_volume(70); }

// The process ends while a store is in the middle of writing (its thread
// is gone): the end stores what that store was writing, and the setting.
TEST_F(StoreAtExit, CompletesAStoreThatTheEndCutOff) {
    ASSERT_TRUE(store_volume(60));
    static HANDLE writing = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    configuration_store_writing = [] {
        SetEvent(writing);
        Sleep(INFINITE);
    };
    HANDLE store = CreateThread(nullptr, 0, store_70, nullptr, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(writing, 10000), WAIT_OBJECT_0);
    TerminateThread(store, 0);
    configuration_store_writing = nullptr;
    const CoreSetting settings[] = {{"volume", "70"}};
    EXPECT_TRUE(store_core_settings_at_exit(settings));
    load();
    EXPECT_EQ(core_settings.volume, 70);
}

// A file that cannot be text mid-game (zeros a crash of another program's
// write left) is the player's to look at: no store replaces it.
TEST_F(StoreAtExit, AStoreNeverReplacesAFileThatCannotBeText) {
    const std::string zeros(30, '\0');
    test::write_file(ini_path(), zeros);
    EXPECT_FALSE(store_volume(60));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_CORRUPT));
    EXPECT_EQ(ini(), zeros);
}

}  // namespace

// A plug-in folder whose configuration file a test writes, loaded as the
// start-up loads it; the settings go back to their defaults after each test.
//
//   struct VolumeLibrary : SettingsFolderTest {};
//   test::write_file(ini_path(), "[core]\nvolume = \"60\"\n");
//   load();
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "config/configuration.h"
#include "config/playlist.h"
#include "support/test_support.h"

struct SettingsFolderTest : testing::Test {
    test::TempFolder root;

    std::string folder() const { return root.path.string() + "\\"; }
    std::string ini_path() const { return folder() + "zyn.x86.ini"; }
    std::string ini() const { return test::read_file(ini_path()); }
    void load() {
        playlist = Playlist{};
        core_settings = CoreSettings{};
        load_configuration_in(folder());
    }
    void TearDown() override {
        playlist = Playlist{};
        core_settings = CoreSettings{};
    }
};

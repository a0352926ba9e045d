#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "config/file_replace.h"
#include "support/test_support.h"

namespace {

// Each replacement keeps the contents it replaces beside, as long as they
// are sound: an empty file, or one a crash filled with NUL bytes, leaves the
// backup from before.
TEST(FileReplace, KeepsTheSoundContentsItReplacesAsTheBackup) {
    test::TempFolder folder;
    const std::string file = (folder.path / "a.ini").string();
    ASSERT_TRUE(replace_file_contents(file, "first\n"));
    EXPECT_FALSE(std::filesystem::exists(backup_path(file)));  // nothing was there
    ASSERT_TRUE(replace_file_contents(file, "second\n"));
    EXPECT_EQ(test::read_file(backup_path(file)), "first\n");
    ASSERT_TRUE(replace_file_contents(file, ""));
    EXPECT_EQ(test::read_file(backup_path(file)), "second\n");
    ASSERT_TRUE(replace_file_contents(file, "third\n"));
    EXPECT_EQ(test::read_file(backup_path(file)), "second\n");  // the empty file is not kept
    test::write_file(file, std::string("th\0\0\0\n", 6));
    ASSERT_TRUE(replace_file_contents(file, "fourth\n"));
    EXPECT_EQ(test::read_file(backup_path(file)), "second\n");
    EXPECT_EQ(test::read_file(file), "fourth\n");
    EXPECT_FALSE(std::filesystem::exists(replacement_path(file)));
    EXPECT_FALSE(std::filesystem::exists(replacement_path(backup_path(file))));
}

TEST(FileReplace, ABackupThatCannotBeWrittenDoesNotStopTheReplacement) {
    test::TempFolder folder;
    const std::string file = (folder.path / "a.ini").string();
    test::write_file(file, "old\n");
    std::filesystem::create_directory(backup_path(file));
    EXPECT_TRUE(replace_file_contents(file, "new\n"));
    EXPECT_EQ(test::read_file(file), "new\n");
    EXPECT_TRUE(std::filesystem::is_directory(backup_path(file)));
}

// A file with NUL bytes takes its backup's contents when they are sound;
// nothing else is touched.
TEST(FileReplace, ADamagedFileIsRestoredFromASoundBackupOnly) {
    struct Case {
        const char* what;
        std::string file;
        std::optional<std::string> backup;
        FileRepair repair;
        std::string after;
    };
    const std::string zeros(40, '\0');
    const Case cases[] = {
        {"zero-filled, sound backup", zeros, "kept\n", FileRepair::Restored, "kept\n"},
        {"NUL bytes in text", std::string("a = \"b\"\n\0\0", 10), "kept\n", FileRepair::Restored,
         "kept\n"},
        {"zero-filled, no backup", zeros, std::nullopt, FileRepair::Damaged, zeros},
        {"zero-filled, zero-filled backup", zeros, zeros, FileRepair::Damaged, zeros},
        {"zero-filled, empty backup", zeros, "", FileRepair::Damaged, zeros},
        {"empty", "", "kept\n", FileRepair::NotDamaged, ""},
        {"sound", "mine\n", "kept\n", FileRepair::NotDamaged, "mine\n"},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        const std::string file = (folder.path / "a.ini").string();
        test::write_file(file, c.file);
        if (c.backup) {
            test::write_file(backup_path(file), *c.backup);
        }
        EXPECT_EQ(restore_damaged_file(file), c.repair) << c.what;
        EXPECT_EQ(test::read_file(file), c.after) << c.what;
    }
    test::TempFolder folder;
    EXPECT_EQ(restore_damaged_file((folder.path / "missing.ini").string()), FileRepair::NotDamaged);
}

}  // namespace

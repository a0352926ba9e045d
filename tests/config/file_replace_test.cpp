#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "config/file_replace.h"
#include "startup/text_encoding.h"
#include "support/file_system_stand_in.h"
#include "support/test_support.h"

namespace {

// Notepad's "Unicode": UTF-16, little-endian, with its mark.
const std::string UTF16_TEXT("\xFF\xFE[\0k\0]\0\n\0", 10);

// Each replacement keeps the contents it replaces beside, as long as they
// can be text: an empty file, or one a crash filled with NUL bytes, leaves
// the backup from before.
TEST(FileReplace, KeepsTheContentsItReplacesAsTheBackupWhenTheyCanBeText) {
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
    test::write_file(file, UTF16_TEXT);
    ASSERT_TRUE(replace_file_contents(file, "fifth\n"));
    EXPECT_EQ(test::read_file(backup_path(file)), UTF16_TEXT);
    EXPECT_EQ(test::read_file(file), "fifth\n");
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

// A file that cannot be text is kept aside before anything replaces it, and
// takes its backup's contents when they are sound; nothing else is touched.
// UTF-16 with its mark is text, NUL bytes and all.
TEST(FileReplace, ADamagedFileIsKeptAsideAndRestoredFromASoundBackupOnly) {
    struct Case {
        const char* what;
        std::string file;
        std::optional<std::string> backup;
        FileRepair repair;
        std::string after;
    };
    const std::string zeros(40, '\0');
    const std::string big_endian("\xFE\xFF\0[\0k\0]\0\n", 10);
    const Case cases[] = {
        {"zero-filled, sound backup", zeros, "kept\n", FileRepair::Restored, "kept\n"},
        {"NUL bytes in text", std::string("a = \"b\"\n\0\0", 10), "kept\n", FileRepair::Restored,
         "kept\n"},
        {"UTF-16 holding a NUL character", UTF16_TEXT + std::string("\0\0", 2), "kept\n",
         FileRepair::Restored, "kept\n"},
        {"zero-filled, no backup", zeros, std::nullopt, FileRepair::Damaged, zeros},
        {"zero-filled, zero-filled backup", zeros, zeros, FileRepair::Damaged, zeros},
        {"zero-filled, empty backup", zeros, "", FileRepair::Damaged, zeros},
        {"empty", "", "kept\n", FileRepair::NotDamaged, ""},
        {"sound", "mine\n", "kept\n", FileRepair::NotDamaged, "mine\n"},
        {"UTF-16", UTF16_TEXT, "kept\n", FileRepair::NotDamaged, UTF16_TEXT},
        {"UTF-16 big-endian", big_endian, "kept\n", FileRepair::NotDamaged, big_endian},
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
        const bool damaged = c.repair == FileRepair::Restored || c.repair == FileRepair::Damaged;
        EXPECT_EQ(std::filesystem::exists(damaged_path(file)), damaged) << c.what;
        if (damaged) {
            EXPECT_EQ(test::read_file(damaged_path(file)), c.file) << c.what;
        }
    }
    test::TempFolder folder;
    EXPECT_EQ(restore_damaged_file((folder.path / "missing.ini").string()), FileRepair::NotDamaged);
    // Where it cannot be kept aside it is left as it is, backup or not.
    const std::string file = (folder.path / "a.ini").string();
    test::write_file(file, zeros);
    test::write_file(backup_path(file), "kept\n");
    std::filesystem::create_directory(damaged_path(file));
    EXPECT_EQ(restore_damaged_file(file), FileRepair::LeftAlone);
    EXPECT_EQ(test::read_file(file), zeros);
}

// A game in Program Files whose configuration file alone the player may
// write: the folder takes no ".new" file, so the file is written in place.
// One that is not there cannot be made in such a folder.
TEST(FileReplace, WhereTheFolderRefusesANewFileTheFileIsWrittenInPlace) {
    test::TempFolder folder;
    const std::string file = (folder.path / "a.ini").string();
    test::write_file(file, "a much longer old text\n");
    test::FileSystemRules rules;
    rules.refuses_new_files = folder.path.wstring();
    {
        test::FileSystemStandIn stand_in(rules);
        EXPECT_TRUE(replace_file_contents(file, "new\n"));
        EXPECT_TRUE(replace_file_contents_within(file, "newer\n", 250));
        EXPECT_FALSE(replace_file_contents((folder.path / "b.ini").string(), "new\n"));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(test::read_file(file), "newer\n");
    EXPECT_FALSE(std::filesystem::exists(replacement_path(file)));
    EXPECT_FALSE(std::filesystem::exists(folder.path / "b.ini"));
}

// Windows refuses paths of 260 characters or more without the long form: a
// deep game folder's file, its ".bak" and ".new" are written all the same.
TEST(FileReplace, ReplacesAndRestoresAFilePastThePathLimit) {
    test::TempFolder folder;
    std::filesystem::path deep = folder.path;
    for (int level = 0; level < 4; ++level) {
        deep /= std::wstring(60, L'g') + std::to_wstring(level);
    }
    std::filesystem::create_directories(deep);
    const std::string file = utf8_from_wide((deep / L"zyn.x86.ini").wstring());
    ASSERT_GT(file.size(), 260u);
    {
        test::FileSystemRules rules;
        rules.path_limit = true;
        test::FileSystemStandIn stand_in(rules);
        EXPECT_TRUE(replace_file_contents(file, "first\n"));
        EXPECT_TRUE(replace_file_contents(file, std::string(8, '\0')));
        EXPECT_EQ(restore_damaged_file(file), FileRepair::Restored);
        EXPECT_TRUE(replace_file_contents_within(file, "last\n", 250));
    }
    EXPECT_EQ(test::read_file(wide_from_utf8(file)), "last\n");
    EXPECT_EQ(test::read_file(wide_from_utf8(backup_path(file))), "first\n");
    EXPECT_EQ(test::read_file(wide_from_utf8(damaged_path(file))), std::string(8, '\0'));
}

// The end of the process writes one file, ".new" renamed over the file,
// and keeps no backup.
TEST(FileReplace, AtTheEndOfTheProcessOneFileIsWritten) {
    test::TempFolder folder;
    const std::string file = (folder.path / "a.ini").string();
    test::write_file(file, "old\n");
    ASSERT_TRUE(replace_file_contents_within(file, "new\n", 250));
    EXPECT_EQ(test::read_file(file), "new\n");
    EXPECT_FALSE(std::filesystem::exists(backup_path(file)));
    EXPECT_FALSE(std::filesystem::exists(replacement_path(file)));
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(replace_file_contents_within(file, "newer\n", 250));
    EXPECT_EQ(test::read_file(file), "new\n");
}

// A write that does not end (a disk that does not wake, a share gone) is
// given up at its bound: stood in by a pipe that nobody reads.
TEST(FileReplace, AWriteThatDoesNotEndIsGivenUpAtItsBound) {
    const wchar_t* name = L"\\\\.\\pipe\\zyn-write-within";
    HANDLE server = CreateNamedPipeW(name, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0,
                                     0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    HANDLE writer = CreateFileW(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(write_within(writer, std::string(1 << 20, 'x'), 250));
    std::cout << "given up after " << GetTickCount64() - start << " ms\n";

    test::TempFolder folder;
    HANDLE file = CreateFileW((folder.path / L"f").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_FLAG_OVERLAPPED, nullptr);
    EXPECT_TRUE(write_within(file, "whole", 250));
    CloseHandle(file);
    EXPECT_EQ(test::read_file(folder.path / L"f"), "whole");
    CloseHandle(writer);
    CloseHandle(server);
}

}  // namespace

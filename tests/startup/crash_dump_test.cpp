// The start-up guard's filter: a minidump named from local time in the
// current directory, and one message box naming it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include "message_box_watcher.h"
#include "startup/crash_dump.h"
#include "support/test_support.h"

namespace {

LONG fake_crash() {
    CONTEXT context{};
    context.ContextFlags = CONTEXT_FULL;
    RtlCaptureContext(&context);
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = reinterpret_cast<void*>(context.Eip);
    EXCEPTION_POINTERS pointers{&record, &context};
    return write_crash_dump(&pointers);
}

std::string local_time_name(std::time_t when) {
    char name[64];
    std::strftime(name, sizeof name, "zyn-%Y%m%d%H%M%S.dmp", std::localtime(&when));
    return name;
}

class CrashDump : public testing::Test {
protected:
    static void SetUpTestSuite() { start_message_box_watcher(); }
};

TEST_F(CrashDump, WritesADumpNamedFromLocalTimeAndSaysWhere) {
    test::TempFolder folder;
    test::CurrentDirectory in_folder(folder.path);
    std::size_t boxes_before = seen_message_boxes().size();

    std::time_t before = std::time(nullptr);
    EXPECT_EQ(fake_crash(), EXCEPTION_EXECUTE_HANDLER);
    std::time_t after = std::time(nullptr);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
        names.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(names.size(), 1u);
    const std::string& name = names[0];
    EXPECT_TRUE(name == local_time_name(before) || name == local_time_name(after)) << name;
    // Wine's dbghelp cannot dump a process under qemu (its SymInitialize
    // fails); the file is then empty, and the message still names it.
    std::string dump = test::read_file(folder.path / name);
    const char* way = std::getenv("ZYN_I386_WAY");
    const bool emulated = way != nullptr && std::string(way) == "qemu";
    EXPECT_TRUE((emulated && dump.empty()) || dump.substr(0, 4) == "MDMP") << dump.size() << " bytes";

    std::vector<SeenMessageBox> boxes = seen_message_boxes();
    ASSERT_EQ(boxes.size(), boxes_before + 1);
    EXPECT_EQ(boxes.back().caption, "ZYN");
    EXPECT_EQ(boxes.back().text, "A minidump has been written to " + name + ".");
}

TEST_F(CrashDump, ShowsNothingWhereNoFileCanBeCreated) {
    // Nobody may create files in /proc, not even root.
    test::CurrentDirectory in_proc("Z:\\proc");
    std::size_t boxes_before = seen_message_boxes().size();
    EXPECT_EQ(fake_crash(), EXCEPTION_EXECUTE_HANDLER);
    Sleep(300);  // time for a box to appear, if one were shown
    EXPECT_EQ(seen_message_boxes().size(), boxes_before);
}

}  // namespace

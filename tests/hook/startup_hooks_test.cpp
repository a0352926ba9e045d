// What the start-up asks of the hooking engine: it brings the engine up and,
// as its last step, turns on every hook created before.
#include <gtest/gtest.h>

#include <cstring>

#include "code_pages.h"
#include "hook/hook_table.h"
#include "startup/startup.h"
#include "support/test_support.h"

namespace {

int __attribute__((fastcall)) seven(int) { return 7; }

DWORD run_startup() {
    test::TempFolder folder;  // no known game here: universal mode
    test::CurrentDirectory cwd(folder.path);
    HANDLE thread = CreateThread(nullptr, 0, startup_thread, nullptr, 0, nullptr);
    WaitForSingleObject(thread, 60000);
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return code;
}

TEST(StartupHooks, TheStartupBringsTheEngineUp) {
    ASSERT_EQ(engine_heap, nullptr);
    ASSERT_EQ(run_startup(), 0u);
    EXPECT_NE(engine_heap, nullptr);
    EXPECT_TRUE(game_code_changed.load());
}

TEST(StartupHooks, TheStartupEndsWithEveryHookOn) {
    // A hook created before the end, as the start-up's own steps create them.
    ASSERT_EQ(hook_engine_init(), hook_ok);
    test::CodePages page;
    std::memset(page.base, 0xCC, page.size);
    std::uint8_t* target = test::put(page.base + 0x10, test::hex("8B FF 55 8B EC 31 C0 5D C3"));
    ASSERT_EQ(hook_create(target, reinterpret_cast<void*>(seven), nullptr), hook_ok);

    ASSERT_EQ(run_startup(), 0u);
    EXPECT_TRUE(hook_table.entries[0].enabled);
    EXPECT_EQ(reinterpret_cast<int(__attribute__((fastcall)) *)(int)>(target)(0), 7);
    EXPECT_TRUE(game_code_changed.load());
}

}  // namespace

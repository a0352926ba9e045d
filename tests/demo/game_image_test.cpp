// The game's image as the plug-in meets it: functions at the fixed addresses
// with the game's calling conventions, and code that the patches redirect.
#include <gtest/gtest.h>

#include <cstring>

#include "game_image.h"
#include "startup/host_game.h"

namespace {

// The tests read, call and patch fixed addresses directly, so they need the image in place: a
// failed ASSERT in SetUp keeps the test's body from running.
class GameImage : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(map_game_image());
        // The tests count the recorded calls exactly and pick them by index, so a call left over
        // from before would shift them all.
        clear_game_calls();
    }
};

TEST_F(GameImage, FunctionsBeginWithAFramePrologue) {
    for (std::uintptr_t function : {host::LOAD_PACKAGE, host::BANNER_IS_LOADED, host::BANNER_LOAD,
                                    host::BANNER_OBJECT, host::BANNER_SET_TEXTS}) {
        EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(function), "\x55\x8B\xEC", 3), 0)
            << std::hex << function;
    }
}

TEST_F(GameImage, TheBannerFunctionsAnswerInTheGamesConventions) {
    using IsLoaded = std::uint8_t(__cdecl*)(const char*);
    using Load = void(__cdecl*)(int, const char*, int, int, int);
    using Object = void*(__cdecl*)(const char*);
    using SetTexts = void(__thiscall*)(void*, const char*, const char*, const char*);
    // The casts carry the calling conventions. With __cdecl the caller removes the arguments; with
    // __thiscall the object travels in ECX and the callee removes the rest. A wrong type here
    // would upset the stack or misplace the object.
    auto is_loaded = reinterpret_cast<IsLoaded>(host::BANNER_IS_LOADED);
    auto load = reinterpret_cast<Load>(host::BANNER_LOAD);
    auto object = reinterpret_cast<Object>(host::BANNER_OBJECT);
    auto set_texts = reinterpret_cast<SetTexts>(host::BANNER_SET_TEXTS);

    EXPECT_EQ(object("Chyron_FE.fng"), nullptr);
    EXPECT_EQ(is_loaded("Chyron_FE.fng"), 0);
    load(14, "Chyron_FE.fng", 0, 0, 0);
    EXPECT_EQ(is_loaded("Chyron_FE.fng"), 1);
    void* banner = object("Chyron_FE.fng");
    ASSERT_NE(banner, nullptr);
    // A callee that failed to remove its three arguments would unbalance this
    // frame, and the loop would not survive many calls.
    for (int i = 0; i < 1000; ++i) {
        set_texts(banner, "Title", "Artist", "Music");
    }

    std::vector<GameCall> calls = game_calls();
    // Five calls came before the loop: object, is_loaded, load, is_loaded, object. With the 1000
    // of set_texts that makes 1005, and puts the load at index 2 and the object call that found
    // the banner at index 4.
    ASSERT_EQ(calls.size(), 1005u);
    EXPECT_EQ(calls[2].function, host::BANNER_LOAD);
    EXPECT_EQ(calls[2].args, (std::vector<std::string>{"14", "Chyron_FE.fng", "0", "0", "0"}));
    EXPECT_EQ(calls[4].result, reinterpret_cast<std::uint32_t>(banner));
    EXPECT_EQ(calls.back().function, host::BANNER_SET_TEXTS);
    // The object counts as the first argument, recorded as its address in decimal, ahead of the
    // three texts.
    EXPECT_EQ(calls.back().args,
              (std::vector<std::string>{std::to_string(reinterpret_cast<std::uint32_t>(banner)),
                                        "Title", "Artist", "Music"}));
}

TEST_F(GameImage, PackageLoadsAreRecordedWithTheirArgumentsAndResult) {
    std::uint32_t first = load_package(5, "LS_THXMovie.fng", 6);
    std::uint32_t second = load_package(0, "FrontEnd.fng", 0);
    // The results have to differ, or the check of calls[0].result could not tell the first load
    // from the second.
    EXPECT_NE(first, second);
    std::vector<GameCall> calls = game_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, host::LOAD_PACKAGE);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"5", "LS_THXMovie.fng", "6"}));
    EXPECT_EQ(calls[0].result, first);
}

TEST_F(GameImage, PatchBytesRedirectTheGamesCode) {
    // The baseline: every place gives 1 before patching, so the 0 and the 2s further down come
    // from the written bytes.
    PatchedPaths before = run_patched_places();
    EXPECT_EQ(before.return_patch, 1);
    EXPECT_EQ(before.short_jump, 1);
    EXPECT_EQ(before.jump_1, 1);
    EXPECT_EQ(before.jump_2, 1);

    // Run while the image is still unpatched: EBX, EBP and the marker on the stack must come out
    // as they went in, and an esp_offset of 0 means the stack is balanced.
    ResumeState original = run_handler_jump();
    EXPECT_EQ(original.eax, ORIGINAL_EAX);
    EXPECT_EQ(original.ebx, ENTRY_EBX);
    EXPECT_EQ(original.ebp, ENTRY_EBP);
    EXPECT_EQ(original.esp_offset, 0u);
    EXPECT_EQ(original.stack_marker, STACK_MARKER);

    // At the return and the short jump only one byte is replaced, so the short jump uses the
    // displacement byte already in the image.
    auto bytes = [](std::uintptr_t at) { return reinterpret_cast<std::uint8_t*>(at); };
    *bytes(host::PATCH_RETURN) = 0xC3;
    *bytes(host::PATCH_SHORT_JUMP) = 0xEB;
    for (std::uintptr_t at : {host::PATCH_JUMP_1, host::PATCH_JUMP_2}) {
        *bytes(at) = 0xE9;
        // A near jump counts from its own end, five bytes on: the target is at + 5 + 0xB3, that is
        // at + 0xB8. memcpy writes it because at + 1 need not be aligned for a 32-bit value.
        std::uint32_t displacement = 0xB3;
        std::memcpy(bytes(at + 1), &displacement, 4);
    }
    PatchedPaths after = run_patched_places();
    EXPECT_EQ(after.return_patch, 0);  // returns at once, EAX untouched
    EXPECT_EQ(after.short_jump, 2);
    EXPECT_EQ(after.jump_1, 2);
    EXPECT_EQ(after.jump_2, 2);
}

}  // namespace

// The game patches and the package hook, written into the game's image in
// this process, and the game's code run through them.
#include <gtest/gtest.h>

#include <cstring>

#include "game_image.h"
#include "hook/hook_table.h"
#include "player/player.h"
#include "startup/game_patches.h"
#include "startup/host_game.h"

namespace {

const PackageList no_movies;
const PackageList movies(host::INTRO_MOVIE_PACKAGES.begin(), host::INTRO_MOVIE_PACKAGES.end());

class GamePatches : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(map_game_image());
        game_id = HOSTED_GAME;
        hook_engine_init();
        apply_game_patches();
        ASSERT_EQ(hook_enable(all_hooks), hook_ok);
    }
    void TearDown() override { game_id = HOSTED_GAME; }
};

std::string bytes_at(std::uintptr_t address, int length) {
    return std::string(reinterpret_cast<const char*>(address), length);
}

TEST_F(GamePatches, WritesTheFivePlacesAndJumpsToTheHandlerWhereverItIs) {
    EXPECT_EQ(bytes_at(host::PATCH_RETURN, 1), "\xC3");
    EXPECT_EQ(bytes_at(host::PATCH_SHORT_JUMP, 2), "\xEB\x06");  // displacement kept
    EXPECT_EQ(bytes_at(host::PATCH_JUMP_1, 5), std::string("\xE9\xB3\x00\x00\x00", 5));
    EXPECT_EQ(bytes_at(host::PATCH_JUMP_2, 5), std::string("\xE9\xB3\x00\x00\x00", 5));
    EXPECT_EQ(*reinterpret_cast<const std::uint8_t*>(host::PATCH_HANDLER_JUMP), 0xE9);
    std::int32_t displacement;
    std::memcpy(&displacement, reinterpret_cast<const void*>(host::PATCH_HANDLER_JUMP + 1), 4);
    EXPECT_EQ(host::HANDLER_RESUME + displacement,
              reinterpret_cast<std::uintptr_t>(&jump_patch_handler));

    PatchedPaths paths = run_patched_places();
    EXPECT_EQ(paths.return_patch, 0);  // returned at once, EAX as it came
    EXPECT_EQ(paths.short_jump, 2);
    EXPECT_EQ(paths.jump_1, 2);
    EXPECT_EQ(paths.jump_2, 2);
}

// The arithmetic flags that `sub eax, 1` leaves for a given EAX.
std::uint32_t flags_of_minus_one(std::uint32_t value) {
    std::uint32_t flags;
    asm("subl $1, %1\n\tpushfl\n\tpopl %0" : "=r"(flags), "+r"(value) : : "cc");
    return flags & 0x8d5;
}

TEST_F(GamePatches, TheHandlerResumesWithGameIdMinusOneAndClearsTheVariablesInGame1) {
    for (GameId id : {1, 0, 2, -1}) {
        game_id = id;
        *reinterpret_cast<std::uint32_t*>(host::VARIABLE_1) = 0xAAAAAAAA;
        *reinterpret_cast<std::uint32_t*>(host::VARIABLE_2) = 0xBBBBBBBB;
        ResumeState state = run_handler_jump();
        SCOPED_TRACE(id);
        EXPECT_EQ(state.eax, static_cast<std::uint32_t>(id - 1));
        EXPECT_EQ(state.eflags, flags_of_minus_one(id));
        EXPECT_EQ(state.ebx, ENTRY_EBX);
        EXPECT_EQ(state.ecx, ENTRY_ECX);
        EXPECT_EQ(state.edx, ENTRY_EDX);
        EXPECT_EQ(state.esi, ENTRY_ESI);
        EXPECT_EQ(state.edi, ENTRY_EDI);
        EXPECT_EQ(state.ebp, ENTRY_EBP);
        EXPECT_EQ(state.esp_offset, 0u);
        EXPECT_EQ(state.stack_marker, STACK_MARKER);
        bool cleared = id == HOSTED_GAME;
        EXPECT_EQ(read_game_word(host::VARIABLE_1), cleared ? 0u : 0xAAAAAAAAu);
        EXPECT_EQ(read_game_word(host::VARIABLE_2), cleared ? 0u : 0xBBBBBBBBu);
    }
}

TEST_F(GamePatches, IntroMoviesHoldTheMusicAndEveryOtherPackageReleasesIt) {
    struct Case {
        const PackageList* list;
        const char* package;
        bool paused;
    } cases[] = {
        {&movies, "LS_EAlogo.fng", true},
        {&movies, "UG_LS_IntroFMV.fng", true},
        {&movies, "ls_ealogo.fng", false},
        {&movies, "LS_EAlogo.fng2", false},
        {&movies, "LS_EAlogo", false},
        {&movies, "FrontEnd.fng", false},
        {&no_movies, "LS_EAlogo.fng", false},  // before the player filled the list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package);
        intro_movies = c.list;
        player.paused = !c.paused;
        clear_game_calls();
        std::uint32_t result = load_package(11, c.package, 22);
        EXPECT_EQ(player.paused.load(), c.paused);
        std::vector<GameCall> calls = game_calls();
        ASSERT_EQ(calls.size(), 1u);  // the game's function, once
        EXPECT_EQ(calls[0].args, (std::vector<std::string>{"11", c.package, "22"}));
        EXPECT_EQ(calls[0].result, result);
    }
    intro_movies = &no_movies;
}

// The package hook is on as soon as it is made, before the configuration
// and the library's scan: packages the game loads meanwhile (a short intro,
// then its menu) leave the music as they would once the start-up is over.
TEST(GamePatchesBeforeTheScan, ThePackageHookIsOnAsSoonAsItIsMade) {
    ASSERT_TRUE(map_game_image());
    game_id = HOSTED_GAME;
    hook_engine_init();
    apply_game_patches();  // and no enable-all yet
    EXPECT_TRUE(hold_music_at_start.load());
    intro_movies = &movies;
    load_package(0, "LS_EAlogo.fng", 0);
    EXPECT_TRUE(hold_music_at_start.load());
    load_package(0, "FrontEnd.fng", 0);
    EXPECT_FALSE(hold_music_at_start.load());
    intro_movies = &no_movies;
}

}  // namespace

// What the plug-in knows of its host games: the executables it recognises
// and, for the one it is built for (game 1, "SPEED2.exe"), the fixed
// addresses in that executable's image that it patches, hooks, reads and
// calls.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Index into known_games, or UNIVERSAL_MODE when none of them was found.
using GameId = std::int32_t;
constexpr GameId UNIVERSAL_MODE = -1;
// Host-specific behaviour is tied to this game.
constexpr GameId HOSTED_GAME = 1;

// Detection order: the first name present in the current directory wins.
extern const std::vector<std::string> known_games;

// Set once by the start-up's game detection, before any reader runs.
extern GameId game_id;
// The game patches are written while this equals 1; nothing changes it.
extern std::int32_t game_patch_switch;

namespace host {

// Code bytes overwritten by the game patches.
constexpr std::uintptr_t PATCH_RETURN = 0x4ac950;
constexpr std::uintptr_t PATCH_SHORT_JUMP = 0x534535;
constexpr std::uintptr_t PATCH_JUMP_1 = 0x4b6eda;
constexpr std::uintptr_t PATCH_JUMP_2 = 0x4c347b;
constexpr std::uintptr_t PATCH_HANDLER_JUMP = 0x57eda3;
// Where the game goes on after the jump-patch handler.
constexpr std::uintptr_t HANDLER_RESUME = 0x57eda8;

// The game's package-loading function (three stack arguments, caller cleans;
// the second is the package file name).
constexpr std::uintptr_t LOAD_PACKAGE = 0x537980;

// 32-bit game variables that the jump-patch handler clears.
constexpr std::uintptr_t VARIABLE_1 = 0x83aa30;
constexpr std::uintptr_t VARIABLE_2 = 0x83aa34;

// The game's flow state: a byte for the player, a 32-bit value for the banner.
constexpr std::uintptr_t FLOW_STATE = 0x8654a4;

// The now-playing banner's functions.
constexpr std::uintptr_t BANNER_IS_LOADED = 0x52cf60;    // cdecl (package) -> byte
constexpr std::uintptr_t BANNER_LOAD = 0x555f50;         // cdecl (14, package, 0, 0, 0)
constexpr std::uintptr_t BANNER_OBJECT = 0x51bd10;       // cdecl (package) -> object or 0
constexpr std::uintptr_t BANNER_SET_TEXTS = 0x4ac880;    // thiscall (title, artist, playlist)

// Intro-movie packages of game 1, in the game's order; the music holds while
// one of them loads.
constexpr std::array<const char*, 5> INTRO_MOVIE_PACKAGES = {
    "LS_PSAMovie.fng", "LS_THXMovie.fng", "LS_EAlogo.fng", "LS_BlankMovie.fng",
    "UG_LS_IntroFMV.fng",
};

}  // namespace host

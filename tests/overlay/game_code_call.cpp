/*
 * Loads the game's DLL at the first call, keeps its one export, and passes every function and its
 * arguments through it.
 */
#include "overlay/game_code.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

std::uintptr_t call_as_game(const void* function, std::initializer_list<std::uintptr_t> args) {
    using Call = std::uintptr_t(WINAPI*)(const void*, int, const std::uintptr_t*);
    static const Call call = [] {
        HMODULE game = LoadLibraryA(ZYN_GAME_CODE);
        EXPECT_NE(game, nullptr) << ZYN_GAME_CODE;
        // The @12 is stdcall's decoration: three arguments of four bytes each.
        return reinterpret_cast<Call>(
            reinterpret_cast<void*>(GetProcAddress(game, "zyn_call_as_game@12")));
    }();
    EXPECT_NE(call, nullptr);
    const std::vector<std::uintptr_t> values(args);
    return call ? call(function, static_cast<int>(values.size()), values.data()) : 0;
}

// Calls made from the game's own code (tests/overlay/game_code.cpp, a DLL of
// its own): the hooks on the game's input treat them as the game's, where a
// call from the test program is the plug-in's own. Functions of the stdcall
// convention with up to five arguments of a pointer's size; the result as
// the function left it in EAX.
//
//   const auto state = static_cast<SHORT>(call_as_game(&GetAsyncKeyState, {'A'}));
#pragma once

#include <cstdint>
#include <initializer_list>

std::uintptr_t call_as_game(const void* function, std::initializer_list<std::uintptr_t> args);

template <typename Function>
std::uintptr_t call_as_game(Function* function, std::initializer_list<std::uintptr_t> args) {
    return call_as_game(reinterpret_cast<const void*>(function), args);
}

// The game's own code, for the tests of the hooks on its input: a DLL apart
// from the test program, whose calls the hooks take for the game's, where
// the test program's calls are the plug-in's own.
//
//   call_as_game(GetAsyncKeyState, {'A'});   (tests/overlay/game_code.h)
#include <windows.h>

#include <cstdint>

namespace {

using Arg = std::uintptr_t;

template <typename... Args>
Arg call(const void* function, Args... args) {
    // Through a volatile result: a call, never a jump, so that the callee's
    // return address lies in this DLL.
    volatile Arg result = reinterpret_cast<Arg(WINAPI*)(Args...)>(const_cast<void*>(function))(args...);
    return result;
}

}  // namespace

extern "C" __declspec(dllexport) Arg WINAPI zyn_call_as_game(const void* function, int count,
                                                             const Arg* a) {
    switch (count) {
    case 0: return call(function);
    case 1: return call(function, a[0]);
    case 2: return call(function, a[0], a[1]);
    case 3: return call(function, a[0], a[1], a[2]);
    case 4: return call(function, a[0], a[1], a[2], a[3]);
    case 5: return call(function, a[0], a[1], a[2], a[3], a[4]);
    default: return 0;
    }
}

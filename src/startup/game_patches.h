// The game's code changes for game 1: five byte patches, one of them a jump
// into jump_patch_handler, and a hook on the game's package loading that
// holds the music while an intro movie plays.
//
//   apply_game_patches();      // start-up thread, once, game 1 only
#pragma once

#include <cstdint>

// Writes the patches in their order and creates and enables the package
// hook; with the hook in place the player starts with the music held until a
// package that is not an intro movie, whenever the game loads it. Writes are
// plain stores into the game's code.
void apply_game_patches();

// Takes the place of the game's package function (cdecl, three arguments,
// the second a package file name): an intro movie pauses the music, any
// other package resumes it, then the game's function runs.
extern "C" std::uint32_t __cdecl package_hook(std::uint32_t first, const char* name,
                                              std::uint32_t third);

// The game's own package function, through the hook's trampoline.
extern void* package_trampoline;

// Entered by the game's jump at 0x57eda3, never called. In game 1 it clears
// the two game variables; it leaves at 0x57eda8 with EAX = game_id - 1 and
// the flags of that subtraction, every other register and the stack as they
// came.
extern "C" void jump_patch_handler() asm("zyn_jump_patch_handler");

#include "startup/game_patches.h"

#include <cstring>

#include "hook/hook_table.h"
#include "player/player.h"
#include "startup/host_game.h"
#include "startup/startup.h"

void* package_trampoline = nullptr;

// Read by the handler's indirect jump: a relative jump to a fixed address
// would be wrong once the library is relocated.
extern "C" {
std::uintptr_t handler_resume_address asm("zyn_handler_resume_address") = host::HANDLER_RESUME;
}

// sub sets the flags the game's code expects; mov leaves them alone.
asm(R"(
    .text
    .globl zyn_jump_patch_handler
zyn_jump_patch_handler:
    movl _game_id, %eax
    subl $1, %eax
    jnz 1f
    movl $0, 0x83aa30
    movl $0, 0x83aa34
1:
    jmp *zyn_handler_resume_address
)");

namespace {

void write_byte(std::uintptr_t address, std::uint8_t value) {
    *reinterpret_cast<volatile std::uint8_t*>(address) = value;
}

void write_word(std::uintptr_t address, std::uint32_t value) {
    std::memcpy(reinterpret_cast<void*>(address), &value, sizeof value);
}

bool is_intro_movie(const char* name) {
    for (const char* movie : *intro_movies.load()) {
        if (std::strcmp(movie, name) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

void apply_game_patches() {
    write_byte(host::PATCH_RETURN, 0xC3);
    write_byte(host::PATCH_SHORT_JUMP, 0xEB);
    write_byte(host::PATCH_JUMP_1, 0xE9);
    write_word(host::PATCH_JUMP_1 + 1, 0xB3);
    write_byte(host::PATCH_JUMP_2, 0xE9);
    write_word(host::PATCH_JUMP_2 + 1, 0xB3);
    // From the next store on the game can jump into this library.
    keep_library_loaded();
    write_byte(host::PATCH_HANDLER_JUMP, 0xE9);
    write_word(host::PATCH_HANDLER_JUMP + 1,
               reinterpret_cast<std::uintptr_t>(&jump_patch_handler) - host::HANDLER_RESUME);

    void* const target = reinterpret_cast<void*>(host::LOAD_PACKAGE);
    if (hook_create(target, reinterpret_cast<void*>(&package_hook), &package_trampoline) ==
        hook_ok) {
        // On at once, not with the other hooks at the end of the start-up: the
        // game may play its intro and load its menu while a large library is
        // still being scanned, and the music must start as they leave it.
        hold_music_at_start = true;
        hook_enable(target);
    }
}

extern "C" std::uint32_t __cdecl package_hook(std::uint32_t first, const char* name,
                                              std::uint32_t third) {
    if (is_intro_movie(name)) {
        pause_music();
    } else {
        resume_music();
    }
    using PackageFunction = std::uint32_t(__cdecl*)(std::uint32_t, const char*, std::uint32_t);
    return reinterpret_cast<PackageFunction>(package_trampoline)(first, name, third);
}

// A stand-in for the game's executable image: maps the region the game's code
// and data occupy (0x400000 upwards) in the calling process and places there,
// at the fixed addresses the plug-in uses, small functions with ordinary
// compiler-like prologues that record every call, the code the game patches
// touch, and the game variables. The demo host and tests use it; the process
// must be linked with ZYN_GAME_IMAGE_LINK_OPTIONS (demo/CMakeLists.txt).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Maps and fills the region once; false when the addresses are taken.
bool map_game_image();

// One call of a game function: its address, its arguments as text (numbers in
// decimal, names as they were passed) and its result.
struct GameCall {
    std::uintptr_t function;
    std::vector<std::string> args;
    std::uint32_t result;
};

// Every call so far, in order, from any thread.
std::vector<GameCall> game_calls();
void clear_game_calls();

// Calls the game's package-loading function as the game does.
std::uint32_t load_package(std::uint32_t first, const char* name, std::uint32_t third);

void set_flow_state(std::uint32_t value);
std::uint32_t read_game_word(std::uintptr_t address);

// Runs the code at the four simply patched places; each answers 1 when it took
// the game's original path and 2 when it took the path the patch makes.
struct PatchedPaths {
    int return_patch;   // 0x4ac950
    int short_jump;     // 0x534535
    int jump_1;         // 0x4b6eda
    int jump_2;         // 0x4c347b
};
PatchedPaths run_patched_places();

// Enters the game's code at 0x57eda3 with known registers and a marker on the
// stack, and records the machine state on arrival at 0x57eda8.
struct ResumeState {
    std::uint32_t eax, ebx, ecx, edx, esi, edi, ebp;
    std::uint32_t esp_offset;     // arrival ESP minus ESP at the jump; 0 when intact
    std::uint32_t eflags;         // arithmetic flags only
    std::uint32_t stack_marker;   // the word the host pushed before the call
};
constexpr std::uint32_t ENTRY_EAX = 0x77777777;
constexpr std::uint32_t ORIGINAL_EAX = 0x55555555;  // what the unpatched code loads
constexpr std::uint32_t ENTRY_EBX = 0x11111111, ENTRY_ECX = 0x22222222, ENTRY_EDX = 0x33333333,
                        ENTRY_ESI = 0x44444444, ENTRY_EDI = 0x66666666, ENTRY_EBP = 0x12345678;
constexpr std::uint32_t STACK_MARKER = 0xC0FFEE00;
ResumeState run_handler_jump();

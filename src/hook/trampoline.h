// Moves the first instructions of a function into a trampoline, so that the
// function can be patched with a jump and its own behaviour still be run.
//
//   TrampolineJob job{};
//   job.target = function;  job.detour = detour;  job.trampoline = alloc_code_slot();
//   if (build_trampoline(&job)) { /* calling job.trampoline runs `function` */ }
//
// Relative calls and jumps are re-aimed at their old destinations; a short
// conditional branch becomes a long one. The patch is a 5-byte jump at the
// target; a target shorter than that, ended by a return or jump, is patched
// in the hot-patch form instead when the 5 bytes above it are filler: a 2-byte
// short jump at the target leads to a 5-byte jump above it. A target that
// another program has hooked in that form is patched in it too: the long
// jump above becomes ours, and the trampoline leads where it led.
// 32-bit x86 code only. Called under the hooking engine's lock.
#pragma once

#include <cstdint>

constexpr unsigned TRAMPOLINE_MAX_BYTES = 32;
constexpr unsigned TRAMPOLINE_MAX_INSTRUCTIONS = 8;
constexpr unsigned PATCH_SIZE = 5;          // E9 and a 32-bit displacement
constexpr unsigned HOT_PATCH_JUMP_SIZE = 2; // EB F9 at the target

struct TrampolineJob {
    void* target;      // in: the function to hook
    void* detour;      // in: carried along for the hook, not used here
    void* trampoline;  // in: a 32-byte code slot to build into
    bool patch_above;  // out: the hot-patch form is needed
    std::uint8_t ip_count;  // out: pairs recorded in the two lists below
    // out: instruction starts in the target and their copies in the
    // trampoline, as offsets; the last pair maps the end of the moved
    // instructions to the jump back, when there is one.
    std::uint8_t old_offsets[TRAMPOLINE_MAX_INSTRUCTIONS];
    std::uint8_t new_offsets[TRAMPOLINE_MAX_INSTRUCTIONS];
};

// Builds the trampoline; false when the target's first instructions cannot be
// moved (invalid or too many instructions, too long, a loop leaving the first
// bytes, a branch inside the first bytes across an instruction that had to
// change length, or a target too short for either patch form). Writes nothing
// outside the slot.
bool build_trampoline(TrampolineJob* job);

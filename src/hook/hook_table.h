// Inline hooks on functions of this process: the engine's face.
//
//   hook_engine_init();
//   void* original = nullptr;
//   if (hook_create(target, detour, &original) == hook_ok) {
//       hook_enable(target);            // or hook_enable(all_hooks) later
//   }
//   // in the detour: reinterpret_cast<Fn*>(original)(args...) runs the target
//
// Creating a hook moves the target's first instructions into a trampoline;
// enabling writes a jump to the detour over them, disabling puts the bytes
// back. While a jump is written every other thread of the process is
// suspended, and a thread standing at the start of a moved instruction is
// moved between the target and the trampoline. Hooks are never removed.
// Every operation may be called from any thread; they are serialised by a
// spin lock.
#pragma once

#include <windows.h>

#include <cstdint>

#include "hook/trampoline.h"

enum HookStatus : std::int32_t {
    hook_ok = 0,
    engine_already_up = 1,  // hook_engine_init: already initialised
    engine_not_up = 2,      // hook_engine_init has not run
    hook_exists = 3,        // a hook on this target was created before
    hook_missing = 4,       // no hook on this target
    hook_already_on = 5,
    hook_already_off = 6,
    not_executable = 7,     // target or detour not in executable memory
    cannot_relocate = 8,    // the target's first instructions cannot be moved
    out_of_memory = 9,      // heap, code slot, table, thread snapshot or list
    protect_failed = 10,    // the target's protection could not be changed
};

// The target that stands for every hook in hook_enable and hook_disable.
inline void* const all_hooks = nullptr;

struct HookEntry {
    void* target;
    void* detour;
    void* trampoline;  // calling it runs the target's own behaviour
    void** original;   // where the creator keeps the trampoline's address; may be null
    // The bytes enabling overwrites, as they were at creation: the target's
    // first 5, or in the hot-patch form the 5 above it and its first 2.
    std::uint8_t backup[8];
    bool patch_above : 1;
    bool enabled : 1;
    // Its patch was written during the current freezing: the thaw moves the
    // threads for it.
    bool written : 1;
    std::uint8_t ip_count : 4;
    std::uint8_t old_offsets[TRAMPOLINE_MAX_INSTRUCTIONS];  // instruction starts in the target
    std::uint8_t new_offsets[TRAMPOLINE_MAX_INSTRUCTIONS];  // and in the trampoline
};

// Entries in creation order, from engine_heap; capacity doubles from 32.
struct HookTable {
    HookEntry* entries;
    std::uint32_t capacity;
    std::uint32_t count;
};

extern HookTable hook_table;
// The engine's private heap; not null once the engine is initialised.
extern HANDLE engine_heap;

// hook_ok, engine_already_up or out_of_memory.
HookStatus hook_engine_init();

// Creates a disabled hook and stores the trampoline's address in `original`
// (may be null). hook_ok, engine_not_up, not_executable, hook_exists,
// out_of_memory or cannot_relocate.
HookStatus hook_create(void* target, void* detour, void** original);

// `target` or all_hooks. hook_ok, engine_not_up, hook_missing,
// hook_already_on (hook_already_off), out_of_memory or protect_failed. With
// all_hooks every hook not yet in the wanted state is changed, with one
// freezing of the threads; the first failing write stops there.
HookStatus hook_enable(void* target);
HookStatus hook_disable(void* target);

// Whether the jump to `detour` stands at `target`, in either form. Reads the
// target's bytes alone, without the lock: cheap enough for every frame.
bool hook_in_place(const void* target, const void* detour);

// Another program's hook that later put back the bytes it had saved has
// written over our jump with the function's own code: the trampoline is
// built anew from the code there now (in a new slot: a thread may still run
// the old one), the creator's original pointer is set to it, and the jump is
// written again. hook_ok; engine_not_up, hook_missing; hook_already_on when
// our jump is still there, or when another jump stands at the target (a hook
// placed after ours, whose own trampoline may lead to ours: hooking it again
// would loop); hook_already_off for a disabled hook; cannot_relocate,
// out_of_memory or protect_failed.
HookStatus hook_put_back(void* target);

// Writes the jump (enable) or restores the backup, records the new state and
// marks the entry written for the thaw. The caller holds the lock and has the
// other threads frozen. On failure nothing changes.
HookStatus write_hook_patch(HookEntry& entry, bool enable);

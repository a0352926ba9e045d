// Suspends every other thread of the process while the hooking engine
// rewrites code, and moves a suspended thread whose instruction pointer
// stands at the start of a moved instruction between the target and the
// trampoline, so that no thread resumes inside a rewritten instruction.
//
//   ThreadList frozen{};
//   if (freeze_threads(&frozen) == hook_ok) {
//       ... write_hook_patch(hook_table.entries[i], enable) ...
//       thaw_threads(&frozen);   // moves the threads for what was written
//   }
//
// Threads are moved only for the entries whose patch was written while they
// were frozen, and only then: a write that fails leaves every thread where it
// stood, the old bytes still being there. Called with the engine lock held.
// Threads started after the snapshot are not frozen; the calling thread never
// is.
#pragma once

#include <windows.h>

#include <cstdint>

#include "hook/hook_table.h"

// The ids of the threads suspended by one freezing, from engine_heap.
struct ThreadList {
    DWORD* ids;
    std::uint32_t capacity;
    std::uint32_t count;
};

// Snapshot, then suspend. hook_ok, or out_of_memory with nothing suspended.
HookStatus freeze_threads(ThreadList* list);

// Moves the threads of the list for the entries written since the freezing
// (HookEntry::written), resumes them, frees the list and clears the marks.
void thaw_threads(ThreadList* list);

// The two halves of freeze_threads. The first lists the other threads of the
// process from a thread snapshot; the second suspends each thread it can open,
// keeping in the list only the threads it suspended.
HookStatus list_other_threads(ThreadList* list);
void suspend_threads(ThreadList* list);

// Moves one suspended thread's instruction pointer for the entries marked
// written: into the trampoline for an entry now enabled, back into the
// target for one now disabled.
void move_thread_ip(HANDLE thread);

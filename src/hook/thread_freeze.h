// Suspends every other thread of the process while the hooking engine
// rewrites code, and moves a suspended thread whose instruction pointer
// stands at the start of a moved instruction between the target and the
// trampoline, so that no thread resumes inside a rewritten instruction.
//
//   ThreadList frozen{};
//   if (freeze_threads(&frozen, index, FreezeAction::enable) == hook_ok) {
//       ... write the patch of hook_table.entries[index] ...
//       thaw_threads(&frozen);
//   }
//
// Called with the engine lock held. Threads started after the snapshot are
// not frozen; the calling thread never is.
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

// enable: move threads from the target into the trampoline; disable: back.
enum class FreezeAction { enable, disable };

// Stands for every entry of hook_table where an entry index is asked for.
constexpr std::uint32_t ALL_ENTRIES = 0xFFFFFFFF;

// Snapshot, then suspend and move. hook_ok, or out_of_memory with nothing
// suspended.
HookStatus freeze_threads(ThreadList* list, std::uint32_t entry, FreezeAction action);

// Resumes the threads of the list and frees it.
void thaw_threads(ThreadList* list);

// The two halves of freeze_threads. The first lists the other threads of the
// process from a thread snapshot; the second suspends each thread it can open
// and moves it, keeping in the list only the threads it suspended.
HookStatus list_other_threads(ThreadList* list);
void suspend_threads(ThreadList* list, std::uint32_t entry, FreezeAction action);

// Moves one suspended thread's instruction pointer for the hooks in range
// whose enabled state differs from the action's.
void move_thread_ip(HANDLE thread, std::uint32_t entry, FreezeAction action);

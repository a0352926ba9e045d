#include "hook/thread_freeze.h"

#include <tlhelp32.h>

#include <cstddef>

namespace {

constexpr DWORD THREAD_RIGHTS =
    THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT | THREAD_QUERY_INFORMATION;
constexpr std::uint32_t FIRST_LIST_CAPACITY = 128;
// A snapshot entry that reaches the owner-process field.
constexpr DWORD ENTRY_WITH_OWNER =
    offsetof(THREADENTRY32, th32OwnerProcessID) + sizeof(THREADENTRY32::th32OwnerProcessID);

void free_list(ThreadList* list) {
    if (list->ids != nullptr) {
        HeapFree(engine_heap, 0, list->ids);
    }
    *list = ThreadList{};
}

bool append(ThreadList* list, DWORD id) {
    if (list->count == list->capacity) {
        std::uint32_t capacity = list->ids == nullptr ? FIRST_LIST_CAPACITY : list->capacity * 2;
        void* grown = list->ids == nullptr
                          ? HeapAlloc(engine_heap, 0, capacity * sizeof(DWORD))
                          : HeapReAlloc(engine_heap, 0, list->ids, capacity * sizeof(DWORD));
        if (grown == nullptr) {
            return false;
        }
        list->ids = static_cast<DWORD*>(grown);
        list->capacity = capacity;
    }
    list->ids[list->count++] = id;
    return true;
}

// The new EIP for one entry, or 0 when the thread stays where it is.
std::uintptr_t moved_ip(const HookEntry& e, std::uintptr_t ip) {
    auto target = reinterpret_cast<std::uintptr_t>(e.target);
    auto trampoline = reinterpret_cast<std::uintptr_t>(e.trampoline);
    if (e.enabled) {
        for (unsigned i = 0; i < e.ip_count; ++i) {
            if (ip == target + e.old_offsets[i]) return trampoline + e.new_offsets[i];
        }
        return 0;
    }
    if (e.patch_above && ip == target - PATCH_SIZE) {
        return target;
    }
    for (unsigned i = 0; i < e.ip_count; ++i) {
        if (ip == trampoline + e.new_offsets[i]) return target + e.old_offsets[i];
    }
    return 0;
}

}  // namespace

HookStatus list_other_threads(ThreadList* list) {
    *list = ThreadList{};
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return out_of_memory;
    }
    const DWORD process = GetCurrentProcessId();
    const DWORD self = GetCurrentThreadId();
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    if (!Thread32First(snapshot, &entry)) {
        CloseHandle(snapshot);
        return out_of_memory;
    }
    do {
        if (entry.dwSize >= ENTRY_WITH_OWNER && entry.th32OwnerProcessID == process &&
            entry.th32ThreadID != self && !append(list, entry.th32ThreadID)) {
            free_list(list);
            CloseHandle(snapshot);
            return out_of_memory;
        }
        entry.dwSize = sizeof entry;
    } while (Thread32Next(snapshot, &entry));
    if (GetLastError() != ERROR_NO_MORE_FILES) {
        free_list(list);
        CloseHandle(snapshot);
        return out_of_memory;
    }
    CloseHandle(snapshot);
    return hook_ok;
}

void move_thread_ip(HANDLE thread) {
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    if (!GetThreadContext(thread, &context)) {
        return;
    }
    bool moved = false;
    for (std::uint32_t i = 0; i < hook_table.count; ++i) {
        const HookEntry& e = hook_table.entries[i];
        if (!e.written) {
            continue;
        }
        if (std::uintptr_t ip = moved_ip(e, context.Eip)) {
            context.Eip = static_cast<DWORD>(ip);
            moved = true;
        }
    }
    if (moved) {
        SetThreadContext(thread, &context);
    }
}

void suspend_threads(ThreadList* list) {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < list->count; ++i) {
        HANDLE thread = OpenThread(THREAD_RIGHTS, FALSE, list->ids[i]);
        if (thread == nullptr) {
            continue;
        }
        // Only threads suspended here are resumed by the thaw: resuming one
        // that was not would wake a thread somebody else holds suspended.
        if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
            list->ids[kept++] = list->ids[i];
        }
        CloseHandle(thread);
    }
    list->count = kept;
}

HookStatus freeze_threads(ThreadList* list) {
    HookStatus status = list_other_threads(list);
    if (status != hook_ok) {
        return status;
    }
    suspend_threads(list);
    return hook_ok;
}

void thaw_threads(ThreadList* list) {
    bool any_written = false;
    for (std::uint32_t i = 0; i < hook_table.count; ++i) {
        any_written = any_written || hook_table.entries[i].written;
    }
    for (std::uint32_t i = 0; list->ids != nullptr && i < list->count; ++i) {
        if (HANDLE thread = OpenThread(THREAD_RIGHTS, FALSE, list->ids[i])) {
            if (any_written) {
                move_thread_ip(thread);
            }
            ResumeThread(thread);
            CloseHandle(thread);
        }
    }
    free_list(list);
    for (std::uint32_t i = 0; i < hook_table.count; ++i) {
        hook_table.entries[i].written = false;
    }
}

#include "hook/hook_table.h"

#include <cstring>

#include "hook/code_memory.h"
#include "hook/thread_freeze.h"

HookTable hook_table = {};
HANDLE engine_heap = nullptr;

namespace {

constexpr std::uint32_t FIRST_TABLE_CAPACITY = 32;

// 0 free, 1 held. Not re-entrant.
volatile LONG engine_lock = 0;

void lock_engine() {
    for (unsigned tries = 0; InterlockedCompareExchange(&engine_lock, 1, 0) != 0; ++tries) {
        Sleep(tries < 32 ? 0 : 1);
    }
}

void unlock_engine() { InterlockedExchange(&engine_lock, 0); }

// Holds the engine lock for one public operation.
struct EngineLock {
    EngineLock() { lock_engine(); }
    ~EngineLock() { unlock_engine(); }
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;
};

HookEntry* find_entry(void* target) {
    for (std::uint32_t i = 0; i < hook_table.count; ++i) {
        if (hook_table.entries[i].target == target) {
            return &hook_table.entries[i];
        }
    }
    return nullptr;
}

// Room for one more entry; false (table unchanged) when the heap refuses.
bool grow_table() {
    if (hook_table.count < hook_table.capacity) {
        return true;
    }
    std::uint32_t capacity = hook_table.entries == nullptr ? FIRST_TABLE_CAPACITY
                                                           : hook_table.capacity * 2;
    void* grown = hook_table.entries == nullptr
                      ? HeapAlloc(engine_heap, 0, capacity * sizeof(HookEntry))
                      : HeapReAlloc(engine_heap, 0, hook_table.entries,
                                    capacity * sizeof(HookEntry));
    if (grown == nullptr) {
        return false;
    }
    hook_table.entries = static_cast<HookEntry*>(grown);
    hook_table.capacity = capacity;
    return true;
}

std::uint8_t* patch_address(const HookEntry& entry) {
    auto* target = static_cast<std::uint8_t*>(entry.target);
    return entry.patch_above ? target - PATCH_SIZE : target;
}

std::size_t patch_size(const HookEntry& entry) {
    return entry.patch_above ? PATCH_SIZE + HOT_PATCH_JUMP_SIZE : PATCH_SIZE;
}

// Where a long jump at `at` leads.
const std::uint8_t* jump_destination(const std::uint8_t* at) {
    std::int32_t displacement;
    std::memcpy(&displacement, at + 1, 4);
    return at + PATCH_SIZE + displacement;
}

// Whether the function begins with a jump of any kind, ours or another's.
bool begins_with_jump(const std::uint8_t* target) {
    return target[0] == 0xE9 || target[0] == 0xEB ||
           (target[0] == 0xFF && target[1] == 0x25) ||  // jmp [address]
           (target[0] == 0x68 && target[5] == 0xC3);    // push address; ret
}

// Fills the entry from a trampoline built into `slot`, and keeps the bytes the
// patch will overwrite.
void take_trampoline(HookEntry& entry, const TrampolineJob& job) {
    entry.trampoline = job.trampoline;
    entry.patch_above = job.patch_above;
    entry.ip_count = job.ip_count;
    std::memcpy(entry.old_offsets, job.old_offsets, sizeof entry.old_offsets);
    std::memcpy(entry.new_offsets, job.new_offsets, sizeof entry.new_offsets);
    std::memcpy(entry.backup, patch_address(entry), patch_size(entry));
    FlushInstructionCache(GetCurrentProcess(), job.trampoline, CODE_SLOT_SIZE);
}

HookStatus enable_all(bool enable) {
    std::uint32_t first = 0;
    while (first < hook_table.count && hook_table.entries[first].enabled == enable) {
        ++first;
    }
    if (first == hook_table.count) {
        return hook_ok;
    }
    ThreadList frozen{};
    HookStatus status = freeze_threads(&frozen);
    if (status != hook_ok) {
        return status;
    }
    for (std::uint32_t i = first; i < hook_table.count && status == hook_ok; ++i) {
        if (hook_table.entries[i].enabled != enable) {
            status = write_hook_patch(hook_table.entries[i], enable);
        }
    }
    thaw_threads(&frozen);
    return status;
}

HookStatus set_hook_state(void* target, bool enable) {
    EngineLock lock;
    if (engine_heap == nullptr) {
        return engine_not_up;
    }
    if (target == all_hooks) {
        return enable_all(enable);
    }
    HookEntry* entry = find_entry(target);
    if (entry == nullptr) {
        return hook_missing;
    }
    if (entry->enabled == enable) {
        return enable ? hook_already_on : hook_already_off;
    }
    // Disabling moves threads out of the trampoline as enable-all does, so
    // both paths leave the threads in the same places.
    ThreadList frozen{};
    HookStatus status = freeze_threads(&frozen);
    if (status != hook_ok) {
        return status;
    }
    status = write_hook_patch(*entry, enable);
    thaw_threads(&frozen);
    return status;
}

}  // namespace

HookStatus write_hook_patch(HookEntry& entry, bool enable) {
    std::uint8_t* address = patch_address(entry);
    std::size_t size = patch_size(entry);
    DWORD old_protection;
    if (!VirtualProtect(address, size, PAGE_EXECUTE_READWRITE, &old_protection)) {
        return protect_failed;
    }
    if (enable) {
        auto displacement =
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(entry.detour) -
                                       reinterpret_cast<std::uintptr_t>(address + PATCH_SIZE));
        address[0] = 0xE9;
        std::memcpy(address + 1, &displacement, 4);
        if (entry.patch_above) {
            address[PATCH_SIZE] = 0xEB;  // short jump 7 bytes back, onto the jump above
            address[PATCH_SIZE + 1] = 0xF9;
        }
    } else {
        std::memcpy(address, entry.backup, size);
    }
    VirtualProtect(address, size, old_protection, &old_protection);
    FlushInstructionCache(GetCurrentProcess(), address, size);
    entry.enabled = enable;
    entry.written = true;
    return hook_ok;
}

HookStatus hook_engine_init() {
    EngineLock lock;
    if (engine_heap != nullptr) {
        return engine_already_up;
    }
    engine_heap = HeapCreate(0, 0, 0);
    return engine_heap == nullptr ? out_of_memory : hook_ok;
}

HookStatus hook_create(void* target, void* detour, void** original) {
    EngineLock lock;
    if (engine_heap == nullptr) {
        return engine_not_up;
    }
    if (!is_executable_address(target) || !is_executable_address(detour)) {
        return not_executable;
    }
    if (find_entry(target) != nullptr) {
        return hook_exists;
    }
    void* slot = alloc_code_slot();
    if (slot == nullptr) {
        return out_of_memory;
    }
    TrampolineJob job{};
    job.target = target;
    job.detour = detour;
    job.trampoline = slot;
    if (!build_trampoline(&job)) {
        free_code_slot(slot);
        return cannot_relocate;
    }
    if (!grow_table()) {
        free_code_slot(slot);
        return out_of_memory;
    }
    HookEntry& entry = hook_table.entries[hook_table.count++];
    entry = HookEntry{};
    entry.target = target;
    entry.detour = detour;
    entry.original = original;
    entry.enabled = false;
    take_trampoline(entry, job);
    if (original != nullptr) {
        *original = slot;
    }
    return hook_ok;
}

bool hook_in_place(const void* target, const void* detour) {
    const auto* at = static_cast<const std::uint8_t*>(target);
    if (at[0] == 0xEB && at[1] == 0xF9) {
        at -= PATCH_SIZE;
    }
    return at[0] == 0xE9 && jump_destination(at) == detour;
}

HookStatus hook_put_back(void* target) {
    EngineLock lock;
    if (engine_heap == nullptr) {
        return engine_not_up;
    }
    HookEntry* entry = find_entry(target);
    if (entry == nullptr) {
        return hook_missing;
    }
    if (!entry->enabled) {
        return hook_already_off;
    }
    if (hook_in_place(target, entry->detour) ||
        begins_with_jump(static_cast<const std::uint8_t*>(target))) {
        return hook_already_on;
    }
    void* slot = alloc_code_slot();
    if (slot == nullptr) {
        return out_of_memory;
    }
    TrampolineJob job{};
    job.target = target;
    job.detour = entry->detour;
    job.trampoline = slot;
    if (!build_trampoline(&job)) {
        free_code_slot(slot);
        return cannot_relocate;
    }
    ThreadList frozen{};
    HookStatus status = freeze_threads(&frozen);
    if (status != hook_ok) {
        free_code_slot(slot);
        return status;
    }
    HookEntry rebuilt = *entry;
    take_trampoline(rebuilt, job);
    status = write_hook_patch(rebuilt, true);
    if (status == hook_ok) {
        *entry = rebuilt;
        if (entry->original != nullptr) {
            *entry->original = slot;
        }
    } else {
        free_code_slot(slot);
    }
    thaw_threads(&frozen);
    return status;
}

HookStatus hook_enable(void* target) { return set_hook_state(target, true); }

HookStatus hook_disable(void* target) { return set_hook_state(target, false); }

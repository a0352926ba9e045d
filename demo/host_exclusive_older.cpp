#include "host_exclusive_older.h"

#include <windows.h>

#include <atomic>

namespace {

constexpr std::size_t RELEASE_INDEX = 2;  // IUnknown's
using Release = ULONG(WINAPI*)(void*);

// The method tables patched, with their own Release; one of each kind of
// object at most (a device, a DirectDraw).
struct Patched {
    void** table;
    Release real;
};
Patched patched[2] = {};
std::atomic<void*> watched{nullptr};

Release real_release(void* object) {
    void** table = *static_cast<void***>(object);
    for (const Patched& p : patched) {
        if (p.table == table) {
            return p.real;
        }
    }
    return nullptr;
}

ULONG WINAPI watching_release(void* object) {
    const ULONG left = real_release(object)(object);
    if (left == 0) {
        watched.compare_exchange_strong(object, nullptr);
    }
    return left;
}

}  // namespace

void watch_exclusive_object(void* object) {
    void** table = *static_cast<void***>(object);
    if (real_release(object) == nullptr) {
        for (Patched& p : patched) {
            if (p.table == nullptr) {
                DWORD protection = 0;
                void** slot = table + RELEASE_INDEX;
                if (VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) {
                    p = {table, reinterpret_cast<Release>(*slot)};
                    *slot = reinterpret_cast<void*>(&watching_release);
                    VirtualProtect(slot, sizeof *slot, protection, &protection);
                }
                break;
            }
        }
    }
    watched = object;
}

bool exclusive_object_alive() { return watched.load() != nullptr; }

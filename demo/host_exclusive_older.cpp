/*
 * Watches one object, a device or a DirectDraw, until its last reference goes, and refuses
 * Direct3D 8 devices to others meanwhile. watch_exclusive_object patches Release in the object's
 * table and stores its address; the patched Release clears that address when the count reaches 0.
 * The refusing CreateDevice and exclusive_object_alive both read it.
 */
#include "host_exclusive_older.h"

#include <d3d8.h>

#include <atomic>
#include <string>

#include "host_report.h"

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
// The object still alive, or null. Atomic because its last Release may come on another thread than
// the one that asks.
std::atomic<void*> watched{nullptr};

constexpr std::size_t CREATE_DEVICE_INDEX = 15;  // in IDirect3D8's methods
using CreateDevice = HRESULT(WINAPI*)(IDirect3D8*, UINT, D3DDEVTYPE, HWND, DWORD,
                                      D3DPRESENT_PARAMETERS*, IDirect3DDevice8**);
CreateDevice real_create_device = nullptr;
bool creating_own = false;
int others_refused = 0;

HRESULT WINAPI refusing_create_device(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focus,
                                      DWORD behaviour, D3DPRESENT_PARAMETERS* parameters,
                                      IDirect3DDevice8** device) {
    if (!creating_own && watched.load() != nullptr) {
        ++others_refused;
        return D3DERR_NOTAVAILABLE;
    }
    return real_create_device(d3d, adapter, type, focus, behaviour, parameters, device);
}

// Two kinds of object share watching_release, so the method table tells whose own Release to call.
// Null means that the table is not patched yet.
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
    // The table is looked up before the call, because the object may be gone after it.
    const ULONG left = real_release(object)(object);
    if (left == 0) {
        // Clears the record only if it still names this object, so the end of an older or
        // unrelated one leaves it alone.
        watched.compare_exchange_strong(object, nullptr);
    }
    return left;
}

}  // namespace

void watch_exclusive_object(void* object) {
    void** table = *static_cast<void***>(object);
    // With a table patched earlier, only the watched address changes; saving its entry again would
    // store watching_release as its own real method.
    if (real_release(object) == nullptr) {
        for (Patched& p : patched) {
            if (p.table == nullptr) {
                DWORD protection = 0;
                void** slot = table + RELEASE_INDEX;
                if (VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) {
                    // The entry is filled first, since watching_release searches it as soon as the
                    // slot points there.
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

bool refuse_devices_of_others_d3d8() {
    using Create = IDirect3D8*(WINAPI*)(UINT);
    const auto create = reinterpret_cast<Create>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("d3d8.dll"), "Direct3DCreate8")));
    IDirect3D8* d3d = create ? create(D3D_SDK_VERSION) : nullptr;
    if (d3d == nullptr) {
        return false;
    }
    void** slot = *reinterpret_cast<void***>(d3d) + CREATE_DEVICE_INDEX;
    DWORD protection = 0;
    const bool patched = VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    if (patched) {
        real_create_device = reinterpret_cast<CreateDevice>(*slot);
        *slot = reinterpret_cast<void*>(&refusing_create_device);
        VirtualProtect(slot, sizeof *slot, protection, &protection);
    }
    d3d->Release();
    return patched;
}

// The caller must lower the flag after its CreateDevice; while it is up, creations by others pass
// as well, uncounted.
void own_device_creation(bool under_way) { creating_own = under_way; }

void report_exclusive_d3d8() {
    // Set only by a successful patch, so a run without one writes no record.
    if (real_create_device != nullptr) {
        add_report({"exclusive-refused-d3d8", std::to_string(others_refused)});
    }
}

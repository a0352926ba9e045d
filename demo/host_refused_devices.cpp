/*
 * Overwrites the start of Direct3DCreate9 with a stub that returns null, and puts the saved bytes
 * back once the time is up. No timer does this: devices_refused has to be called for it to happen.
 */
#include "host_refused_devices.h"

#include <cstdint>
#include <cstring>

namespace {

// xor eax, eax; ret 4: Direct3DCreate9(SDK version) answers null.
constexpr std::uint8_t REFUSE[] = {0x31, 0xC0, 0xC2, 0x04, 0x00};

std::uint8_t* create = nullptr;
std::uint8_t saved[sizeof REFUSE] = {};
DWORD refused_until = 0;
bool refusing = false;

bool write_code(std::uint8_t* at, const std::uint8_t* bytes) {
    DWORD protection = 0;
    if (!VirtualProtect(at, sizeof REFUSE, PAGE_EXECUTE_READWRITE, &protection)) {
        return false;
    }
    std::memcpy(at, bytes, sizeof REFUSE);
    VirtualProtect(at, sizeof REFUSE, protection, &protection);
    FlushInstructionCache(GetCurrentProcess(), at, sizeof REFUSE);
    return true;
}

}  // namespace

bool refuse_devices_for(DWORD milliseconds, std::string& error) {
    create = reinterpret_cast<std::uint8_t*>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("d3d9.dll"), "Direct3DCreate9")));
    if (create == nullptr) {
        error = "no Direct3DCreate9 to refuse devices with";
        return false;
    }
    // Saved before the stub goes in, or the original bytes would be lost.
    std::memcpy(saved, create, sizeof saved);
    if (!write_code(create, REFUSE)) {
        error = "cannot change Direct3DCreate9";
        return false;
    }
    refused_until = GetTickCount() + milliseconds;
    refusing = true;
    return true;
}

bool devices_refused() {
    // The signed difference survives the tick count's wrap: an end at 5 seen from 0xFFFFFFF0 gives
    // -21, still refused. If writing back fails, `refusing` stays true and the next call tries
    // again.
    if (refusing && static_cast<LONG>(GetTickCount() - refused_until) >= 0) {
        refusing = !write_code(create, saved);
    }
    return refusing;
}

// Direct3D 8's counted calls (host_device_calls.h), apart from the other
// APIs': d3d8.h and d3d9.h cannot be in one file.
#include <d3d8.h>

#include "host_device_calls.h"

extern CountedCall state_blocks_d3d8;  // host_device_calls.cpp, which reports it

namespace {

constexpr std::size_t CREATE_STATE_BLOCK = 57;  // in IDirect3DDevice8's methods

}  // namespace

void count_device_calls_d3d8(IDirect3DDevice8* device) {
    count_calls_of(device, CREATE_STATE_BLOCK, state_blocks_d3d8,
                   reinterpret_cast<void*>(&counting<state_blocks_d3d8, HRESULT, IDirect3DDevice8*,
                                                     D3DSTATEBLOCKTYPE, DWORD*>));
}

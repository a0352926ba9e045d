/*
 * Counts device method calls by swapping entries in a COM object's method table for functions that
 * count and pass the call on. Each count_device_calls_ function here gives count_calls_of a slot
 * index, a CountedCall and the matching instance of the counting template. Devices that share a
 * patched table are counted together, and report_device_calls reads the totals at the end.
 */
#include "host_device_calls.h"

#include <d3d11.h>
#include <d3d9.h>

#include <string>

#include "host_report.h"

bool count_device_calls = false;
bool counted_present = false;

namespace {

// Indices in the methods of IDirect3DDevice9 and ID3D11Device.
constexpr std::size_t CREATE_STATE_BLOCK = 59;
constexpr std::size_t CREATE_RENDER_TARGET_VIEW = 9;
constexpr std::size_t CREATE_VERTEX_SHADER = 12;
constexpr std::size_t CREATE_PIXEL_SHADER = 15;

CountedCall state_blocks{"CreateStateBlock"};
CountedCall views{"CreateRenderTargetView"};
CountedCall vertex_shaders{"CreateVertexShader"};
CountedCall pixel_shaders{"CreatePixelShader"};

}  // namespace

CountedCall state_blocks_d3d8{"CreateStateBlock"};  // host_device_calls_d3d8.cpp

// An object begins with the address of its method table, so that address plus index is the slot to
// change. A non-null real marks the slot as already patched: patching twice would save the
// counting function as the real one, and it would then call itself without end.
void count_calls_of(void* object, std::size_t index, CountedCall& counted, void* counting) {
    void** slot = *static_cast<void***>(object) + index;
    DWORD protection = 0;
    if (counted.real == nullptr &&
        VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) {
        // Saved before the slot changes, since a call through the new entry needs it at once.
        counted.real = *slot;
        *slot = counting;
        VirtualProtect(slot, sizeof *slot, protection, &protection);
    }
}

void count_device_calls_d3d9(IDirect3DDevice9* device) {
    count_calls_of(device, CREATE_STATE_BLOCK, state_blocks,
                   reinterpret_cast<void*>(&counting<state_blocks, HRESULT, IDirect3DDevice9*,
                                                     D3DSTATEBLOCKTYPE, IDirect3DStateBlock9**>));
}

void count_device_calls_d3d11(ID3D11Device* device) {
    count_calls_of(device, CREATE_RENDER_TARGET_VIEW, views,
                   reinterpret_cast<void*>(
                       &counting<views, HRESULT, ID3D11Device*, ID3D11Resource*,
                                 const D3D11_RENDER_TARGET_VIEW_DESC*, ID3D11RenderTargetView**>));
    count_calls_of(device, CREATE_VERTEX_SHADER, vertex_shaders,
                   reinterpret_cast<void*>(
                       &counting<vertex_shaders, HRESULT, ID3D11Device*, const void*, SIZE_T,
                                 ID3D11ClassLinkage*, ID3D11VertexShader**>));
    count_calls_of(device, CREATE_PIXEL_SHADER, pixel_shaders,
                   reinterpret_cast<void*>(
                       &counting<pixel_shaders, HRESULT, ID3D11Device*, const void*, SIZE_T,
                                 ID3D11ClassLinkage*, ID3D11PixelShader**>));
}

void report_device_calls() {
    for (const CountedCall* counted :
         {&state_blocks, &views, &vertex_shaders, &pixel_shaders, &state_blocks_d3d8}) {
        // A patched method that nobody called is reported with 0; one never patched leaves no
        // record.
        if (counted->real) {
            add_report({"device-calls", counted->name, std::to_string(counted->count)});
        }
    }
}

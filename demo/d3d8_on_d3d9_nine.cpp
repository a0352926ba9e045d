// The Direct3D 9 side of the stand-in wrapper (d3d8_on_d3d9.h).
#include <d3d9.h>

#include <algorithm>
#include <atomic>

#include "d3d8_on_d3d9.h"

namespace nine {
namespace {

IDirect3DDevice9* dev(void* device) { return static_cast<IDirect3DDevice9*>(device); }

// Starting from zeroes leaves the multisample quality at 0, the one field of Direct3D 9's
// structure that `Parameters` has no value for.
D3DPRESENT_PARAMETERS nine_parameters(const Parameters& p) {
    D3DPRESENT_PARAMETERS out{};
    out.BackBufferWidth = p.width;
    out.BackBufferHeight = p.height;
    out.BackBufferFormat = static_cast<D3DFORMAT>(p.format);
    out.BackBufferCount = p.buffers;
    out.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(p.multisample);
    out.SwapEffect = static_cast<D3DSWAPEFFECT>(p.swap_effect);
    out.hDeviceWindow = p.window;
    out.Windowed = p.windowed;
    out.EnableAutoDepthStencil = p.auto_depth;
    out.AutoDepthStencilFormat = static_cast<D3DFORMAT>(p.depth_format);
    out.Flags = p.flags;
    out.FullScreen_RefreshRateInHz = p.refresh;
    out.PresentationInterval = p.interval;
    return out;
}

// Direct3D 8's stage states 13 to 21 and 25 are Direct3D 9's sampler states.
bool sampler_state(DWORD state, D3DSAMPLERSTATETYPE& sampler) {
    // Direct3D 8 sets both kinds through one method, Direct3D 9 through two. The numbers 22 to 24
    // in the gap are still stage states and fall to the default. `sampler` is written only when
    // the answer is true, so callers may read it only then.
    switch (state) {
    case 13: sampler = D3DSAMP_ADDRESSU; return true;
    case 14: sampler = D3DSAMP_ADDRESSV; return true;
    case 15: sampler = D3DSAMP_BORDERCOLOR; return true;
    case 16: sampler = D3DSAMP_MAGFILTER; return true;
    case 17: sampler = D3DSAMP_MINFILTER; return true;
    case 18: sampler = D3DSAMP_MIPFILTER; return true;
    case 19: sampler = D3DSAMP_MIPMAPLODBIAS; return true;
    case 20: sampler = D3DSAMP_MAXMIPLEVEL; return true;
    case 21: sampler = D3DSAMP_MAXANISOTROPY; return true;
    case 25: sampler = D3DSAMP_ADDRESSW; return true;
    default: return false;
    }
}

// --- the counts, through the device's method table

constexpr std::size_t BEGIN_SCENE_INDEX = 41;
// Both numbers are places in IDirect3DDevice9's method table, counted from QueryInterface as 0.
// The interface fixes them. A wrong one would replace some other method, with other arguments.
constexpr std::size_t DRAW_INDEXED_INDEX = 82;
using BeginScene = HRESULT(WINAPI*)(IDirect3DDevice9*);
using DrawIndexed = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, INT, UINT, UINT, UINT,
                                     UINT);
// Null until the first device is made, which is also how `count_calls` knows that the table has
// not been changed yet.
BeginScene real_begin_scene = nullptr;
DrawIndexed real_draw_indexed = nullptr;
// Scenes begun since the last present. `present` takes the number and sets it back to 0.
std::atomic<int> scenes_since_present{0};
std::atomic<int> most_scenes{0};
std::atomic<int> indexed_draws{0};

// Stands in the table in place of BeginScene, so it needs the same calling convention, with the
// object as an ordinary first argument. It counts before it calls on, so a BeginScene that fails
// counts too.
HRESULT WINAPI counted_begin_scene(IDirect3DDevice9* device) {
    ++scenes_since_present;
    return real_begin_scene(device);
}

HRESULT WINAPI counted_draw_indexed(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, INT base,
                                    UINT least, UINT vertices, UINT first, UINT count) {
    ++indexed_draws;
    return real_draw_indexed(device, type, base, least, vertices, first, count);
}

// Puts `with` into one slot of an object's method table and returns what was there. The table
// belongs to the class and not to the object, so calls on every device that shares it change. If
// the memory cannot be made writable, nothing changes and the result is null.
template <typename Function>
Function replace_method(void* object, std::size_t index, void* with) {
    // The object's first word is the address of its table, and the slot lies `index` pointers
    // further on.
    void** slot = *static_cast<void***>(object) + index;
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) {
        return nullptr;
    }
    // Read before the slot is overwritten, as the replacement has no other way to reach the real
    // method.
    const auto real = reinterpret_cast<Function>(*slot);
    *slot = with;
    // Puts the old protection back. VirtualProtect fails without a place to store the previous
    // one, so the same variable serves again.
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return real;
}

void count_calls(IDirect3DDevice9* device) {
    // Once only. A second device with the same table would find `counted_begin_scene` in the slot
    // and store it as the real method, which would then call itself without end.
    if (real_begin_scene == nullptr) {
        real_begin_scene = replace_method<BeginScene>(
            device, BEGIN_SCENE_INDEX, reinterpret_cast<void*>(&counted_begin_scene));
        real_draw_indexed = replace_method<DrawIndexed>(
            device, DRAW_INDEXED_INDEX, reinterpret_cast<void*>(&counted_draw_indexed));
    }
}

}  // namespace

void* create() {
    return Direct3DCreate9(D3D_SDK_VERSION);
}

ULONG add_ref(void* object) { return static_cast<IUnknown*>(object)->AddRef(); }

// Works for each of the Direct3D 9 objects the wrapper holds, state blocks included, because their
// interfaces all begin with IUnknown's methods. The pointer must not be used after the last
// reference is gone.
ULONG release(void* object) { return static_cast<IUnknown*>(object)->Release(); }

HRESULT display_mode(void* d3d, UINT adapter, void* mode) {
    return static_cast<IDirect3D9*>(d3d)->GetAdapterDisplayMode(adapter,
                                                                static_cast<D3DDISPLAYMODE*>(mode));
}

HRESULT create_device(void* d3d, UINT adapter, DWORD type, HWND focus, DWORD behaviour,
                      const Parameters& parameters, void** device) {
    // A local copy, because Direct3D 9 may write the values it settled on into the structure. The
    // caller's parameters stay as they were.
    D3DPRESENT_PARAMETERS params = nine_parameters(parameters);
    IDirect3DDevice9* made = nullptr;
    const HRESULT result = static_cast<IDirect3D9*>(d3d)->CreateDevice(
        adapter, static_cast<D3DDEVTYPE>(type), focus, behaviour, &params, &made);
    if (SUCCEEDED(result)) {
        // Only after a success, as the method table is reached through the device itself.
        count_calls(made);
    }
    *device = made;
    return result;
}

HRESULT creation_parameters(void* device, void* parameters) {
    return dev(device)->GetCreationParameters(
        static_cast<D3DDEVICE_CREATION_PARAMETERS*>(parameters));
}

HRESULT reset(void* device, const Parameters& parameters) {
    D3DPRESENT_PARAMETERS params = nine_parameters(parameters);
    return dev(device)->Reset(&params);
}

HRESULT present(void* device, const RECT* source, const RECT* target, HWND window,
                const RGNDATA* dirty) {
    // Closes the stretch before presenting: the count is taken and set to 0 in one step, and the
    // maximum is kept. Two scenes, a present, one scene and another present leave 2. A scene begun
    // while Present runs belongs to the next stretch. Presents that do not come through the
    // wrapper close none.
    most_scenes = std::max(most_scenes.load(), scenes_since_present.exchange(0));
    return dev(device)->Present(source, target, window, dirty);
}

HRESULT back_buffer(void* device, UINT index, void** surface) {
    // The first 0 is the device's own swap chain. The surface comes with a reference, which the
    // Direct3D 8 side passes to a wrapper or releases.
    return dev(device)->GetBackBuffer(0, index, D3DBACKBUFFER_TYPE_MONO,
                                      reinterpret_cast<IDirect3DSurface9**>(surface));
}

HRESULT render_target(void* device, void** surface) {
    // Direct3D 9 can have several render targets and Direct3D 8 has one, which is number 0.
    return dev(device)->GetRenderTarget(0, reinterpret_cast<IDirect3DSurface9**>(surface));
}

HRESULT depth_stencil(void* device, void** surface) {
    return dev(device)->GetDepthStencilSurface(reinterpret_cast<IDirect3DSurface9**>(surface));
}

HRESULT set_render_target(void* device, void* target, void* depth) {
    // Direct3D 8 sets the target and the depth surface in one call, Direct3D 9 in two. The result
    // returned is the target's. A null `depth` leaves the device without a depth surface.
    const HRESULT result = dev(device)->SetRenderTarget(0, static_cast<IDirect3DSurface9*>(target));
    dev(device)->SetDepthStencilSurface(static_cast<IDirect3DSurface9*>(depth));
    return result;
}

HRESULT begin_scene(void* device) { return dev(device)->BeginScene(); }

HRESULT end_scene(void* device) { return dev(device)->EndScene(); }

HRESULT clear(void* device, DWORD count, const void* rects, DWORD flags, DWORD colour, float z,
              DWORD stencil) {
    return dev(device)->Clear(count, static_cast<const D3DRECT*>(rects), flags, colour, z,
                              stencil);
}

HRESULT set_transform(void* device, DWORD which, const void* matrix) {
    return dev(device)->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(which),
                                     static_cast<const D3DMATRIX*>(matrix));
}

HRESULT get_transform(void* device, DWORD which, void* matrix) {
    return dev(device)->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(which),
                                     static_cast<D3DMATRIX*>(matrix));
}

HRESULT set_viewport(void* device, const void* viewport) {
    return dev(device)->SetViewport(static_cast<const D3DVIEWPORT9*>(viewport));
}

HRESULT get_viewport(void* device, void* viewport) {
    return dev(device)->GetViewport(static_cast<D3DVIEWPORT9*>(viewport));
}

HRESULT set_render_state(void* device, DWORD state, DWORD value) {
    return dev(device)->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
}

HRESULT get_render_state(void* device, DWORD state, DWORD* value) {
    return dev(device)->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
}

HRESULT set_stage_state(void* device, DWORD stage, DWORD state, DWORD value) {
    D3DSAMPLERSTATETYPE sampler;
    // Direct3D 8 numbers the samplers by their texture stage, so the stage serves as the sampler
    // index. State 16 on stage 1, for example, sets D3DSAMP_MAGFILTER of sampler 1.
    if (sampler_state(state, sampler)) {
        return dev(device)->SetSamplerState(stage, sampler, value);
    }
    return dev(device)->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(state),
                                             value);
}

HRESULT get_stage_state(void* device, DWORD stage, DWORD state, DWORD* value) {
    D3DSAMPLERSTATETYPE sampler;
    // Has to sort the states just as `set_stage_state` does, or a value would be read from another
    // place than it was written to.
    if (sampler_state(state, sampler)) {
        return dev(device)->GetSamplerState(stage, sampler, value);
    }
    return dev(device)->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(state),
                                             value);
}

HRESULT set_texture(void* device, DWORD stage, void* texture) {
    return dev(device)->SetTexture(stage, static_cast<IDirect3DBaseTexture9*>(texture));
}

HRESULT get_texture(void* device, DWORD stage, void** texture) {
    return dev(device)->GetTexture(stage, reinterpret_cast<IDirect3DBaseTexture9**>(texture));
}

HRESULT set_fvf(void* device, DWORD fvf) {
    // In Direct3D 8 a vertex format takes the place of a vertex shader. Direct3D 9 keeps the two
    // apart, and a shader left set would still process the vertices.
    dev(device)->SetVertexShader(nullptr);
    return dev(device)->SetFVF(fvf);
}

HRESULT set_no_pixel_shader(void* device) { return dev(device)->SetPixelShader(nullptr); }

HRESULT draw_up(void* device, DWORD type, UINT count, const void* vertices, UINT stride) {
    return dev(device)->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(type), count, vertices,
                                        stride);
}

HRESULT create_state_block(void* device, DWORD type, void** block) {
    return dev(device)->CreateStateBlock(static_cast<D3DSTATEBLOCKTYPE>(type),
                                         reinterpret_cast<IDirect3DStateBlock9**>(block));
}

HRESULT capture_state_block(void* block) {
    return static_cast<IDirect3DStateBlock9*>(block)->Capture();
}

HRESULT apply_state_block(void* block) {
    return static_cast<IDirect3DStateBlock9*>(block)->Apply();
}

HRESULT create_texture(void* device, UINT width, UINT height, UINT levels, DWORD usage,
                       DWORD format, DWORD pool, void** texture) {
    // The last argument is Direct3D 9's shared handle, which Direct3D 8's method has no
    // counterpart for.
    return dev(device)->CreateTexture(width, height, levels, usage, static_cast<D3DFORMAT>(format),
                                      static_cast<D3DPOOL>(pool),
                                      reinterpret_cast<IDirect3DTexture9**>(texture), nullptr);
}

DWORD texture_levels(void* texture) {
    return static_cast<IDirect3DTexture9*>(texture)->GetLevelCount();
}

HRESULT lock_texture(void* texture, UINT level, void* locked, const RECT* rect, DWORD flags) {
    return static_cast<IDirect3DTexture9*>(texture)->LockRect(
        level, static_cast<D3DLOCKED_RECT*>(locked), rect, flags);
}

HRESULT unlock_texture(void* texture, UINT level) {
    return static_cast<IDirect3DTexture9*>(texture)->UnlockRect(level);
}

HRESULT surface_desc(void* surface, SurfaceDesc& desc) {
    // Zeroed first, so `desc` gets zeroes and not stray values where a failed GetDesc writes
    // nothing.
    D3DSURFACE_DESC nine_desc{};
    const HRESULT result = static_cast<IDirect3DSurface9*>(surface)->GetDesc(&nine_desc);
    desc = {static_cast<DWORD>(nine_desc.Format), static_cast<DWORD>(nine_desc.Type),
            nine_desc.Usage, static_cast<DWORD>(nine_desc.Pool),
            static_cast<DWORD>(nine_desc.MultiSampleType), nine_desc.Width, nine_desc.Height};
    return result;
}

HRESULT lock_surface(void* surface, void* locked, const RECT* rect, DWORD flags) {
    return static_cast<IDirect3DSurface9*>(surface)->LockRect(static_cast<D3DLOCKED_RECT*>(locked),
                                                               rect, flags);
}

HRESULT unlock_surface(void* surface) {
    return static_cast<IDirect3DSurface9*>(surface)->UnlockRect();
}

// The second parameter is not called `indexed_draws` as in the header, since that would hide the
// counter read here. Scenes begun since the last present are not in the maximum yet.
void counts(int* most_scenes_per_present, int* draws) {
    *most_scenes_per_present = most_scenes;
    *draws = indexed_draws;
}

}  // namespace nine

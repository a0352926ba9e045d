// The Direct3D 8 side of the stand-in wrapper (d3d8_on_d3d9.h): COM objects
// with method tables of their own, each method that the host and the
// overlay call forwarded to Direct3D 9, every other one refusing with
// D3DERR_INVALIDCALL.
#include <initguid.h>

#include <d3d8.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "d3d8_on_d3d9.h"

namespace {

// A refusing method of `N` arguments besides the object: stdcall methods
// take their arguments off the stack, so each count has one of its own.
template <typename... Words>
HRESULT WINAPI refuse(void*, Words...) {
    return D3DERR_INVALIDCALL;
}

// Casting to a signature with one DWORD for each index picks the matching `refuse`.
// `make_index_sequence<2>` gives `refuse<DWORD, DWORD>`, which takes the object and two arguments,
// 12 bytes in a 32-bit process, off the stack. With the wrong count the caller's stack pointer
// would be off after the call.
template <std::size_t... I>
void* refusal(std::index_sequence<I...>) {
    return reinterpret_cast<void*>(
        static_cast<HRESULT(WINAPI*)(void*, decltype((void)I, DWORD{})...)>(&refuse));
}

// A method table: every method refuses but those given. `arities` holds the
// argument count of each method in the interface's order.
template <std::size_t Count>
std::array<void*, Count> method_table(const std::array<int, Count>& arities,
                                      std::initializer_list<std::pair<int, void*>> methods) {
    // Indexed by argument count, so a table may name counts from 0 to 8 and no more. The largest
    // in the tables below is 8. A longer method would need another entry here first.
    static void* const REFUSALS[] = {
        refusal(std::make_index_sequence<0>{}), refusal(std::make_index_sequence<1>{}),
        refusal(std::make_index_sequence<2>{}), refusal(std::make_index_sequence<3>{}),
        refusal(std::make_index_sequence<4>{}), refusal(std::make_index_sequence<5>{}),
        refusal(std::make_index_sequence<6>{}), refusal(std::make_index_sequence<7>{}),
        refusal(std::make_index_sequence<8>{})};
    std::array<void*, Count> table{};
    for (std::size_t i = 0; i < Count; ++i) {
        table[i] = REFUSALS[arities[i]];
    }
    // The given methods go in after every slot has its refusal, so no slot is ever null. Each
    // index must be below `Count`.
    for (const auto& [index, method] : methods) {
        table[index] = method;
    }
    return table;
}

// The cast to `void*` drops the function's type, so the compiler cannot check that it fits its
// slot. Its arguments, calling convention and index have to agree with the interface by hand.
template <typename Function>
std::pair<int, void*> at(int index, Function function) {
    return {index, reinterpret_cast<void*>(function)};
}

struct Device;

// What all wrappers begin with. A COM caller takes the first word of an object as the pointer to
// its method table, so `methods` must stay the first member. Neither this struct nor those derived
// from it may get a virtual function, which would put a table pointer of the compiler's in front.
struct Object {
    // Points into one of the constant tables below, shared by all objects of a type and never
    // freed by them.
    void* const* methods;
    // Starts at 1, the reference of the caller who is given the new object.
    LONG references;
    // The wrapper owns one Direct3D 9 reference to it, however high its own count goes, and gives
    // it back when it is deleted.
    void* nine;  // the Direct3D 9 object forwarded to
};

struct Direct3D : Object {};

struct Surface : Object {
    // Not a counted reference. It cannot dangle, as `device_release` deletes the surfaces still
    // listed before the device goes.
    Device* device;
};

struct Texture : Object {
    Device* device;  // null once the device is gone
};

struct Device : Object {
    // A counted reference, taken in `d3d_create_device` and dropped in `device_release`, so the
    // Direct3D object outlives its devices.
    Direct3D* d3d;
    // The handle last set, kept here because the getter answers from it and not from Direct3D 9.
    DWORD vertex_shader = 0;
    DWORD pixel_shader = 0;
    // One wrapper per Direct3D 9 surface or texture, so that the same
    // surface is the same pointer, as a game compares them.
    std::vector<Surface*> surfaces;
    // Holds no references: a texture takes itself off the list at its last release.
    std::vector<Texture*> textures;
};

const GUID* const UNKNOWN = &IID_IUnknown;

// Shared by the four object types, each passing its own interface's id as `own`. A match gives the
// caller a reference to release. For any other id the count stays as it is and the caller's
// pointer becomes null.
template <typename T>
HRESULT WINAPI query(T* self, REFIID id, void** out, const GUID& own) {
    if (id == *UNKNOWN || id == own) {
        ++self->references;
        *out = self;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

template <typename T>
ULONG WINAPI add_ref(T* self) {
    return static_cast<ULONG>(++self->references);
}

// The values are given by position, so their order must be that of the fields of
// `nine::Parameters`.
nine::Parameters nine_parameters(const D3DPRESENT_PARAMETERS& p) {
    // Direct3D 8 asks for a copy in step with the display through the swap effect. Direct3D 9 has
    // no such effect and uses the presentation interval, so COPY_VSYNC becomes COPY with interval
    // 1. With any other effect both values pass unchanged.
    const bool vsync = p.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC;
    return {p.BackBufferWidth,
            p.BackBufferHeight,
            static_cast<DWORD>(p.BackBufferFormat),
            p.BackBufferCount,
            static_cast<DWORD>(p.MultiSampleType),
            static_cast<DWORD>(vsync ? D3DSWAPEFFECT_COPY : p.SwapEffect),
            p.hDeviceWindow,
            p.Windowed,
            p.EnableAutoDepthStencil,
            static_cast<DWORD>(p.AutoDepthStencilFormat),
            p.Flags,
            p.FullScreen_RefreshRateInHz,
            vsync ? 1u : p.FullScreen_PresentationInterval};
}

// --- surfaces

ULONG WINAPI surface_release(Surface* self) {
    // The wrapper's own count decides. Direct3D 9 hears of it only when the last reference goes.
    const LONG left = --self->references;
    if (left == 0) {
        std::vector<Surface*>& surfaces = self->device->surfaces;
        // The surface leaves the list before it is deleted, or `wrapped` could later hand out a
        // freed pointer. `find` always meets it, since `wrapped` lists each surface it makes, and
        // the erase relies on that.
        surfaces.erase(std::find(surfaces.begin(), surfaces.end(), self));
        nine::release(self->nine);
        delete self;
    }
    return static_cast<ULONG>(left);
}

HRESULT WINAPI surface_query(Surface* self, REFIID id, void** out) {
    return query(self, id, out, IID_IDirect3DSurface8);
}

// Direct3D 8's description has a size in bytes that Direct3D 9's lacks, so it is worked out at
// four bytes a pixel: 640 by 480 gives 1,228,800. The caller's structure is written even if the
// call fails.
HRESULT WINAPI surface_desc(Surface* self, D3DSURFACE_DESC* desc) {
    nine::SurfaceDesc nine_desc{};
    const HRESULT result = nine::surface_desc(self->nine, nine_desc);
    *desc = {static_cast<D3DFORMAT>(nine_desc.format),
             static_cast<D3DRESOURCETYPE>(nine_desc.type),
             nine_desc.usage,
             static_cast<D3DPOOL>(nine_desc.pool),
             nine_desc.width * nine_desc.height * 4,
             static_cast<D3DMULTISAMPLE_TYPE>(nine_desc.multisample),
             nine_desc.width,
             nine_desc.height};
    return result;
}

HRESULT WINAPI surface_lock(Surface* self, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    return nine::lock_surface(self->nine, locked, rect, flags);
}

HRESULT WINAPI surface_unlock(Surface* self) { return nine::unlock_surface(self->nine); }

// The first list follows the order of IDirect3DSurface8's methods, and the indices in the second
// count from 0 in that order. Slots 3 to 7 (GetDevice, the private data methods and GetContainer)
// refuse. The counts of the forwarded slots go unused but keep the others in place.
const auto SURFACE_METHODS = method_table<11>(
    {2, 0, 0, 1, 4, 3, 1, 2, 1, 3, 0},
    {at(0, &surface_query), at(1, &add_ref<Surface>), at(2, &surface_release),
     at(8, &surface_desc), at(9, &surface_lock), at(10, &surface_unlock)});

// The wrapper of a Direct3D 9 surface just handed over with a reference,
// which the wrapper takes over.
IDirect3DSurface8* wrapped(Device* device, void* nine_surface) {
    // Direct3D 9's getters add a reference at each call. A known wrapper already owns one, so the
    // new one goes back and the wrapper's count rises instead. Asking twice for the same back
    // buffer gives the same pointer, with a count of 2 over a single Direct3D 9 reference.
    for (Surface* surface : device->surfaces) {
        if (surface->nine == nine_surface) {
            nine::release(nine_surface);
            ++surface->references;
            return reinterpret_cast<IDirect3DSurface8*>(surface);
        }
    }
    // A surface seen for the first time: the reference that came with it becomes the wrapper's, so
    // nothing is released here.
    auto* surface = new Surface{{SURFACE_METHODS.data(), 1, nine_surface}, device};
    device->surfaces.push_back(surface);
    return reinterpret_cast<IDirect3DSurface8*>(surface);
}

// The common end of the three surface getters. The caller's pointer is always written, null unless
// the call succeeded and gave a surface, and Direct3D 9's result goes back unchanged.
HRESULT hand_over_surface(Device* device, HRESULT result, void* nine_surface,
                          IDirect3DSurface8** out) {
    *out = SUCCEEDED(result) && nine_surface ? wrapped(device, nine_surface) : nullptr;
    return result;
}

// --- textures

ULONG WINAPI texture_release(Texture* self) {
    const LONG left = --self->references;
    if (left == 0) {
        // A texture may outlive its device, and then there is no list left to leave. Its Direct3D
        // 9 reference is still its own to release.
        if (self->device) {
            std::vector<Texture*>& textures = self->device->textures;
            textures.erase(std::find(textures.begin(), textures.end(), self));
        }
        nine::release(self->nine);
        delete self;
    }
    return static_cast<ULONG>(left);
}

HRESULT WINAPI texture_query(Texture* self, REFIID id, void** out) {
    return query(self, id, out, IID_IDirect3DTexture8);
}

D3DRESOURCETYPE WINAPI texture_type(Texture*) { return D3DRTYPE_TEXTURE; }

DWORD WINAPI texture_levels(Texture* self) { return nine::texture_levels(self->nine); }

HRESULT WINAPI texture_lock(Texture* self, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                            DWORD flags) {
    return nine::lock_texture(self->nine, level, locked, rect, flags);
}

HRESULT WINAPI texture_unlock(Texture* self, UINT level) {
    return nine::unlock_texture(self->nine, level);
}

// Laid out as IDirect3DTexture8, which has the methods of the resource and base texture interfaces
// ahead of its own. GetSurfaceLevel, slot 15, refuses, so a texture's contents are reached through
// LockRect on the texture itself.
const auto TEXTURE_METHODS = method_table<19>(
    {2, 0, 0, 1, 4, 3, 1, 1, 0, 0, 0, 1, 0, 0, 2, 2, 4, 1, 1},
    {at(0, &texture_query), at(1, &add_ref<Texture>), at(2, &texture_release),
     at(10, &texture_type), at(13, &texture_levels), at(16, &texture_lock),
     at(17, &texture_unlock)});

// --- the device

ULONG WINAPI d3d_release(Direct3D* self);

// The last release ends the surfaces first, then the Direct3D 9 device, then the device's hold on
// its Direct3D object, which `self` is still needed to find.
ULONG WINAPI device_release(Device* self) {
    const LONG left = --self->references;
    if (left == 0) {
        // Surfaces still listed go whatever their count, so a surface pointer must not be used or
        // released after the device's last release. They are deleted directly, as
        // `surface_release` would erase from the list this loop is walking.
        for (Surface* surface : self->surfaces) {
            nine::release(surface->nine);
            delete surface;
        }
        // Textures stay with whoever holds them. Clearing the pointer keeps a later
        // `texture_release` from reaching into the freed device's list.
        for (Texture* texture : self->textures) {
            texture->device = nullptr;
        }
        nine::release(self->nine);
        // This may delete the Direct3D object, if the caller has already released its own
        // reference to it.
        d3d_release(self->d3d);
        delete self;
    }
    return static_cast<ULONG>(left);
}

HRESULT WINAPI device_query(Device* self, REFIID id, void** out) {
    return query(self, id, out, IID_IDirect3DDevice8);
}

HRESULT WINAPI device_cooperative(Device*) { return D3D_OK; }

HRESULT WINAPI device_direct3d(Device* self, IDirect3D8** out) {
    // The caller gets a reference of its own and has to release it.
    ++self->d3d->references;
    *out = reinterpret_cast<IDirect3D8*>(self->d3d);
    return D3D_OK;
}

HRESULT WINAPI device_creation(Device* self, D3DDEVICE_CREATION_PARAMETERS* parameters) {
    return nine::creation_parameters(self->nine, parameters);
}

// Direct3D 9 refuses a reset while back buffers or other default-pool resources are still held.
// Each surface or texture wrapper holds such a reference, so the caller must release those
// wrappers first.
HRESULT WINAPI device_reset(Device* self, D3DPRESENT_PARAMETERS* parameters) {
    return nine::reset(self->nine, nine_parameters(*parameters));
}

HRESULT WINAPI device_present(Device* self, const RECT* source, const RECT* target, HWND window,
                              const RGNDATA* dirty) {
    return nine::present(self->nine, source, target, window, dirty);
}

// The buffer type goes unused, as the Direct3D 9 side passes D3DBACKBUFFER_TYPE_MONO itself.
HRESULT WINAPI device_back_buffer(Device* self, UINT index, D3DBACKBUFFER_TYPE,
                                  IDirect3DSurface8** out) {
    void* nine_surface = nullptr;
    const HRESULT result = nine::back_buffer(self->nine, index, &nine_surface);
    return hand_over_surface(self, result, nine_surface, out);
}

HRESULT WINAPI device_render_target(Device* self, IDirect3DSurface8** out) {
    void* nine_surface = nullptr;
    const HRESULT result = nine::render_target(self->nine, &nine_surface);
    return hand_over_surface(self, result, nine_surface, out);
}

HRESULT WINAPI device_depth_stencil(Device* self, IDirect3DSurface8** out) {
    void* nine_surface = nullptr;
    const HRESULT result = nine::depth_stencil(self->nine, &nine_surface);
    return hand_over_surface(self, result, nine_surface, out);
}

// Takes any of the wrappers as a bare pointer, which works because `Object` lies at the start of
// each. A pointer to anything else would be misread. Null stays null, so that a call can unbind a
// texture or a depth surface.
void* nine_of(void* wrapper) { return wrapper ? static_cast<Object*>(wrapper)->nine : nullptr; }

HRESULT WINAPI device_set_render_target(Device* self, IDirect3DSurface8* target,
                                        IDirect3DSurface8* depth) {
    return nine::set_render_target(self->nine, nine_of(target), nine_of(depth));
}

HRESULT WINAPI device_create_texture(Device* self, UINT width, UINT height, UINT levels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                     IDirect3DTexture8** out) {
    void* nine_texture = nullptr;
    const HRESULT result = nine::create_texture(self->nine, width, height, levels, usage, format,
                                                pool, &nine_texture);
    *out = nullptr;
    // A newly created texture can have no wrapper yet, so unlike `wrapped` this does not search.
    // The wrapper takes over the reference from the creation, and its place in the list lets
    // `device_get_texture` find it again.
    if (SUCCEEDED(result)) {
        auto* texture = new Texture{{TEXTURE_METHODS.data(), 1, nine_texture}, self};
        self->textures.push_back(texture);
        *out = reinterpret_cast<IDirect3DTexture8*>(texture);
    }
    return result;
}

// Binding leaves the wrapper's count alone: Direct3D 9 keeps its own reference to the texture that
// is bound.
HRESULT WINAPI device_set_texture(Device* self, DWORD stage, IDirect3DBaseTexture8* texture) {
    return nine::set_texture(self->nine, stage, nine_of(texture));
}

HRESULT WINAPI device_get_texture(Device* self, DWORD stage, IDirect3DBaseTexture8** out) {
    void* nine_texture = nullptr;
    const HRESULT result = nine::get_texture(self->nine, stage, &nine_texture);
    *out = nullptr;
    // An empty stage gives null. Otherwise the wrapper is looked up by its Direct3D 9 texture and
    // the caller gets a reference to the wrapper.
    if (nine_texture) {
        for (Texture* texture : self->textures) {
            if (texture->nine == nine_texture) {
                ++texture->references;
                *out = reinterpret_cast<IDirect3DBaseTexture8*>(texture);
            }
        }
        // Gives back the reference that Direct3D 9's getter added, whether or not a wrapper was
        // found. The wrapper's own reference is enough to keep the texture.
        nine::release(nine_texture);
    }
    return result;
}

HRESULT WINAPI device_begin_scene(Device* self) { return nine::begin_scene(self->nine); }

HRESULT WINAPI device_end_scene(Device* self) { return nine::end_scene(self->nine); }

HRESULT WINAPI device_clear(Device* self, DWORD count, const D3DRECT* rects, DWORD flags,
                            D3DCOLOR colour, float z, DWORD stencil) {
    return nine::clear(self->nine, count, rects, flags, colour, z, stencil);
}

HRESULT WINAPI device_set_transform(Device* self, D3DTRANSFORMSTATETYPE which,
                                    const D3DMATRIX* matrix) {
    return nine::set_transform(self->nine, which, matrix);
}

HRESULT WINAPI device_get_transform(Device* self, D3DTRANSFORMSTATETYPE which, D3DMATRIX* matrix) {
    return nine::get_transform(self->nine, which, matrix);
}

HRESULT WINAPI device_set_viewport(Device* self, const D3DVIEWPORT8* viewport) {
    return nine::set_viewport(self->nine, viewport);
}

HRESULT WINAPI device_get_viewport(Device* self, D3DVIEWPORT8* viewport) {
    return nine::get_viewport(self->nine, viewport);
}

HRESULT WINAPI device_set_render_state(Device* self, D3DRENDERSTATETYPE state, DWORD value) {
    return nine::set_render_state(self->nine, state, value);
}

HRESULT WINAPI device_get_render_state(Device* self, D3DRENDERSTATETYPE state, DWORD* value) {
    return nine::get_render_state(self->nine, state, value);
}

// A state block's token is its Direct3D 9 object.
HRESULT WINAPI device_create_state_block(Device* self, D3DSTATEBLOCKTYPE type, DWORD* token) {
    // The block's one reference now belongs to the token, until `device_delete_state_block` drops
    // it. A pointer fits the DWORD only in a 32-bit build.
    void* block = nullptr;
    const HRESULT result = nine::create_state_block(self->nine, type, &block);
    *token = reinterpret_cast<DWORD>(block);
    return result;
}

// The device is not needed, since a Direct3D 9 state block belongs to the device that made it. The
// token must come from `device_create_state_block` and not have been deleted.
HRESULT WINAPI device_capture_state_block(Device*, DWORD token) {
    return nine::capture_state_block(reinterpret_cast<void*>(token));
}

HRESULT WINAPI device_apply_state_block(Device*, DWORD token) {
    return nine::apply_state_block(reinterpret_cast<void*>(token));
}

HRESULT WINAPI device_delete_state_block(Device*, DWORD token) {
    nine::release(reinterpret_cast<void*>(token));
    return D3D_OK;
}

HRESULT WINAPI device_get_stage_state(Device* self, DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                      DWORD* value) {
    return nine::get_stage_state(self->nine, stage, state, value);
}

// The state keeps its Direct3D 8 number here. The Direct3D 9 side sorts out which ones are sampler
// states.
HRESULT WINAPI device_set_stage_state(Device* self, DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                      DWORD value) {
    return nine::set_stage_state(self->nine, stage, state, value);
}

HRESULT WINAPI device_draw_up(Device* self, D3DPRIMITIVETYPE type, UINT count, const void* vertices,
                              UINT stride) {
    return nine::draw_up(self->nine, type, count, vertices, stride);
}

// Only fixed-function vertex formats: a handle of a shader of its own would
// be an odd number.
HRESULT WINAPI device_set_vertex_shader(Device* self, DWORD handle) {
    // A vertex format such as D3DFVF_XYZRHW with D3DFVF_DIFFUSE, 0x004 and 0x040, arrives as the
    // handle 0x44 and is set as the format as it is.
    self->vertex_shader = handle;
    return nine::set_fvf(self->nine, handle);
}

HRESULT WINAPI device_get_vertex_shader(Device* self, DWORD* handle) {
    *handle = self->vertex_shader;
    return D3D_OK;
}

HRESULT WINAPI device_set_pixel_shader(Device* self, DWORD handle) {
    self->pixel_shader = handle;
    // Only 0, no pixel shader, can be honoured: the method that creates pixel shaders refuses, so
    // there is no other handle to set.
    return handle == 0 ? nine::set_no_pixel_shader(self->nine) : D3DERR_INVALIDCALL;
}

HRESULT WINAPI device_get_pixel_shader(Device* self, DWORD* handle) {
    *handle = self->pixel_shader;
    return D3D_OK;
}

// The counts follow IDirect3DDevice8's 97 slots, and one entry too many or too few would shift all
// those after it. DrawIndexedPrimitive, slot 71, has the count 5 and no method given, so a call
// takes the object and five arguments off the stack and returns D3DERR_INVALIDCALL.
const auto DEVICE_METHODS = method_table<97>(
    {2, 0, 0, 0, 0, 1, 1, 1, 1, 1, 3, 3, 1, 2, 1, 4, 3, 1, 2, 1, 7, 8, 6, 5, 5,
     6, 5, 4, 5, 2, 1, 2, 1, 1, 0, 0, 6, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2,
     2, 2, 0, 1, 1, 1, 1, 2, 1, 1, 2, 2, 3, 3, 1, 3, 2, 2, 1, 1, 3, 5, 4, 8, 5,
     4, 1, 1, 1, 3, 3, 3, 3, 3, 3, 2, 2, 2, 1, 1, 1, 3, 3, 3, 3, 3, 1},
    {at(0, &device_query),              at(1, &add_ref<Device>),
     at(2, &device_release),            at(3, &device_cooperative),
     at(6, &device_direct3d),           at(9, &device_creation),
     at(14, &device_reset),             at(15, &device_present),
     at(16, &device_back_buffer),       at(20, &device_create_texture),
     at(31, &device_set_render_target), at(32, &device_render_target),
     at(33, &device_depth_stencil),     at(34, &device_begin_scene),
     at(35, &device_end_scene),         at(36, &device_clear),
     at(37, &device_set_transform),     at(38, &device_get_transform),
     at(40, &device_set_viewport),      at(41, &device_get_viewport),
     at(50, &device_set_render_state),  at(51, &device_get_render_state),
     at(54, &device_apply_state_block), at(55, &device_capture_state_block),
     at(56, &device_delete_state_block), at(57, &device_create_state_block),
     at(60, &device_get_texture),       at(61, &device_set_texture),
     at(62, &device_get_stage_state),   at(63, &device_set_stage_state),
     at(72, &device_draw_up),           at(76, &device_set_vertex_shader),
     at(77, &device_get_vertex_shader), at(88, &device_set_pixel_shader),
     at(89, &device_get_pixel_shader)});

// --- IDirect3D8

ULONG WINAPI d3d_release(Direct3D* self) {
    // Each device holds a reference, so the count cannot reach 0 while one is alive, even after
    // the caller has released its own.
    const LONG left = --self->references;
    if (left == 0) {
        nine::release(self->nine);
        delete self;
    }
    return static_cast<ULONG>(left);
}

HRESULT WINAPI d3d_query(Direct3D* self, REFIID id, void** out) {
    return query(self, id, out, IID_IDirect3D8);
}

UINT WINAPI d3d_adapter_count(Direct3D*) { return 1; }

HRESULT WINAPI d3d_display_mode(Direct3D* self, UINT adapter, D3DDISPLAYMODE* mode) {
    return nine::display_mode(self->nine, adapter, mode);
}

HRESULT WINAPI d3d_create_device(Direct3D* self, UINT adapter, D3DDEVTYPE type, HWND focus,
                                 DWORD behaviour, D3DPRESENT_PARAMETERS* parameters,
                                 IDirect3DDevice8** out) {
    void* nine_device = nullptr;
    const HRESULT result = nine::create_device(self->nine, adapter, type, focus, behaviour,
                                               nine_parameters(*parameters), &nine_device);
    *out = nullptr;
    if (SUCCEEDED(result)) {
        // The reference that the new device keeps in `d3d`. `device_release` gives it back.
        ++self->references;
        *out = reinterpret_cast<IDirect3DDevice8*>(
            new Device{{DEVICE_METHODS.data(), 1, nine_device}, self, 0, 0, {}, {}});
    }
    return result;
}

// In IDirect3D8's order. The methods that list modes, check formats or report capabilities refuse,
// so a caller has to choose its device settings from the display mode alone.
const auto D3D_METHODS = method_table<16>(
    {2, 0, 0, 1, 0, 3, 1, 3, 2, 5, 6, 5, 5, 3, 1, 6},
    {at(0, &d3d_query), at(1, &add_ref<Direct3D>), at(2, &d3d_release),
     at(4, &d3d_adapter_count), at(8, &d3d_display_mode), at(15, &d3d_create_device)});

}  // namespace

// The SDK version the caller passes is not looked at. If Direct3D 9 cannot be started the caller
// gets null, otherwise an object with one reference.
extern "C" __declspec(dllexport) IDirect3D8* WINAPI Direct3DCreate8(UINT) {
    void* nine_d3d = nine::create();
    if (nine_d3d == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<IDirect3D8*>(new Direct3D{{D3D_METHODS.data(), 1, nine_d3d}});
}

extern "C" __declspec(dllexport) void WINAPI wrapper_counts(int* most_scenes_per_present,
                                                            int* indexed_draws) {
    nine::counts(most_scenes_per_present, indexed_draws);
}

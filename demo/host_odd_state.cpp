/*
 * Puts a graphics device into unusual states before a Present and reads them back afterwards, to
 * see whether whatever ran in between kept them. The checkers pass their verdicts to
 * note_odd_state, which gathers the names of lost states into one string that report_odd_state
 * writes out. For Direct3D 9 it can also patch the method tables of the device and its state
 * blocks so that they behave like a pure device's. Objects, flags and looked-up functions are kept
 * in file-level variables, so a state has to be set before it is checked.
 */
#include "host_odd_state.h"

#include <d3d11.h>
#include <d3d9.h>
#include <d3dcompiler.h>

#include <cstring>
#include <string>

#include "host_report.h"

namespace {

// What the checks after each Present found changed, in the order found.
std::string changed;
// Tells "nothing was checked", which writes no record, from "all was kept", since changed is empty
// in both cases.
bool checked = false;

void note(bool kept, const char* what) { note_odd_state(kept, what); }

// --- Direct3D 9

constexpr std::size_t GET_TRANSFORM_INDEX = 45;  // in IDirect3DDevice9's methods
// Slots count from 0 and begin with IUnknown's three methods, so here 3 is GetDevice, 4 Capture
// and 5 Apply.
constexpr std::size_t APPLY_INDEX = 5;           // in IDirect3DStateBlock9's
using GetTransform = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DTRANSFORMSTATETYPE, D3DMATRIX*);
using Apply = HRESULT(WINAPI*)(IDirect3DStateBlock9*);
// What the patched slots held before, null until then. apply_without_matrices and matrix_is go
// through these to reach the driver's own behaviour.
GetTransform real_get_transform = nullptr;
Apply real_apply = nullptr;
constexpr D3DTRANSFORMSTATETYPE MATRICES[] = {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION};

// Leaves the caller's matrix untouched, so code that ignores the result reads whatever its own
// buffer held.
HRESULT WINAPI refused_get_transform(IDirect3DDevice9*, D3DTRANSFORMSTATETYPE, D3DMATRIX*) {
    return D3DERR_INVALIDCALL;
}

// A state block of a driver that leaves the matrices out, as some do (Dear
// ImGui's own back end saves them apart for that reason): applying it puts
// back everything but them.
HRESULT WINAPI apply_without_matrices(IDirect3DStateBlock9* block) {
    IDirect3DDevice9* device = nullptr;
    // GetDevice adds a reference, which the Release below gives back.
    block->GetDevice(&device);
    D3DMATRIX before[3] = {};
    for (int i = 0; i < 3; ++i) {
        // Read through the saved pointer, because the device's own slot now refuses.
        real_get_transform(device, MATRICES[i], &before[i]);
    }
    const HRESULT result = real_apply(block);
    // The real Apply has just put back the matrices captured in the block; setting those in force
    // before the call undoes that part alone.
    for (int i = 0; i < 3; ++i) {
        device->SetTransform(MATRICES[i], &before[i]);
    }
    device->Release();
    return result;
}

// A COM object starts with a pointer to its table of methods, so the change reaches each object
// that shares the table, not this one alone. Returns the method that was in the slot, or null with
// the table unchanged when the page cannot be made writable.
template <typename Function>
Function replace_method(void* object, std::size_t index, void* with) {
    void** slot = *static_cast<void***>(object) + index;
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) {
        return nullptr;
    }
    const auto real = reinterpret_cast<Function>(*slot);
    *slot = with;
    // Puts the page's former protection back. The call must have somewhere to write the protection
    // it replaces, and the same variable serves.
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return real;
}

// A uniform scale that leaves w alone: scaled(2.0f) has 2, 2, 2, 1 on its diagonal and zeros
// elsewhere.
D3DMATRIX scaled(float by) {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = by;
    m._44 = 1.0f;
    return m;
}

// Neither flag is ever cleared: once a mode has been turned on, every later Direct3D 9 check tests
// it.
bool pure_device = false;
bool odd_states_set = false;
// Three different scales, none of them 1, so a matrix reset to identity or mixed up with another
// fails the comparison.
const D3DMATRIX WORLD = scaled(2.0f);
const D3DMATRIX VIEW = scaled(3.0f);
const D3DMATRIX PROJECTION = scaled(0.25f);
const D3DMATRIX ZEROS{};

// Uses the saved method once the table is patched, and the device's slot otherwise. A failed read
// counts as a mismatch, and the comparison is by bytes, so -0.0 in place of 0.0 does too.
bool matrix_is(IDirect3DDevice9* device, D3DTRANSFORMSTATETYPE which, const D3DMATRIX& wanted) {
    D3DMATRIX now{};
    const GetTransform get =
        real_get_transform ? real_get_transform
                           : reinterpret_cast<GetTransform>((*reinterpret_cast<void***>(
                                 device))[GET_TRANSFORM_INDEX]);
    return SUCCEEDED(get(device, which, &now)) && std::memcmp(&now, &wanted, sizeof now) == 0;
}

// --- Direct3D 11

ID3D11ComputeShader* compute_shader = nullptr;

// --- OpenGL

constexpr unsigned GL_UNPACK_ROW_LENGTH_NAME = 0x0CF2;
constexpr unsigned GL_UNPACK_SKIP_ROWS_NAME = 0x0CF3;
constexpr unsigned GL_PIXEL_UNPACK_BUFFER_NAME = 0x88EC;
constexpr unsigned GL_PIXEL_UNPACK_BUFFER_BINDING_NAME = 0x88EF;
constexpr unsigned GL_FRAMEBUFFER_NAME = 0x8D40;
constexpr unsigned GL_READ_FRAMEBUFFER_NAME = 0x8CA8;
constexpr unsigned GL_DRAW_FRAMEBUFFER_BINDING_NAME = 0x8CA6;
constexpr unsigned GL_READ_FRAMEBUFFER_BINDING_NAME = 0x8CAA;
constexpr unsigned GL_FRAMEBUFFER_SRGB_NAME = 0x8DB9;
constexpr unsigned GL_RENDERBUFFER_NAME = 0x8D41;
constexpr unsigned GL_COLOR_ATTACHMENT0_NAME = 0x8CE0;
constexpr unsigned GL_RGBA8_NAME = 0x8058;
constexpr unsigned GL_STREAM_DRAW_NAME = 0x88E0;
// Both differ from OpenGL's default of 0, so a reset to the defaults shows as a change.
constexpr int ODD_ROW_LENGTH = 3;
constexpr int ODD_SKIP_ROWS = 1;

// Null until the first set_odd_state_opengl fills them in.
struct {
    void(WINAPI* get_integer)(unsigned, int*);
    void(WINAPI* pixel_store)(unsigned, int);
    void(WINAPI* enable)(unsigned);
    void(WINAPI* disable)(unsigned);
    unsigned char(WINAPI* is_enabled)(unsigned);
    void(WINAPI* gen_buffers)(int, unsigned*);
    void(WINAPI* bind_buffer)(unsigned, unsigned);
    void(WINAPI* buffer_data)(unsigned, std::ptrdiff_t, const void*, unsigned);
    void(WINAPI* gen_framebuffers)(int, unsigned*);
    void(WINAPI* bind_framebuffer)(unsigned, unsigned);
    void(WINAPI* gen_renderbuffers)(int, unsigned*);
    void(WINAPI* bind_renderbuffer)(unsigned, unsigned);
    void(WINAPI* renderbuffer_storage)(unsigned, unsigned, int, int);
    void(WINAPI* framebuffer_renderbuffer)(unsigned, unsigned, unsigned, unsigned);
} gl;
unsigned unpack_buffer = 0;
// Also marks the setup as done: glGenFramebuffers never hands out 0, so 0 means that nothing has
// been looked up or made.
unsigned framebuffer = 0;

// Function is deduced from the pointer passed in, so each entry gets its own signature without a
// cast at the call.
template <typename Function>
void look_up(LookUpFunction functions, const char* name, Function& function) {
    function = reinterpret_cast<Function>(functions(name));
}

// A query that fails writes nothing, and the -1 left behind matches none of the expected values.
int gl_integer(unsigned name) {
    int value = -1;
    gl.get_integer(name, &value);
    return value;
}

}  // namespace

void make_device_pure(IDirect3DDevice9* device) {
    // The saved pointer marks the table as patched. Patching again would save the replacements as
    // the real methods, and apply_without_matrices would end up calling itself.
    if (real_get_transform == nullptr) {
        real_get_transform = replace_method<GetTransform>(
            device, GET_TRANSFORM_INDEX, reinterpret_cast<void*>(&refused_get_transform));
        IDirect3DStateBlock9* block = nullptr;
        if (SUCCEEDED(device->CreateStateBlock(D3DSBT_ALL, &block))) {
            real_apply = replace_method<Apply>(block, APPLY_INDEX,
                                               reinterpret_cast<void*>(&apply_without_matrices));
            // The patch sits in the table and not in this block, so it outlasts the block.
            block->Release();
        }
    }
    pure_device = true;
}

void set_pure_device_matrices(IDirect3DDevice9* device) {
    device->SetTransform(D3DTS_WORLD, &WORLD);
    device->SetTransform(D3DTS_VIEW, &VIEW);
    device->SetTransform(D3DTS_PROJECTION, &PROJECTION);
}

void set_odd_state_d3d9(IDirect3DDevice9* device) {
    odd_states_set = true;
    device->SetRenderState(D3DRS_SRGBWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
    // Two coordinates go through the stage's matrix, and with zeros they come out as 0, 0 at every
    // vertex. Drawing that takes the transform to be off would sample a single point of its
    // texture.
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    device->SetTransform(D3DTS_TEXTURE0, &ZEROS);
}

void check_odd_state_d3d9(IDirect3DDevice9* device) {
    // The matrices and the odd states are tested apart, as either mode can be on without the
    // other.
    if (pure_device) {
        note(matrix_is(device, D3DTS_WORLD, WORLD) && matrix_is(device, D3DTS_VIEW, VIEW) &&
                 matrix_is(device, D3DTS_PROJECTION, PROJECTION),
             "transforms");
    }
    if (!odd_states_set) {
        return;
    }
    DWORD value = 0;
    device->GetRenderState(D3DRS_SRGBWRITEENABLE, &value);
    note(value == TRUE, "srgb-write");
    device->GetRenderState(D3DRS_COLORWRITEENABLE, &value);
    note(value == D3DCOLORWRITEENABLE_RED, "colour-writes");
    device->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &value);
    note(value == D3DTTFF_COUNT2 && matrix_is(device, D3DTS_TEXTURE0, ZEROS),
         "texture-transform");
}

void set_odd_state_d3d11(ID3D11Device* device, ID3D11DeviceContext* context) {
    if (compute_shader == nullptr) {
        static const char SOURCE[] = "[numthreads(1, 1, 1)] void main() {}";
        auto compile = reinterpret_cast<pD3DCompile>(reinterpret_cast<void*>(
            GetProcAddress(LoadLibraryA("d3dcompiler_47.dll"), "D3DCompile")));
        ID3DBlob* code = nullptr;
        // The size leaves out the string's closing zero. If the compiler is not found or fails,
        // compute_shader stays null and the next call tries again.
        if (compile && SUCCEEDED(compile(SOURCE, sizeof SOURCE - 1, nullptr, nullptr, nullptr,
                                         "main", "cs_5_0", 0, 0, &code, nullptr))) {
            device->CreateComputeShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr,
                                        &compute_shader);
            code->Release();
        }
    }
    context->CSSetShader(compute_shader, nullptr, 0);
}

void check_odd_state_d3d11(ID3D11DeviceContext* context) {
    ID3D11ComputeShader* bound = nullptr;
    context->CSGetShader(&bound, nullptr, nullptr);
    // Two nulls would compare equal, so a shader that was never made has to count as not kept.
    note(compute_shader != nullptr && bound == compute_shader, "compute-shader");
    // CSGetShader added a reference to the shader it returned.
    if (bound) {
        bound->Release();
    }
}

// A shader belongs to the device that made it; with the pointer back at null, the next
// set_odd_state_d3d11 makes one for the device it is given.
void release_odd_state_d3d11() {
    if (compute_shader) {
        compute_shader->Release();
        compute_shader = nullptr;
    }
}

void set_odd_state_opengl(LookUpFunction functions) {
    if (framebuffer == 0) {
        look_up(functions, "glGetIntegerv", gl.get_integer);
        look_up(functions, "glPixelStorei", gl.pixel_store);
        look_up(functions, "glEnable", gl.enable);
        look_up(functions, "glDisable", gl.disable);
        look_up(functions, "glIsEnabled", gl.is_enabled);
        look_up(functions, "glGenBuffers", gl.gen_buffers);
        look_up(functions, "glBindBuffer", gl.bind_buffer);
        look_up(functions, "glBufferData", gl.buffer_data);
        look_up(functions, "glGenFramebuffers", gl.gen_framebuffers);
        look_up(functions, "glBindFramebuffer", gl.bind_framebuffer);
        look_up(functions, "glGenRenderbuffers", gl.gen_renderbuffers);
        look_up(functions, "glBindRenderbuffer", gl.bind_renderbuffer);
        look_up(functions, "glRenderbufferStorage", gl.renderbuffer_storage);
        look_up(functions, "glFramebufferRenderbuffer", gl.framebuffer_renderbuffer);
        gl.gen_buffers(1, &unpack_buffer);
        gl.bind_buffer(GL_PIXEL_UNPACK_BUFFER_NAME, unpack_buffer);
        const unsigned char few_bytes[16] = {};
        // glBufferData copies the bytes, so a local array is enough.
        gl.buffer_data(GL_PIXEL_UNPACK_BUFFER_NAME, sizeof few_bytes, few_bytes,
                       GL_STREAM_DRAW_NAME);
        unsigned colour = 0;
        gl.gen_renderbuffers(1, &colour);
        gl.bind_renderbuffer(GL_RENDERBUFFER_NAME, colour);
        gl.renderbuffer_storage(GL_RENDERBUFFER_NAME, GL_RGBA8_NAME, 64, 64);
        gl.gen_framebuffers(1, &framebuffer);
        gl.bind_framebuffer(GL_FRAMEBUFFER_NAME, framebuffer);
        // The attachment keeps the renderbuffer in use, so its name need not be remembered.
        gl.framebuffer_renderbuffer(GL_FRAMEBUFFER_NAME, GL_COLOR_ATTACHMENT0_NAME,
                                    GL_RENDERBUFFER_NAME, colour);
    }
    gl.pixel_store(GL_UNPACK_ROW_LENGTH_NAME, ODD_ROW_LENGTH);
    gl.pixel_store(GL_UNPACK_SKIP_ROWS_NAME, ODD_SKIP_ROWS);
    gl.bind_buffer(GL_PIXEL_UNPACK_BUFFER_NAME, unpack_buffer);
    // Binds the framebuffer for drawing and reading at once, which is why the check queries both.
    // It is repeated on each call because draw_into_window_opengl binds 0.
    gl.bind_framebuffer(GL_FRAMEBUFFER_NAME, framebuffer);
    gl.enable(GL_FRAMEBUFFER_SRGB_NAME);
}

// Calls through the looked-up pointers, so set_odd_state_opengl must have run first.
void check_odd_state_opengl() {
    note(gl_integer(GL_UNPACK_ROW_LENGTH_NAME) == ODD_ROW_LENGTH &&
             gl_integer(GL_UNPACK_SKIP_ROWS_NAME) == ODD_SKIP_ROWS,
         "unpack-rows");
    note(gl_integer(GL_PIXEL_UNPACK_BUFFER_BINDING_NAME) == static_cast<int>(unpack_buffer),
         "unpack-buffer");
    note(gl_integer(GL_DRAW_FRAMEBUFFER_BINDING_NAME) == static_cast<int>(framebuffer) &&
             gl_integer(GL_READ_FRAMEBUFFER_BINDING_NAME) == static_cast<int>(framebuffer),
         "framebuffer");
    note(gl.is_enabled(GL_FRAMEBUFFER_SRGB_NAME) != 0, "srgb-write");
}

// Does nothing before the first set_odd_state_opengl, when the pointers are still null.
void draw_into_window_opengl() {
    if (framebuffer != 0) {
        gl.bind_framebuffer(GL_FRAMEBUFFER_NAME, 0);
        gl.disable(GL_FRAMEBUFFER_SRGB_NAME);
    }
}

// Moves the reading side alone; the framebuffer drawn into stays as it was.
void read_from_window_opengl(bool window) {
    if (framebuffer != 0) {
        gl.bind_framebuffer(GL_READ_FRAMEBUFFER_NAME, window ? 0 : framebuffer);
    }
}

// A state lost in many frames is named once, and names are parted by spaces, as in "framebuffer
// srgb-write".
void note_odd_state(bool kept, const char* what) {
    checked = true;
    if (!kept && changed.find(what) == std::string::npos) {
        changed += changed.empty() ? what : std::string(" ") + what;
    }
}

void report_odd_state() {
    if (checked) {
        add_report({"odd-state", changed.empty() ? "kept" : "changed", changed});
    }
}

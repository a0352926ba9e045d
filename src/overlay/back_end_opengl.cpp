// OpenGL: Dear ImGui's OpenGL 3 renderer in the game's rendering context, or
// its fixed-function OpenGL 2 renderer where the context is older than 3.0
// (old games, drivers in virtual machines, Windows' own GDI renderer over
// Remote Desktop, which is OpenGL 1.1). The log says which renderer draws.
// Around the renderers, what they rely on and leave as they found it not:
// - the font atlas is uploaded with plain pixel-store settings and no
//   pixel-unpack buffer bound, and the game's are put back;
// - the overlay draws into the window's framebuffer, the one being swapped,
//   without sRGB conversion, whatever the game left bound and enabled.
#include <windows.h>

#include <cstdio>

#include "imgui_impl_opengl2.h"
#include "imgui_impl_opengl3.h"
#include "overlay/game_window.h"
#include "overlay/opengl_export.h"
#include "overlay/render_back_end.h"
#include "startup/log.h"

namespace {

constexpr unsigned GL_VERSION_NAME = 0x1F02;
constexpr unsigned GL_UNPACK_ROW_LENGTH_NAME = 0x0CF2;
constexpr unsigned GL_UNPACK_SKIP_ROWS_NAME = 0x0CF3;
constexpr unsigned GL_UNPACK_SKIP_PIXELS_NAME = 0x0CF4;
constexpr unsigned GL_UNPACK_ALIGNMENT_NAME = 0x0CF5;
constexpr unsigned GL_PIXEL_UNPACK_BUFFER_NAME = 0x88EC;
constexpr unsigned GL_PIXEL_UNPACK_BUFFER_BINDING_NAME = 0x88EF;
constexpr unsigned GL_FRAMEBUFFER_NAME = 0x8D40;
constexpr unsigned GL_DRAW_FRAMEBUFFER_NAME = 0x8CA9;
constexpr unsigned GL_DRAW_FRAMEBUFFER_BINDING_NAME = 0x8CA6;  // GL_FRAMEBUFFER_BINDING_EXT too
constexpr unsigned GL_FRAMEBUFFER_SRGB_NAME = 0x8DB9;

enum class Renderer { none, shaders, fixed_function };
Renderer renderer = Renderer::none;

struct Version {
    int major = 0;
    int minor = 0;
};

// The functions of the context set up on, looked up at its set-up. Those
// beyond OpenGL 1.1 are null where its version has none.
struct {
    void(WINAPI* get_integer)(unsigned, int*);
    void(WINAPI* pixel_store)(unsigned, int);
    unsigned char(WINAPI* is_enabled)(unsigned);
    void(WINAPI* enable)(unsigned);
    void(WINAPI* disable)(unsigned);
    void(WINAPI* bind_buffer)(unsigned, unsigned);       // 2.1: pixel-unpack buffers
    void(WINAPI* bind_framebuffer)(unsigned, unsigned);  // 3.0, or the EXT one
    unsigned framebuffer_target;                         // where the overlay draws
    bool srgb_writes;                                    // 3.0: GL_FRAMEBUFFER_SRGB
} gl;
// The atlas is uploaded at the next new frame (after a set-up, or after the
// device objects were dropped).
bool atlas_upload_due = false;

// The current context's version, from its GL_VERSION ("2.1 Mesa 22.3.6",
// "4.6.0 NVIDIA ..."); 0.0 where it has none.
Version context_version() {
    using GetString = const unsigned char*(WINAPI*)(unsigned name);
    static const auto get_string =
        reinterpret_cast<GetString>(opengl32_function("glGetString"));
    const auto* text = get_string ? reinterpret_cast<const char*>(get_string(GL_VERSION_NAME))
                                  : nullptr;
    Version version;
    if (text == nullptr || std::sscanf(text, "%d.%d", &version.major, &version.minor) != 2) {
        return {};
    }
    return version;
}

bool at_least(Version version, int major, int minor) {
    return version.major > major || (version.major == major && version.minor >= minor);
}

template <typename Function>
void look_up(const char* name, Function& function) {
    function = reinterpret_cast<Function>(opengl_function(name));
}

void look_up_functions(Version version) {
    look_up("glGetIntegerv", gl.get_integer);
    look_up("glPixelStorei", gl.pixel_store);
    look_up("glIsEnabled", gl.is_enabled);
    look_up("glEnable", gl.enable);
    look_up("glDisable", gl.disable);
    gl.bind_buffer = nullptr;
    if (at_least(version, 2, 1)) {
        look_up("glBindBuffer", gl.bind_buffer);
    }
    gl.bind_framebuffer = nullptr;
    gl.framebuffer_target = GL_DRAW_FRAMEBUFFER_NAME;
    gl.srgb_writes = at_least(version, 3, 0);
    if (gl.srgb_writes) {
        look_up("glBindFramebuffer", gl.bind_framebuffer);
    } else {
        look_up("glBindFramebufferEXT", gl.bind_framebuffer);
        gl.framebuffer_target = GL_FRAMEBUFFER_NAME;  // one binding for reading and drawing
    }
}

int integer(unsigned name) {
    int value = 0;
    gl.get_integer(name, &value);
    return value;
}

// Runs `upload` with the pixel-store settings the atlas's pixels are laid
// out in, and no pixel-unpack buffer bound (its pointer would be taken for
// an offset into that buffer); the game's are put back afterwards.
template <typename Upload>
void with_plain_unpacking(Upload upload) {
    constexpr unsigned SETTINGS[] = {GL_UNPACK_ROW_LENGTH_NAME, GL_UNPACK_SKIP_ROWS_NAME,
                                     GL_UNPACK_SKIP_PIXELS_NAME, GL_UNPACK_ALIGNMENT_NAME};
    constexpr int PLAIN[] = {0, 0, 0, 4};
    int game[4] = {};
    for (int i = 0; i < 4; ++i) {
        game[i] = integer(SETTINGS[i]);
        gl.pixel_store(SETTINGS[i], PLAIN[i]);
    }
    const int game_buffer = gl.bind_buffer ? integer(GL_PIXEL_UNPACK_BUFFER_BINDING_NAME) : 0;
    if (game_buffer != 0) {
        gl.bind_buffer(GL_PIXEL_UNPACK_BUFFER_NAME, 0);
    }
    upload();
    if (game_buffer != 0) {
        gl.bind_buffer(GL_PIXEL_UNPACK_BUFFER_NAME, game_buffer);
    }
    for (int i = 0; i < 4; ++i) {
        gl.pixel_store(SETTINGS[i], game[i]);
    }
}

// The plug-in imports no render API's module: opengl32.dll's function is
// looked up, once the game's frames show it is loaded.
bool describe(void* key, FrameSource& source) {
    using CurrentContext = HGLRC(WINAPI*)();
    static const auto current_context =
        reinterpret_cast<CurrentContext>(opengl32_function("wglGetCurrentContext"));
    const HWND window = WindowFromDC(static_cast<HDC>(key));
    source.window = window ? window : find_main_window();
    source.api = render_opengl;
    source.device = current_context ? current_context() : nullptr;
    return source.device != nullptr;
}

// The OpenGL 3 renderer's shaders need 3.0; below, or where it refuses the
// context, the fixed-function one draws (it needs OpenGL 1.1).
bool set_up(const FrameSource&) {
    const Version version = context_version();
    look_up_functions(version);
    atlas_upload_due = true;
    if (at_least(version, 3, 0) && ImGui_ImplOpenGL3_Init(nullptr)) {  // its GLSL version
        renderer = Renderer::shaders;
    } else if (at_least(version, 1, 1) && ImGui_ImplOpenGL2_Init()) {
        renderer = Renderer::fixed_function;
    } else {
        renderer = Renderer::none;
    }
    log_note(format_message(
        "Overlay renderer: %s, for an OpenGL %d.%d context",
        renderer == Renderer::shaders          ? "OpenGL 3"
        : renderer == Renderer::fixed_function ? "OpenGL 2 (fixed function)"
                                               : "none",
        version.major, version.minor));
    return renderer != Renderer::none;
}

// The renderer's objects belong to the old context, which may be gone or
// current on another thread: deleting them now would delete objects of the
// same names in the new one. They are left to the old context, with the back
// end's own record of them (a few bytes).
IUnknown* release(const FrameSource&) {
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererUserData = nullptr;
    io.BackendRendererName = nullptr;
    io.BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
    io.Fonts->SetTexID(nullptr);
    renderer = Renderer::none;
    return nullptr;
}

void invalidate() {
    if (renderer == Renderer::shaders) {
        ImGui_ImplOpenGL3_DestroyDeviceObjects();
    } else {
        ImGui_ImplOpenGL2_DestroyDeviceObjects();
    }
    atlas_upload_due = true;
}

// The shaders stay: only the font texture is made anew.
void fonts_changed() {
    with_plain_unpacking([] {
        if (renderer == Renderer::shaders) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
        } else {
            ImGui_ImplOpenGL2_DestroyFontsTexture();
            ImGui_ImplOpenGL2_CreateFontsTexture();
        }
    });
}

void renderer_new_frame() {
    if (renderer == Renderer::shaders) {
        ImGui_ImplOpenGL3_NewFrame();
    } else {
        ImGui_ImplOpenGL2_NewFrame();
    }
}

void new_frame() {
    if (atlas_upload_due) {
        atlas_upload_due = false;
        with_plain_unpacking(renderer_new_frame);
    } else {
        renderer_new_frame();
    }
}

// The window's framebuffer is as large as the client area of the device
// context's window.
bool picture(void* key, PictureFrame& frame) {
    frame.window = WindowFromDC(static_cast<HDC>(key));
    RECT client{};
    if (frame.window == nullptr || !GetClientRect(frame.window, &client)) {
        return false;
    }
    frame.width = client.right;
    frame.height = client.bottom;
    return true;
}

void render(void*, ImDrawData* draw_data) {
    const int game_framebuffer =
        gl.bind_framebuffer ? integer(GL_DRAW_FRAMEBUFFER_BINDING_NAME) : 0;
    if (game_framebuffer != 0) {
        gl.bind_framebuffer(gl.framebuffer_target, 0);
    }
    const bool game_srgb = gl.srgb_writes && gl.is_enabled(GL_FRAMEBUFFER_SRGB_NAME);
    if (game_srgb) {
        gl.disable(GL_FRAMEBUFFER_SRGB_NAME);
    }
    if (renderer == Renderer::shaders) {
        ImGui_ImplOpenGL3_RenderDrawData(draw_data);
    } else {
        ImGui_ImplOpenGL2_RenderDrawData(draw_data);
    }
    if (game_srgb) {
        gl.enable(GL_FRAMEBUFFER_SRGB_NAME);
    }
    if (game_framebuffer != 0) {
        gl.bind_framebuffer(gl.framebuffer_target, game_framebuffer);
    }
}

}  // namespace

const RenderBackEnd opengl_back_end = {
    .api = render_opengl,
    .describe = describe,
    .set_up = set_up,
    .release = release,
    .invalidate = invalidate,
    .fonts_changed = fonts_changed,
    .new_frame = new_frame,
    .picture = picture,
    .render = render,
};

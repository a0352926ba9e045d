// OpenGL: Dear ImGui's OpenGL 3 renderer in the game's rendering context, or
// its fixed-function OpenGL 2 renderer where the context is older than 3.0
// (old games, drivers in virtual machines, Windows' own GDI renderer over
// Remote Desktop, which is OpenGL 1.1), drawing into whatever the game has
// bound at wglSwapBuffers. The log says which renderer draws.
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

enum class Renderer { none, shaders, fixed_function };
Renderer renderer = Renderer::none;

struct Version {
    int major = 0;
    int minor = 0;
};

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
}

void new_frame() {
    if (renderer == Renderer::shaders) {
        ImGui_ImplOpenGL3_NewFrame();
    } else {
        ImGui_ImplOpenGL2_NewFrame();
    }
}

void render(void*, ImDrawData* draw_data) {
    if (renderer == Renderer::shaders) {
        ImGui_ImplOpenGL3_RenderDrawData(draw_data);
    } else {
        ImGui_ImplOpenGL2_RenderDrawData(draw_data);
    }
}

}  // namespace

const RenderBackEnd opengl_back_end = {
    render_opengl, describe, set_up, release, invalidate, new_frame, render,
};

// OpenGL: Dear ImGui's OpenGL 3 renderer in the game's rendering context,
// drawing into whatever the game has bound at wglSwapBuffers.
#include <windows.h>

#include "imgui_impl_opengl3.h"
#include "overlay/game_window.h"
#include "overlay/render_back_end.h"

namespace {

// The plug-in imports no render API's module: opengl32.dll's function is
// looked up, once the game's frames show it is loaded.
bool describe(void* key, FrameSource& source) {
    using CurrentContext = HGLRC(WINAPI*)();
    static const auto current_context = reinterpret_cast<CurrentContext>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("opengl32.dll"), "wglGetCurrentContext")));
    const HWND window = WindowFromDC(static_cast<HDC>(key));
    source.window = window ? window : find_main_window();
    source.api = render_opengl;
    source.device = current_context ? current_context() : nullptr;
    return source.device != nullptr;
}

bool set_up(const FrameSource&) { return ImGui_ImplOpenGL3_Init(nullptr); }  // its GLSL version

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
    return nullptr;
}

void invalidate() { ImGui_ImplOpenGL3_DestroyDeviceObjects(); }

void new_frame() { ImGui_ImplOpenGL3_NewFrame(); }

void render(void*, ImDrawData* draw_data) { ImGui_ImplOpenGL3_RenderDrawData(draw_data); }

}  // namespace

const RenderBackEnd opengl_back_end = {
    render_opengl, describe, set_up, release, invalidate, new_frame, render,
};

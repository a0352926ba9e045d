/*
 * Draws the host's frames with OpenGL functions looked up in an opengl32.dll that is already
 * loaded. opengl_open fills the function table, creates the context and makes it current on the
 * calling thread; the frame and resize functions need that same thread, as a context is current
 * per thread. A frame clears, swaps and, if a picture is wanted, reads the back buffer after the
 * swap. The frame size kept from opening or the last resize sets how much is read.
 */
#include <GL/gl.h>

#include <algorithm>

#include "host_odd_state.h"
#include "host_render.h"

namespace {

// opengl32.dll is loaded at run time, so its functions are looked up.
struct {
    // opengl_open fills every pointer or reports failure, so the other functions call them without
    // a check.
    HGLRC(WINAPI* create_context)(HDC);
    BOOL(WINAPI* make_current)(HDC, HGLRC);
    BOOL(WINAPI* delete_context)(HGLRC);
    BOOL(WINAPI* swap_buffers)(HDC);
    void(WINAPI* clear_color)(GLfloat, GLfloat, GLfloat, GLfloat);
    void(WINAPI* clear)(GLbitfield);
    void(WINAPI* viewport)(GLint, GLint, GLsizei, GLsizei);
    void(WINAPI* read_buffer)(GLenum);
    void(WINAPI* pixel_store)(GLenum, GLint);
    void(WINAPI* read_pixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
} gl;

HWND device_window = nullptr;
HDC device_context = nullptr;
HGLRC rendering_context = nullptr;
int frame_width = 0;
int frame_height = 0;

// The context's function where OpenGL 1.1 lacks it, else opengl32.dll's.
void* context_function(const char* name) {
    using ContextFunction = PROC(WINAPI*)(LPCSTR);
    // wglGetProcAddress answers for the current context, so this is of use only after opengl_open.
    HMODULE module = GetModuleHandleA("opengl32.dll");
    const auto get = reinterpret_cast<ContextFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "wglGetProcAddress")));
    void* function = get ? reinterpret_cast<void*>(get(name)) : nullptr;
    return function ? function : reinterpret_cast<void*>(GetProcAddress(module, name));
}

// The pointer type is deduced from the table's member, so each cast follows the member's
// declaration.
template <typename Function>
bool look_up(HMODULE module, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

// Reads the back buffer after the swap: Mesa's software rasteriser keeps it,
// so it holds the picture as presented, with whatever hooked wglSwapBuffers
// drew (its front buffer reads back black under Xvfb).
bool read_presented_picture(Picture& picture) {
    // Three bytes a pixel with no padding; 640 by 480 takes 921600.
    std::vector<std::uint8_t> pixels(frame_width * frame_height * 3);
    read_from_window_opengl(true);
    gl.read_buffer(GL_BACK);
    // By default rows are padded to a multiple of 4 bytes; at width 5 a row would take 16 bytes
    // instead of 15 and run past the packed buffer.
    gl.pixel_store(GL_PACK_ALIGNMENT, 1);
    gl.read_pixels(0, 0, frame_width, frame_height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    picture.rgb.resize(pixels.size());
    for (int y = 0; y < frame_height; ++y) {  // OpenGL's rows go bottom to top
        // At height 480, picture row 0 comes from OpenGL row 479.
        std::copy_n(&pixels[(frame_height - 1 - y) * frame_width * 3], frame_width * 3,
                    &picture.rgb[y * frame_width * 3]);
    }
    read_from_window_opengl(false);
    picture.width = frame_width;
    picture.height = frame_height;
    return true;
}

}  // namespace

bool opengl_open(HWND window, int width, int height, std::string& error) {
    HMODULE module = GetModuleHandleA("opengl32.dll");
    if (!module || !look_up(module, "wglCreateContext", gl.create_context) ||
        !look_up(module, "wglMakeCurrent", gl.make_current) ||
        !look_up(module, "wglDeleteContext", gl.delete_context) ||
        !look_up(module, "wglSwapBuffers", gl.swap_buffers) ||
        !look_up(module, "glClearColor", gl.clear_color) || !look_up(module, "glClear", gl.clear) ||
        !look_up(module, "glViewport", gl.viewport) ||
        !look_up(module, "glReadBuffer", gl.read_buffer) ||
        !look_up(module, "glPixelStorei", gl.pixel_store) ||
        !look_up(module, "glReadPixels", gl.read_pixels)) {
        error = "opengl32.dll lacks a function the host needs";
        return false;
    }
    device_window = window;
    device_context = GetDC(window);
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cDepthBits = 24;
    int chosen = ChoosePixelFormat(device_context, &format);
    HGLRC context = nullptr;
    // The order is fixed: a context can be created only once the window's pixel format is set, and
    // the viewport call below needs a current context.
    if (!chosen || !SetPixelFormat(device_context, chosen, &format) ||
        !(context = gl.create_context(device_context)) ||
        !gl.make_current(device_context, context)) {
        error = "cannot create an OpenGL context";
        return false;
    }
    rendering_context = context;
    frame_width = width;
    frame_height = height;
    gl.viewport(0, 0, width, height);
    return true;
}

void opengl_close() {
    // The context is let go before it is deleted, and the window's device context goes back last.
    gl.make_current(nullptr, nullptr);
    gl.delete_context(rendering_context);
    ReleaseDC(device_window, device_context);
    rendering_context = nullptr;
    device_context = nullptr;
}

// The window's framebuffer follows its client area.
void opengl_resize(int width, int height) {
    frame_width = width;
    frame_height = height;
    gl.viewport(0, 0, width, height);
}

bool opengl_frame(const std::uint8_t rgb[3], Picture* picture) {
    if (render_quirks.odd_state) {
        draw_into_window_opengl();
    }
    // Bytes become the 0 to 1 range OpenGL takes: 51 gives 0.2.
    gl.clear_color(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f);
    gl.clear(GL_COLOR_BUFFER_BIT);
    if (render_quirks.odd_state) {
        // Set after the clear and checked after the swap, so the check sees the state as the swap
        // left it.
        set_odd_state_opengl(context_function);
    }
    gl.swap_buffers(device_context);
    if (render_quirks.odd_state) {
        check_odd_state_opengl();
    }
    return picture && read_presented_picture(*picture);
}

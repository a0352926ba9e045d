// The demo host's picture: a window cleared to one colour each frame through
// the chosen render API, presented, and read back for screenshots and for
// scenario steps that wait for something to be drawn.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Declared, not included: the Direct3D 8 and 7 renderers include this, and
// their headers and DXGI's cannot be in one file.
struct IDXGISwapChain;

enum class HostRenderApi { None, D3D9, D3D10, D3D11, OpenGL, D3D8, D3D7 };

// Ways of real games with their device that the host can take on; set before
// the renderer opens.
struct RenderQuirks {
    bool no_focus_window = false;  // Direct3D 9: the device is made without a focus window
    bool unbind_targets = false;   // Direct3D 10 and 11: no target bound at Present
    bool odd_state = false;        // unusual states in place at Present (host_odd_state.h)
    bool pure_device = false;      // Direct3D 9: a pure device (host_odd_state.h)
    bool present1 = false;         // Direct3D 10 and 11: IDXGISwapChain1::Present1, not Present
    bool full_screen = false;      // Direct3D 7: an exclusive full-screen flipping chain
    int d3d_device = 7;            // Direct3D 7: the device's version, 3 or 2, or 0 for none
};
extern RenderQuirks render_quirks;

// A presented picture: 8-bit RGB, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

bool parse_render_api(const std::string& name, HostRenderApi& api);

// Loads the API's system module, as a game that imports it has it loaded
// before any plug-in starts. False when the module is missing.
bool load_render_module(HostRenderApi api);

// Creates the device for the window; on failure `error` says why.
bool open_renderer(HostRenderApi api, HWND window, int width, int height, std::string& error);

// One frame cleared to `rgb`. With `picture`, the frame as it is presented
// (everything drawn into it, overlays included) is read back into it; false
// when that did not work.
bool render_frame(HostRenderApi api, const std::uint8_t rgb[3], Picture* picture);

// Resets the device as a game does after a mode change (Direct3D 9 and 8;
// Direct3D 7 makes its device and back buffer anew), or
// resizes the swap chain's buffers to the window, as a game does when its
// window changes size (Direct3D 10 and 11); 0 elsewhere. Returns the API's
// result code.
long reset_renderer(HostRenderApi api);

// The picture made `width` by `height` pixels: the Direct3D 9 or 8 device
// reset with back buffers of that size, Direct3D 7's made anew with them,
// the swap chain's buffers resized to it, OpenGL's viewport set to it. The
// API's result code.
long resize_renderer(HostRenderApi api, int width, int height);

// Lets go of everything the game holds of its device, its swap chain or its
// OpenGL context, as a game does at a change of its settings or after a lost
// device, before it opens the renderer anew. With `keep_old` the host keeps
// its own reference to the first device closed, to count in the report the
// references others still hold on it.
void close_renderer(HostRenderApi api, bool keep_old);

// Direct3D 10 and 11: the swap chain let go of and made again, on the same
// device and window, with the flip model, which Windows refuses while the
// old swap chain of the window still lives; the game goes on with the old
// swap effect when it is refused. The result of the creation; 0 elsewhere.
long new_flip_swap_chain(HostRenderApi api);

// Direct3D 10 and 11: the back buffer cleared to `rgb`, then a Present with
// DXGI_PRESENT_TEST, which shows nothing; the back buffer read back before
// the next frame. Its result; 0 elsewhere.
long test_present(HostRenderApi api, const std::uint8_t rgb[3]);

// Direct3D 10 and 11: the game's present, through IDXGISwapChain1::Present1
// with --present1, as games that present with it do (they never call
// Present). Its result.
long present_swap_chain(IDXGISwapChain* swap_chain, unsigned sync_interval, unsigned flags);

// The render API's records for the report:
//   bindings-changed <Presents after which the game's targets or viewport were others>
//   old-device <references others than the host hold on the first device let go of>
//   swap-chain <result of the last new flip-model swap chain> <references left on the old
//              one at its release> <references others held on its back buffer then>
//   present-test <result> <clean|drawn: what the back buffer held after it>
//   texture-scenes <clean|drawn>
void report_renderer(HostRenderApi api);

// Per API.
bool d3d9_open(HWND window, int width, int height, std::string& error);
bool d3d9_frame(const std::uint8_t rgb[3], Picture* picture);
long d3d9_reset();
long d3d9_resize(int width, int height);
void d3d9_close(bool keep_old);
void d3d9_report();
bool d3d10_open(HWND window, int width, int height, std::string& error);
bool d3d10_frame(const std::uint8_t rgb[3], Picture* picture);
long d3d10_resize(int width = 0, int height = 0);
int d3d10_bindings_changed();
void d3d10_close(bool keep_old);
long d3d10_new_swap_chain();
long d3d10_test_present(const std::uint8_t rgb[3]);
void d3d10_report();
bool d3d11_open(HWND window, int width, int height, std::string& error);
bool d3d11_frame(const std::uint8_t rgb[3], Picture* picture);
long d3d11_resize(int width = 0, int height = 0);
int d3d11_bindings_changed();
void d3d11_close(bool keep_old);
long d3d11_new_swap_chain();
long d3d11_test_present(const std::uint8_t rgb[3]);
void d3d11_report();
bool opengl_open(HWND window, int width, int height, std::string& error);
bool opengl_frame(const std::uint8_t rgb[3], Picture* picture);
void opengl_close();
void opengl_resize(int width, int height);
bool d3d8_open(HWND window, int width, int height, std::string& error);
bool d3d8_frame(const std::uint8_t rgb[3], Picture* picture);
long d3d8_reset();
long d3d8_resize(int width, int height);
void d3d8_close(bool keep_old);
void d3d8_report();
bool d3d7_open(HWND window, int width, int height, std::string& error);
bool d3d7_frame(const std::uint8_t rgb[3], Picture* picture);
long d3d7_reset();
long d3d7_resize(int width, int height);
void d3d7_close(bool keep_old);
void d3d7_report();

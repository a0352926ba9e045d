/*
 * Runs the Direct3D 11 side of the demo host on one device, one context and one swap chain, kept
 * in file-wide pointers that most functions use unchecked, so d3d11_open must succeed before the
 * others are called. A frame clears the back buffer, sets the bindings, presents, compares the
 * bindings with what was set, and reads the picture back if one is asked for. Whatever replaces
 * the buffers goes through release_target first and make_target after. Results for the report
 * gather in a counter and two strings until they are asked for.
 */
#include <d3d11.h>

#include <cmath>

#include "host_device_calls.h"
#include "host_odd_state.h"
#include "host_render.h"
#include "host_report.h"

namespace {

ID3D11Device* device = nullptr;
ID3D11DeviceContext* context = nullptr;
IDXGISwapChain* swap_chain = nullptr;
ID3D11RenderTargetView* target = nullptr;
// With --odd-state: a depth buffer bound beside the target at Present.
ID3D11DepthStencilView* depth_view = nullptr;
// The viewport last set by the host; check_bindings compares the context's against it, so it must
// change together with RSSetViewports.
D3D11_VIEWPORT viewport{};
int bindings_changed = 0;
// The first device the game let go of, kept by the host to count the
// references others still hold on it.
ID3D11Device* old_device = nullptr;
// What the last new swap chain and the last test Present came to.
std::string swap_chain_record;
std::string test_present_record;

// Needs a live swap chain and no target held, since the pointers are overwritten without a
// release. The depth buffer starts from the back buffer's description, so its size and sample
// count match, as views bound together must.
void make_target() {
    ID3D11Texture2D* back = nullptr;
    swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&back));
    device->CreateRenderTargetView(back, nullptr, &target);
    if (render_quirks.odd_state) {
        D3D11_TEXTURE2D_DESC desc{};
        back->GetDesc(&desc);
        desc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
        desc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
        ID3D11Texture2D* depth = nullptr;
        device->CreateTexture2D(&desc, nullptr, &depth);
        device->CreateDepthStencilView(depth, nullptr, &depth_view);
        depth->Release();
    }
    // The view keeps the texture alive by itself; a reference left here would make ResizeBuffers
    // fail.
    back->Release();
}

// Unbinds before releasing, because the context holds references of its own to bound views, and
// those would keep the old back buffer alive.
void release_target() {
    context->OMSetRenderTargets(0, nullptr, nullptr);
    target->Release();
    target = nullptr;
    if (depth_view) {
        depth_view->Release();
        depth_view = nullptr;
    }
}

// The clear colour as the game means it, also on an sRGB back buffer, which
// stores a linear colour converted.
float clear_value(std::uint8_t channel) {
    const float value = channel / 255.0f;
    if (!render_quirks.odd_state) {
        return value;
    }
    // The inverse of the sRGB curve, as d3d11_open picks an sRGB format with odd_state. For
    // example 128 is 0.502, becomes about 0.216 here, and is stored as 128 again; 10 is 0.039,
    // under the threshold, and is divided by 12.92.
    return value <= 0.04045f ? value / 12.92f : std::pow((value + 0.055f) / 1.055f, 2.4f);
}

// After Present the device must hold what the game bound before it.
void check_bindings(ID3D11RenderTargetView* bound, ID3D11DepthStencilView* bound_depth) {
    ID3D11RenderTargetView* targets[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
    ID3D11DepthStencilView* depth = nullptr;
    context->OMGetRenderTargets(D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT, targets, &depth);
    bool kept = targets[0] == bound && depth == bound_depth;
    // Slot 0 matches itself, so a different view in a later slot counts as a change. The getter
    // added a reference to each view it returned, hence the releases.
    for (ID3D11RenderTargetView* view : targets) {
        kept = kept && (view == targets[0] || view == nullptr);
        if (view) view->Release();
    }
    if (depth) depth->Release();
    // On input the room in the array, on return the number of viewports bound; a second viewport
    // therefore counts as a change.
    UINT count = D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE;
    D3D11_VIEWPORT viewports[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE] = {};
    context->RSGetViewports(&count, viewports);
    kept = kept && count == 1 && viewports[0].Width == viewport.Width &&
           viewports[0].Height == viewport.Height && viewports[0].TopLeftX == viewport.TopLeftX &&
           viewports[0].TopLeftY == viewport.TopLeftY;
    bindings_changed += kept ? 0 : 1;
}

// Reads the back buffer after Present: the swap chain keeps its contents
// (sequential swap effect), and whatever hooked Present drew is in it.
bool read_back_buffer(Picture& picture) {
    // The CPU cannot map the back buffer itself, so it is copied to a staging texture, which may
    // have no bind flags. Map waits until the copy is done. On failure the picture stays as it
    // was.
    ID3D11Texture2D* back = nullptr;
    ID3D11Texture2D* copy = nullptr;
    bool read = false;
    if (SUCCEEDED(swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D),
                                        reinterpret_cast<void**>(&back)))) {
        D3D11_TEXTURE2D_DESC desc{};
        back->GetDesc(&desc);
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        desc.MiscFlags = 0;
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (SUCCEEDED(device->CreateTexture2D(&desc, nullptr, &copy))) {
            context->CopyResource(copy, back);
            if (SUCCEEDED(context->Map(copy, 0, D3D11_MAP_READ, 0, &mapped))) {
                std::vector<std::uint8_t>& rgb = picture.rgb;
                rgb.resize(desc.Width * desc.Height * 3);
                for (UINT y = 0; y < desc.Height; ++y) {
                    // Rows in mapped memory may be padded, so they are stepped by RowPitch, while
                    // the picture is packed: at width 3, pixel x=1, y=2 goes to byte (2*3+1)*3 =
                    // 21.
                    auto row = static_cast<const std::uint8_t*>(mapped.pData) + y * mapped.RowPitch;
                    for (UINT x = 0; x < desc.Width; ++x) {  // R G B A
                        std::uint8_t* out = &rgb[(y * desc.Width + x) * 3];
                        out[0] = row[x * 4];
                        out[1] = row[x * 4 + 1];
                        out[2] = row[x * 4 + 2];
                    }
                }
                context->Unmap(copy, 0);
                picture.width = static_cast<int>(desc.Width);
                picture.height = static_cast<int>(desc.Height);
                read = true;
            }
            copy->Release();
        }
        back->Release();
    }
    return read;
}

}  // namespace

bool d3d11_open(HWND window, int width, int height, std::string& error) {
    // GetModuleHandleA finds only a module already loaded, so load_render_module has to come
    // first.
    auto create = reinterpret_cast<PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("d3d11.dll"), "D3D11CreateDeviceAndSwapChain")));
    DXGI_SWAP_CHAIN_DESC desc{};
    desc.BufferDesc.Width = width;
    desc.BufferDesc.Height = height;
    desc.BufferDesc.Format = render_quirks.odd_state ? DXGI_FORMAT_R8G8B8A8_UNORM_SRGB
                                                     : DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.OutputWindow = window;
    desc.Windowed = TRUE;
    desc.SwapEffect = DXGI_SWAP_EFFECT_SEQUENTIAL;
    if (!create || FAILED(create(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                 D3D11_SDK_VERSION, &desc, &swap_chain, &device, nullptr,
                                 &context))) {
        error = "D3D11CreateDeviceAndSwapChain failed";
        return false;
    }
    make_target();
    if (count_device_calls) {
        count_device_calls_d3d11(device);
    }
    viewport = D3D11_VIEWPORT{0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1};
    context->RSSetViewports(1, &viewport);
    return true;
}

long d3d11_resize(int width, int height) {
    // The game lets go of its own view of the old buffers first.
    release_target();
    // Zero buffers and an unknown format keep the present ones; a width or height of 0 takes the
    // window's client size. In that case the viewport below keeps its old size.
    HRESULT result = swap_chain->ResizeBuffers(0, width, height, DXGI_FORMAT_UNKNOWN, 0);
    if (width > 0 && height > 0) {
        viewport.Width = static_cast<float>(width);
        viewport.Height = static_cast<float>(height);
        context->RSSetViewports(1, &viewport);
    }
    // Made after a failed resize too, because the next frame binds the target regardless.
    make_target();
    return result;
}

void d3d11_close(bool keep_old) {
    release_target();
    release_odd_state_d3d11();
    // Drops what is still bound, so the context does not keep it alive.
    context->ClearState();
    swap_chain->Release();
    swap_chain = nullptr;
    context->Release();
    context = nullptr;
    // Only the first device is kept; at later closes the device is released even with keep_old.
    if (keep_old && old_device == nullptr) {
        old_device = device;
    } else {
        device->Release();
    }
    device = nullptr;
}

long d3d11_new_swap_chain() {
    release_target();
    DXGI_SWAP_CHAIN_DESC desc{};
    swap_chain->GetDesc(&desc);
    // What others hold on the back buffer: a view keeps it, and with it the
    // swap chain on Windows.
    ID3D11Texture2D* buffer = nullptr;
    swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&buffer));
    buffer->AddRef();
    // With one reference held by others, GetBuffer makes the count 2, AddRef 3 and Release returns
    // 2; less the host's own, 1 is left.
    const ULONG buffer_held = buffer->Release() - 1;
    buffer->Release();
    context->Flush();  // destruction may be deferred until the device is flushed
    const ULONG left = swap_chain->Release();
    swap_chain = nullptr;
    // The swap chain must come from the factory the device was made with, reached through its
    // adapter; a new factory would not do.
    IDXGIDevice* dxgi_device = nullptr;
    IDXGIAdapter* adapter = nullptr;
    IDXGIFactory* factory = nullptr;
    device->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&dxgi_device));
    dxgi_device->GetAdapter(&adapter);
    adapter->GetParent(__uuidof(IDXGIFactory), reinterpret_cast<void**>(&factory));
    DXGI_SWAP_CHAIN_DESC flip = desc;
    flip.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    // The flip model needs at least two buffers.
    flip.BufferCount = 2;
    const HRESULT result = factory->CreateSwapChain(device, &flip, &swap_chain);
    if (FAILED(result)) {
        factory->CreateSwapChain(device, &desc, &swap_chain);  // the game goes on as before
    }
    factory->Release();
    adapter->Release();
    dxgi_device->Release();
    // The result is that of the flip-model attempt, even when the fallback then succeeded.
    swap_chain_record = hex(static_cast<std::uint32_t>(result)) + "\t" + std::to_string(left) +
                        "\t" + std::to_string(buffer_held);
    make_target();
    return result;
}

long d3d11_test_present(const std::uint8_t rgb[3]) {
    const float colour[4] = {clear_value(rgb[0]), clear_value(rgb[1]), clear_value(rgb[2]), 1.0f};
    context->OMSetRenderTargets(1, &target, nullptr);
    context->ClearRenderTargetView(target, colour);
    const HRESULT result = present_swap_chain(swap_chain, 0, DXGI_PRESENT_TEST);
    Picture picture;
    // A failed read-back leaves clean false and is recorded as drawn. Otherwise each byte must
    // equal its channel of the clear colour: byte 4 is the second pixel's green, 4 % 3 = 1.
    bool clean = read_back_buffer(picture);
    for (std::size_t i = 0; clean && i < picture.rgb.size(); ++i) {
        clean = picture.rgb[i] == rgb[i % 3];
    }
    test_present_record = hex(static_cast<std::uint32_t>(result)) + "\t" + (clean ? "clean" : "drawn");
    return result;
}

void d3d11_report() {
    if (old_device) {
        // AddRef returns the count with this probe in it; less the probe and the host's own
        // reference, a count of 3 means one held by others.
        const ULONG with_probe = old_device->AddRef();
        old_device->Release();
        add_report({"old-device", std::to_string(with_probe - 2)});
    }
    if (!swap_chain_record.empty()) {
        add_report({"swap-chain", swap_chain_record});
    }
    if (!test_present_record.empty()) {
        add_report({"present-test", test_present_record});
    }
}

int d3d11_bindings_changed() { return bindings_changed; }

bool d3d11_frame(const std::uint8_t rgb[3], Picture* picture) {
    const float colour[4] = {clear_value(rgb[0]), clear_value(rgb[1]), clear_value(rgb[2]), 1.0f};
    // Bound anew each frame, since the last one may have ended with no target bound.
    context->OMSetRenderTargets(1, &target, nullptr);
    context->ClearRenderTargetView(target, colour);
    // Some games finish their frame with a copy and leave no target bound.
    ID3D11RenderTargetView* bound = render_quirks.unbind_targets ? nullptr : target;
    context->OMSetRenderTargets(bound ? 1 : 0, bound ? &bound : nullptr,
                                bound ? depth_view : nullptr);
    if (render_quirks.odd_state) {
        set_odd_state_d3d11(device, context);
    }
    // Set around this call alone, so the test Present is not marked by it.
    counted_present = true;
    present_swap_chain(swap_chain, 1, 0);
    counted_present = false;
    check_bindings(bound, bound ? depth_view : nullptr);
    if (render_quirks.odd_state) {
        check_odd_state_d3d11(context);
    }
    // Without a picture the result is false, although the frame was presented.
    return picture && read_back_buffer(*picture);
}

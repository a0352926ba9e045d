#include "overlay/render_kit_tables.h"

#include <d3d10.h>
#include <d3d11.h>
#include <d3d9.h>
#include <dxgi1_2.h>
#include <windows.h>


ThrowawayWindow::ThrowawayWindow() {
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcA;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "ZYN render kit";
    RegisterClassExA(&window_class);
    window = CreateWindowA("ZYN render kit", "ZYN render kit", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                           100, nullptr, nullptr, window_class.hInstance, nullptr);
}

ThrowawayWindow::~ThrowawayWindow() {
    if (window) {
        DestroyWindow(window);
    }
    UnregisterClassA("ZYN render kit", GetModuleHandleA(nullptr));
}

void append_methods(std::vector<void*>& table, void* object, std::size_t count) {
    void** vtable = *static_cast<void***>(object);
    table.insert(table.end(), vtable, vtable + count);
}

namespace {

template <typename Function>
Function export_of(const char* module, const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(module), name)));
}

// IDXGISwapChain1::Present1, which presents without going through Present;
// null where DXGI has no IDXGISwapChain1 (Windows Vista, 7 without its
// platform update).
void append_present1(std::vector<void*>& table, IDXGISwapChain* swap_chain) {
    IDXGISwapChain1* swap_chain1 = nullptr;
    if (FAILED(swap_chain->QueryInterface(__uuidof(IDXGISwapChain1),
                                          reinterpret_cast<void**>(&swap_chain1)))) {
        table.push_back(nullptr);
        return;
    }
    table.push_back((*reinterpret_cast<void***>(swap_chain1))[DXGI_PRESENT1_METHOD_INDEX]);
    swap_chain1->Release();
}

DXGI_SWAP_CHAIN_DESC throwaway_swap_chain(HWND window) {
    DXGI_SWAP_CHAIN_DESC desc{};
    desc.BufferDesc.Width = 100;
    desc.BufferDesc.Height = 100;
    desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.OutputWindow = window;
    desc.Windowed = TRUE;
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    return desc;
}

}  // namespace

bool read_d3d9_methods(std::vector<void*>& table) {
    auto create = export_of<IDirect3D9*(WINAPI*)(UINT)>("d3d9.dll", "Direct3DCreate9");
    ThrowawayWindow throwaway;
    IDirect3D9* d3d = create && throwaway.window ? create(D3D_SDK_VERSION) : nullptr;
    if (!d3d) {
        return false;
    }
    D3DPRESENT_PARAMETERS params{};
    params.Windowed = TRUE;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.BackBufferFormat = D3DFMT_UNKNOWN;
    params.hDeviceWindow = throwaway.window;
    IDirect3DDevice9* device = nullptr;
    if (SUCCEEDED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, throwaway.window,
                                    D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                        D3DCREATE_DISABLE_DRIVER_MANAGEMENT,
                                    &params, &device))) {
        append_methods(table, device, D3D9_DEVICE_METHOD_COUNT);
        device->Release();
    }
    d3d->Release();
    return !table.empty();
}

void append_d3d9_methods(std::vector<void*>& table, void* device) {
    append_methods(table, device, D3D9_DEVICE_METHOD_COUNT);
}

bool read_d3d10_methods(std::vector<void*>& table) {
    using Create = HRESULT(WINAPI*)(IDXGIAdapter*, D3D10_DRIVER_TYPE, HMODULE, UINT, UINT,
                                    DXGI_SWAP_CHAIN_DESC*, IDXGISwapChain**, ID3D10Device**);
    auto create = export_of<Create>("d3d10.dll", "D3D10CreateDeviceAndSwapChain");
    ThrowawayWindow throwaway;
    if (!create || !throwaway.window) {
        return false;
    }
    DXGI_SWAP_CHAIN_DESC desc = throwaway_swap_chain(throwaway.window);
    IDXGISwapChain* swap_chain = nullptr;
    ID3D10Device* device = nullptr;
    if (FAILED(create(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0, D3D10_SDK_VERSION, &desc,
                      &swap_chain, &device))) {
        return false;
    }
    append_methods(table, swap_chain, DXGI_SWAP_CHAIN_METHOD_COUNT);
    append_methods(table, device, D3D10_DEVICE_METHOD_COUNT);
    append_present1(table, swap_chain);
    swap_chain->Release();
    device->Release();
    return true;
}

bool read_d3d11_methods(std::vector<void*>& table) {
    auto create = export_of<PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN>(
        "d3d11.dll", "D3D11CreateDeviceAndSwapChain");
    ThrowawayWindow throwaway;
    if (!create || !throwaway.window) {
        return false;
    }
    DXGI_SWAP_CHAIN_DESC desc = throwaway_swap_chain(throwaway.window);
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                        D3D_FEATURE_LEVEL_10_0};
    IDXGISwapChain* swap_chain = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    if (FAILED(create(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 3,
                      D3D11_SDK_VERSION, &desc, &swap_chain, &device, nullptr, &context))) {
        return false;
    }
    append_methods(table, swap_chain, DXGI_SWAP_CHAIN_METHOD_COUNT);
    append_methods(table, device, D3D11_DEVICE_METHOD_COUNT);
    append_methods(table, context, D3D11_CONTEXT_METHOD_COUNT);
    append_present1(table, swap_chain);
    context->Release();
    swap_chain->Release();
    device->Release();
    return true;
}

bool read_opengl_functions(std::vector<void*>& table) {
    HMODULE opengl = GetModuleHandleA("opengl32.dll");
    if (!opengl) {
        return false;
    }
    std::vector<void*> functions;
    for (const char* name : opengl_function_names) {
        functions.push_back(reinterpret_cast<void*>(GetProcAddress(opengl, name)));
    }
    functions.push_back(reinterpret_cast<void*>(GetProcAddress(opengl, "wglSwapBuffers")));
    if (!functions.back()) {
        return false;
    }
    table = std::move(functions);
    return true;
}

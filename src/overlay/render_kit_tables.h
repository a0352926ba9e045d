// Method tables of the render APIs, read from throwaway devices and swap
// chains made on a hidden window of our own.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <vector>

constexpr std::size_t D3D9_DEVICE_METHOD_COUNT = 119;
constexpr std::size_t DXGI_SWAP_CHAIN_METHOD_COUNT = 18;
constexpr std::size_t D3D10_DEVICE_METHOD_COUNT = 98;
constexpr std::size_t D3D11_DEVICE_METHOD_COUNT = 43;
constexpr std::size_t D3D11_CONTEXT_METHOD_COUNT = 144;
constexpr std::size_t DXGI_PRESENT1_METHOD_INDEX = 22;  // in IDXGISwapChain1's methods
constexpr std::size_t OPENGL_FUNCTION_COUNT = 336;
constexpr std::size_t D3D8_DEVICE_METHOD_COUNT = 97;
constexpr std::size_t DDRAW_SURFACE7_METHOD_COUNT = 49;
constexpr std::size_t D3D7_DEVICE_METHOD_COUNT = 49;
constexpr std::size_t D3D3_DEVICE_METHOD_COUNT = 42;
constexpr std::size_t D3D2_DEVICE_METHOD_COUNT = 33;

extern const std::array<const char*, OPENGL_FUNCTION_COUNT> opengl_function_names;

// A hidden window for the throwaway devices, gone when the table is read.
struct ThrowawayWindow {
    HWND window = nullptr;
    ThrowawayWindow();
    ~ThrowawayWindow();
    ThrowawayWindow(const ThrowawayWindow&) = delete;
    ThrowawayWindow& operator=(const ThrowawayWindow&) = delete;
};

// Appends the first `count` methods of the COM object's method table.
void append_methods(std::vector<void*>& table, void* object, std::size_t count);

// Each fills `table` and answers true, or leaves it empty and answers false.
// The API's module must already be loaded in the process.
bool read_d3d9_methods(std::vector<void*>& table);
// The methods of a device that exists (the game's).
void append_d3d9_methods(std::vector<void*>& table, void* device);
bool read_d3d10_methods(std::vector<void*>& table);
bool read_d3d11_methods(std::vector<void*>& table);
bool read_opengl_functions(std::vector<void*>& table);
bool read_d3d8_methods(std::vector<void*>& table);  // render_kit_tables_d3d8.cpp
bool read_d3d7_methods(std::vector<void*>& table);  // render_kit_tables_d3d7.cpp

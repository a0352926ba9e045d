// Method tables of the render APIs, read from throwaway devices and swap
// chains made on a hidden window of our own.
#pragma once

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

extern const std::array<const char*, OPENGL_FUNCTION_COUNT> opengl_function_names;

// Each fills `table` and answers true, or leaves it empty and answers false.
// The API's module must already be loaded in the process.
bool read_d3d9_methods(std::vector<void*>& table);
bool read_d3d10_methods(std::vector<void*>& table);
bool read_d3d11_methods(std::vector<void*>& table);
bool read_opengl_functions(std::vector<void*>& table);

// Where the overlay draws: the back buffer of the frame being presented, bound
// for the overlay's draw calls only, whatever the game left bound. So the
// overlay shows also in games that copy their picture into the back buffer or
// unbind their targets before presenting, and never in a texture the game
// renders into. The game's own targets are bound again afterwards, and the
// back ends put its viewports back. Nothing is held from one frame to the
// next: a game that lets go of its swap chain or device frees it.
//
//   render_d3d11_into_back_buffer(swap_chain, context, ImGui::GetDrawData());
#pragma once

struct IDirect3DDevice9;
struct IDXGISwapChain;
struct ID3D10Device;
struct ID3D11DeviceContext;
struct ImDrawData;

// Direct3D 9, at Present: in a scene of the overlay's own, with the back
// buffer of the device's swap chain 0 as render target 0.
void render_d3d9_into_back_buffer(IDirect3DDevice9* device, ImDrawData* draw_data);

// The device whose own scene is under way, for the EndScene hook to let
// through; null at other times.
IDirect3DDevice9* device_in_overlay_scene();

// Direct3D 9, at EndScene: whether render target 0 is the back buffer of the
// device's swap chain 0, so that the scene ending is one of the presented
// picture and not of a texture.
bool d3d9_renders_into_back_buffer(IDirect3DDevice9* device);

// Direct3D 10 and 11, at Present: with a render-target view of the swap
// chain's back buffer made for the frame. When none can be made the overlay
// draws into the game's targets.
void render_d3d10_into_back_buffer(IDXGISwapChain* swap_chain, ID3D10Device* device,
                                   ImDrawData* draw_data);
void render_d3d11_into_back_buffer(IDXGISwapChain* swap_chain, ID3D11DeviceContext* context,
                                   ImDrawData* draw_data);

// Where the overlay draws under Direct3D 10 and 11: a render-target view of
// the swap chain's back buffer, bound for the overlay's draw calls only. So
// the overlay shows also in games that copy their picture into the back
// buffer or unbind their targets before Present; the game's own targets are
// bound again afterwards, and the back ends put its viewports back.
//
//   render_d3d11_into_back_buffer(swap_chain, context, ImGui::GetDrawData());
//   release_back_buffer_view();          // before the game's ResizeBuffers
#pragma once

struct IDXGISwapChain;
struct ID3D10Device;
struct ID3D11DeviceContext;
struct ImDrawData;

// Renders the draw data with the back end of the API. The view is made on
// first use and again whenever the swap chain's back buffer is another one;
// when none can be made, the overlay draws into the game's targets.
void render_d3d10_into_back_buffer(IDXGISwapChain* swap_chain, ID3D10Device* device,
                                   ImDrawData* draw_data);
void render_d3d11_into_back_buffer(IDXGISwapChain* swap_chain, ID3D11DeviceContext* context,
                                   ImDrawData* draw_data);

// The view holds a reference to the back buffer, with which the game's
// ResizeBuffers fails; the next frame that draws makes a new one.
void release_back_buffer_view();

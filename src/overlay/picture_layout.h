// The overlay is laid out in the picture the game presents, not in its
// window: a back buffer may be of another size than the window it is shown
// in (an 800x600 picture in a maximised window), or shown in a child
// window, and a window may be resized before its picture is. Dear ImGui's
// Win32 back end takes the window's client area and its mouse positions:
// this lays the frame out in the picture's size instead, and maps the mouse
// from the window to the picture, as the picture is stretched over the
// window it is shown in.
//
//   ImGui_ImplWin32_NewFrame();
//   lay_out_in_picture(picture, game_window);
//   ImGui::NewFrame();
//   RECT area = picture_rect_in_window(0, 0, 100, 20);   // where the pointer is over it
#pragma once

#include <windows.h>

// What a frame presents: its size in pixels, and the window it is shown in.
struct PictureFrame {
    HWND window = nullptr;
    int width = 0;
    int height = 0;
};

// Sets Dear ImGui's display size to the picture's, and maps the mouse
// positions queued since the last frame from `input_window`'s client area
// (where the messages come) to the picture. Under dear_imgui_lock, between
// the Win32 back end's new frame and Dear ImGui's.
void lay_out_in_picture(const PictureFrame& picture, HWND input_window);

// A rectangle of the picture, from (left, top) to (right, bottom), in the
// input window's client area, as the last lay_out_in_picture mapped the
// mouse: where the player's pointer is over it. Under dear_imgui_lock.
RECT picture_rect_in_window(float left, float top, float right, float bottom);

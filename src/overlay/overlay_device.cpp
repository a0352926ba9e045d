#include "overlay/overlay_device.h"

#include <atomic>
#include <mutex>

#include "imgui_impl_win32.h"
#include "overlay/control_window.h"
#include "overlay/game_pad.h"
#include "overlay/game_window.h"
#include "overlay/input_hook.h"
#include "overlay/now_playing_toast.h"
#include "overlay/overlay_context.h"
#include "player/player.h"

RenderApi active_render_api = render_none;

namespace {

// What the back ends are set up on, and the decision state. Written under
// both locks (dear_imgui_lock first), as game_window is; read under either.
// source_lock alone guards the decision whether a frame is the overlay's:
// frames of other sources, which may come from a thread that the thread
// drawing the overlay waits for, never wait for dear_imgui_lock.
std::mutex source_lock;
FrameSource current;
bool context_made = false;
bool win32_up = false;

// The keys of the overlay's source and of the last source that waited for
// its turn, read by every frame without a lock.
std::atomic<void*> current_key{nullptr};
std::atomic<void*> waiting_key{nullptr};
// Set by each frame of the overlay's source, cleared by each frame of the
// waiting one: a source that presents twice without a frame of the overlay's
// source between has the window to itself.
std::atomic<bool> current_presented{false};
// Set by the window thread when the game's window is destroyed.
std::atomic<bool> window_lost{false};

enum class Decision { not_ours, current, move };

// Under source_lock. Changes the state only for a frame that is not the
// overlay's.
Decision decide(const FrameSource& source, void* key) {
    if (!IsWindow(source.window)) {
        return Decision::not_ours;  // presented into a window that is gone
    }
    const bool window_gone = window_lost.load() || !IsWindow(game_window);
    const bool same_window = !window_gone && source.window == game_window;
    if (same_window && source.api == current.api && source.device == current.device) {
        return Decision::current;
    }
    if (!same_window && !window_gone && IsWindowVisible(game_window)) {
        return Decision::not_ours;  // another window than the game's, which is still there
    }
    const bool at_once = window_gone || (!same_window && IsWindowVisible(source.window));
    if (!at_once && (waiting_key != key || current_presented.load())) {
        // Two sources that take turns would move the overlay at every frame.
        waiting_key = key;
        current_presented = false;
        return Decision::not_ours;
    }
    return Decision::move;
}

Decision decide_locked(const FrameSource& source, void* key) {
    std::lock_guard hold(source_lock);
    return decide(source, key);
}

// Under dear_imgui_lock. The reference returned, if any, is let go of once
// the lock is released.
IUnknown* release_render_back_end() {
    IUnknown* device = render_back_end(current.api).release(current);
    std::lock_guard hold(source_lock);
    current = {};
    active_render_api = render_none;
    return device;
}

void set_up_render_back_end(const FrameSource& source) {
    if (!render_back_end(source.api).set_up(source)) {
        return;
    }
    std::lock_guard hold(source_lock);
    current = source;
    active_render_api = source.api;
}

// Under dear_imgui_lock.
void release_window() {
    if (win32_up) {
        ImGui_ImplWin32_Shutdown();
        win32_up = false;
    }
    if (game_window) {
        remove_input_hook(game_window);
        std::lock_guard hold(source_lock);
        game_window = nullptr;
    }
}

// Under dear_imgui_lock. The first time in the order of the set-up: the
// window, the player, the window procedure, the context, then the Win32 and
// the render back ends. Answers the old device to release.
IUnknown* move_overlay(const FrameSource& source, void* key) {
    overlay_ready = false;
    if (source.window != game_window || window_lost.load()) {
        release_window();
    }
    IUnknown* old_device = nullptr;
    if (source.api != current.api || source.device != current.device) {
        old_device = release_render_back_end();
    }
    if (game_window == nullptr) {
        {
            std::lock_guard hold(source_lock);
            game_window = source.window;
        }
        start_player(game_window);  // once; later windows change nothing
        install_input_hook();
    }
    if (!context_made) {
        create_overlay_context(control_window_texts());
        context_made = true;
    }
    if (!win32_up) {
        ImGui_ImplWin32_Init(game_window);
        win32_up = true;
    }
    if (current.api == render_none) {
        set_up_render_back_end(source);
    }
    std::lock_guard hold(source_lock);
    current_key = key;
    current_presented = true;
    waiting_key = nullptr;
    window_lost = false;
    overlay_ready = current.api != render_none;
    return old_device;
}

}  // namespace

bool overlay_takes_frame(void* key, DescribeFrame describe, bool check) {
    if (key == current_key.load(std::memory_order_relaxed) &&
        !window_lost.load(std::memory_order_relaxed)) {
        if (!check) {
            current_presented.store(true, std::memory_order_relaxed);
            return overlay_ready.load(std::memory_order_relaxed);
        }
    } else if (key == waiting_key.load(std::memory_order_relaxed) &&
               current_presented.exchange(false)) {
        return false;  // the overlay's source presented since: it keeps the overlay
    }
    FrameSource source;
    if (!describe(key, source)) {
        // The game still gets its music, without the overlay.
        start_player(source.window);
        return false;
    }
    const Decision decision = decide_locked(source, key);
    if (decision != Decision::move) {
        if (decision == Decision::current) {
            current_key = key;  // its device's next swap chain, say
            current_presented = true;
        }
        return decision == Decision::current && overlay_ready.load();
    }
    IUnknown* old_device = nullptr;
    {
        std::lock_guard hold(dear_imgui_lock);
        // Another thread may have moved the overlay meanwhile.
        if (decide_locked(source, key) == Decision::move) {
            old_device = move_overlay(source, key);
        }
    }
    if (old_device) {
        old_device->Release();
    }
    return overlay_is_on(key) && overlay_ready.load();
}

bool overlay_is_on(void* key) {
    return key == current_key.load(std::memory_order_relaxed) &&
           !window_lost.load(std::memory_order_relaxed);
}

const FrameSource& overlay_source() { return current; }

// While hidden with no toast to show, a frame costs the game a few flag
// tests and a read of the pad in hand, if one is connected: no Dear ImGui
// frame.
bool overlay_frame_due() {
    if (!overlay_ready.load(std::memory_order_relaxed)) {
        return false;
    }
    poll_game_pad();  // its chord may show the window, in this very frame
    if (overlay_hidden.load() && !now_playing_toast_due()) {
        return false;
    }
    return true;
}

void overlay_lets_go_of(RenderApi api, void* only) {
    IUnknown* device = nullptr;
    {
        std::lock_guard hold(dear_imgui_lock);
        if (current.api != api || (only != nullptr && current.device != only)) {
            return;
        }
        overlay_ready = false;
        device = release_render_back_end();
        std::lock_guard hold_source(source_lock);
        current_key = nullptr;
        waiting_key = nullptr;
    }
    if (device) {
        device->Release();
    }
}

void overlay_window_destroyed(HWND window) {
    std::lock_guard hold(dear_imgui_lock);
    if (window != game_window) {
        return;
    }
    overlay_ready = false;
    if (win32_up) {
        ImGui_ImplWin32_Shutdown();
        win32_up = false;
    }
    std::lock_guard hold_source(source_lock);
    game_window = nullptr;
    window_lost = true;
}

ImDrawData* build_overlay_frame(void* key) {
    if (!overlay_ready.load()) {
        return nullptr;
    }
    if (!overlay_fonts_ready()) {
        return nullptr;  // the toast and the window show once their letters are there
    }
    const bool window_shown = !overlay_hidden.load();
    if (swap_in_rebuilt_overlay_fonts()) {
        render_back_end(active_render_api).fonts_changed();
    }
    // Under a toast alone the game's cursor stays the game's.
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags = window_shown ? io.ConfigFlags & ~ImGuiConfigFlags_NoMouseCursorChange
                                  : io.ConfigFlags | ImGuiConfigFlags_NoMouseCursorChange;
    begin_overlay_frame(key);
    draw_control_window();
    draw_now_playing_toast();
    return end_overlay_frame();
}

void begin_overlay_frame(void* key) {
    const RenderBackEnd& back_end = render_back_end(active_render_api);
    back_end.new_frame();
    ImGui_ImplWin32_NewFrame();
    if (PictureFrame picture; back_end.picture(key, picture)) {
        lay_out_in_picture(picture, game_window);
    }
    ImGui::NewFrame();
}

ImDrawData* end_overlay_frame() {
    ImGui::EndFrame();
    ImGui::Render();
    ImDrawData* draw_data = ImGui::GetDrawData();
    // Hidden: nothing to draw, and the back ends would still save and
    // restore the device's state, a costly round trip on some drivers.
    return draw_data->CmdListsCount == 0 ? nullptr : draw_data;
}

void run_overlay_frame(void* key, decltype(RenderBackEnd::render) render) {
    std::lock_guard hold(dear_imgui_lock);
    // Another thread's frame may have moved the overlay since this one's
    // source was found to be the overlay's.
    if (!overlay_is_on(key)) {
        return;
    }
    if (ImDrawData* data = build_overlay_frame(key)) {
        (render ? render : render_back_end(active_render_api).render)(key, data);
    }
}

#include "overlay/render_watch.h"

#include "overlay/game_window.h"
#include "overlay/render_hooks.h"
#include "overlay/render_kit.h"
#include "player/player.h"

namespace {

// One look: binds the hooks when another render API than the one tried last
// has become the first one loaded, else starts the music on the main window
// once there is one. Answers whether there is anything left to watch for.
bool look_again(RenderApi& tried, bool& music_started) {
    const RenderApi loaded = render_kit_loaded_api();
    if (loaded != tried && render_kit_api() == render_none) {
        tried = loaded;
        if (bind_render_hooks() == RenderBinding::bound) {
            return false;  // its first frame starts the player, unless it plays already
        }
    }
    if (!music_started) {
        if (HWND window = find_main_window()) {
            start_player(window);
            music_started = true;
        }
    }
    // After a detection whose binding failed the kit tries nothing more.
    return !music_started || render_kit_api() == render_none;
}

DWORD WINAPI watch_render_api(LPVOID tried_at_start) {
    auto tried = static_cast<RenderApi>(reinterpret_cast<std::intptr_t>(tried_at_start));
    bool music_started = false;
    while (look_again(tried, music_started)) {
        Sleep(WATCH_PERIOD_MS);
    }
    return 0;
}

}  // namespace

bool start_render_watch() {
    const auto tried = reinterpret_cast<LPVOID>(static_cast<std::intptr_t>(render_kit_loaded_api()));
    HANDLE thread = CreateThread(nullptr, 0, watch_render_api, tried, 0, nullptr);
    if (thread == nullptr) {
        return false;
    }
    CloseHandle(thread);
    return true;
}

#include "startup/startup.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "config/configuration.h"
#include "hook/hook_table.h"
#include "overlay/control_window.h"
#include "overlay/d3d8_creation.h"
#include "overlay/d3d9_creation.h"
#include "overlay/game_window.h"
#include "overlay/overlay_context.h"
#include "overlay/render_hooks.h"
#include "overlay/render_watch.h"
#include "overlay/shown_names.h"
#include "player/player.h"
#include "startup/crash_dump.h"
#include "startup/game_patches.h"
#include "startup/log.h"
#include "startup/log_file.h"
#include "startup/startup_guard.h"
#include "zyn_version.h"

HMODULE module_handle = nullptr;
std::atomic<bool> game_code_changed{false};
void (*startup_step_done)(const char* step) = nullptr;

void keep_library_loaded() {
    if (game_code_changed.exchange(true)) {
        return;
    }
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCSTR>(&keep_library_loaded), &self);
}

static void report_step_done(const char* step) {
    if (startup_step_done) {
        startup_step_done(step);
    }
}

// Whether something of that name exists; a query that fails for another
// reason than its absence raises "exists" with the path (the throwing form of
// std::filesystem::exists would say "status", the query it goes through).
static bool entry_exists(const std::filesystem::path& path) {
    std::error_code error;
    bool found = std::filesystem::exists(path, error);
    if (error) {
        throw std::filesystem::filesystem_error("exists", path, error);
    }
    return found;
}

void detect_game() {
    for (std::size_t i = 0; i < known_games.size(); ++i) {
        if (entry_exists(std::filesystem::path(known_games[i]))) {
            game_id = static_cast<GameId>(i);
            log_info(format_message("Game = %i", game_id));
            return;
        }
    }
    game_id = UNIVERSAL_MODE;
    log_info("No game found! Switching to universal mode.");
}

static void open_debug_console() {
    std::ios_base::sync_with_stdio(false);
    const bool own_console = AllocConsole();
    SetConsoleTitleA("ZYN Debug Console");
    if (own_console) {
        SetConsoleOutputCP(CP_UTF8);  // the log lines' names are UTF-8; a game's console keeps its own
    }
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONIN$", "r", stdin);
    // Without the sync the C++ stream keeps its own buffer, and a handful of
    // log lines would never reach the console; write each insertion through.
    std::cout.setf(std::ios_base::unitbuf);
    ShowWindow(GetConsoleWindow(), SW_HIDE);
}

// The log file's first line: what a bug report needs before anything else.
static std::string log_header() {
    const std::string game = game_id == UNIVERSAL_MODE
                                 ? std::string("universal mode")
                                 : format_message("%s (game %i)", known_games[game_id].c_str(), game_id);
    return "[ INFO ] ZYN " ZYN_VERSION_TEXT " in " + game + "\n";
}

static void run_startup_steps(void*) {
    // A console window takes the front as it opens: a game already in full
    // screen (the plug-in loaded into it late) would minimise and lose its
    // device. It then has the log file alone.
    if (!game_in_full_screen()) {
        open_debug_console();
    }
    detect_game();
    open_log_file(module_folder() + "zyn.x86.log", log_header());
    report_step_done("detect");
    // Already up when the render-API kit came first: no error.
    hook_engine_init();
    // Before the long steps (the music folder's scan): a game that goes to
    // full screen meanwhile refuses a device of ours, and its own creation
    // gives Direct3D 9's or 8's methods instead.
    if (GetModuleHandleA("d3d9.dll")) {
        keep_library_loaded();
        hook_d3d9_device_creation();
    }
    if (GetModuleHandleA("d3d8.dll")) {
        keep_library_loaded();
        hook_d3d8_device_creation();
    }
    // The patches address game 1's executable: no other game is touched.
    if (game_patch_switch == 1 && game_id == HOSTED_GAME) {
        apply_game_patches();
    }
    report_step_done("patches");
    load_configuration();
    player.volume.store(core_settings.volume);
    player.shuffle.store(core_settings.shuffle);
    report_step_done("configuration");
    // From here on hooks jump into this library (the kit turns each render
    // hook on as it binds it): it must stay loaded.
    keep_library_loaded();
    // The names are known now: made for the overlay once, off the game's
    // threads; the game's render thread will only upload the atlas.
    make_shown_tracks();
    start_building_overlay_fonts(control_window_texts());
    bind_render_hooks();
    report_step_done("render");
    hook_enable(all_hooks);
    report_step_done("enable");
    // Render APIs loaded later, and the music where no hooked frame comes.
    start_render_watch();
}

static void on_startup_failure(void* module) {
    if (game_code_changed.load()) {
        // Patches or hooks point into this library: keep it loaded.
        ExitThread(STARTUP_FAILED_EXIT_CODE);
    }
    close_log_file();  // its writer runs this library's code
    FreeLibraryAndExitThread(static_cast<HMODULE>(module), STARTUP_FAILED_EXIT_CODE);
}

DWORD WINAPI startup_thread(LPVOID module) {
    run_guarded(run_startup_steps, module, write_crash_dump, on_startup_failure);
    return 0;
}

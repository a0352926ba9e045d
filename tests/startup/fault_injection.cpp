// Built only into the test copy of the plug-in, whose switches the shipped
// one lacks:
//   ZYN_FAULT_AFTER=STEP  the start-up faults right after the step named
//                         ("detect", "patches", "configuration", "render", "enable")
//   ZYN_HOLD_OPEN=N       the N-th music file the player opens never finishes
//                         opening, as on a disk that does not wake; the log
//                         says "Holding the open of PATH" as it begins
//   ZYN_HOLD_SCAN=1       the music library's scan outlasts the game's intro,
//                         as a large library on a cold disk does: it waits
//                         until game 1's flow state says the menus (3); the
//                         log says "Holding the scan" as it begins
//   ZYN_SLOW_STORE=MS     every store of a setting takes MS milliseconds
//                         more before it writes, as on a slow disk
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/configuration.h"
#include "config/music_scan.h"
#include "config/setting_store.h"
#include "player/audio_library.h"
#include "startup/host_game.h"
#include "startup/log.h"
#include "startup/startup.h"

namespace {

void fault_after(const char* step) {
    const char* wanted = std::getenv("ZYN_FAULT_AFTER");
    if (wanted && std::strcmp(wanted, step) == 0) {
        *static_cast<volatile int*>(nullptr) = 0;
    }
}

// On the player thread only.
void hold_open(const char* file) {
    static int files_opened = 0;
    const char* wanted = std::getenv("ZYN_HOLD_OPEN");
    if (file != nullptr && wanted != nullptr && ++files_opened == std::atoi(wanted)) {
        log_note(std::string("Holding the open of ") + file);
        for (;;) {
            Sleep(INFINITE);
        }
    }
}

void held_scan() {
    if (std::getenv("ZYN_HOLD_SCAN") != nullptr) {
        log_note("Holding the scan until the game's menus");
        while (*reinterpret_cast<const volatile std::uint8_t*>(host::FLOW_STATE) != 3) {
            Sleep(10);
        }
    }
    scan_playlist();
}

void slow_store() {
    if (const char* ms = std::getenv("ZYN_SLOW_STORE")) {
        Sleep(static_cast<DWORD>(std::atoi(ms)));
    }
}

[[maybe_unused]] const bool installed =
    (startup_step_done = fault_after, audio_open_starting = hold_open,
     configuration_scan = held_scan, configuration_store_writing = slow_store, true);

}  // namespace

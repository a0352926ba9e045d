// Built only into the test copy of the plug-in, whose switches the shipped
// one lacks:
//   ZYN_FAULT_AFTER=STEP  the start-up faults right after the step named
//                         ("detect", "patches", "configuration", "render", "enable")
//   ZYN_HOLD_OPEN=N       the N-th music file the player opens never finishes
//                         opening, as on a disk that does not wake; the log
//                         says "Holding the open of PATH" as it begins
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "player/audio_library.h"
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

[[maybe_unused]] const bool installed =
    (startup_step_done = fault_after, audio_open_starting = hold_open, true);

}  // namespace

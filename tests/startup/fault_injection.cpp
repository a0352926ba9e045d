// Built only into the test copy of the plug-in: makes the start-up fault
// right after the step named by the environment variable ZYN_FAULT_AFTER
// ("detect", "patches", "configuration", "render", "enable").
#include <cstdlib>
#include <cstring>

#include "startup/startup.h"

namespace {

void fault_after(const char* step) {
    const char* wanted = std::getenv("ZYN_FAULT_AFTER");
    if (wanted && std::strcmp(wanted, step) == 0) {
        *static_cast<volatile int*>(nullptr) = 0;
    }
}

[[maybe_unused]] const bool installed = (startup_step_done = fault_after, true);

}  // namespace

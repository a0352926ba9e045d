#include "host_app_command.h"

#include <string>

#include "host_report.h"

void post_app_command(HWND window, unsigned command) {
    PostMessageA(window, WM_APPCOMMAND, reinterpret_cast<WPARAM>(window),
                 MAKELPARAM(0, (command & 0x0FFF) | FAPPCOMMAND_KEY));
}

void note_app_command(LPARAM lparam) {
    add_report({"appcommand", std::to_string(GET_APPCOMMAND_LPARAM(lparam))});
}

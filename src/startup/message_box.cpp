#include "startup/message_box.h"

#include <windows.h>

#include <string>

#include "overlay/game_window.h"
#include "overlay/now_playing_toast.h"
#include "startup/log.h"

namespace {

struct Message {
    std::string caption;
    std::string text;
};

DWORD WINAPI show_message(LPVOID parameter) {
    Message* message = static_cast<Message*>(parameter);
    // Topmost: with no owner it would otherwise open behind a game in full
    // screen, where the player never sees it.
    MessageBoxA(nullptr, message->text.c_str(), message->caption.c_str(), MB_OK | MB_TOPMOST);
    delete message;
    return 0;
}

}  // namespace

void show_message_apart(const char* caption, const char* text) {
    if (game_in_full_screen()) {
        // A box would take the front from the game, which would minimise and
        // lose its device: the log and the toast say it instead.
        std::string line = std::string(caption) + ": " + text;
        for (char& c : line) {
            c = c == '\n' ? ' ' : c;
        }
        log_note(line);
        show_overlay_notice(text);
        return;
    }
    auto* message = new Message{caption, text};
    HANDLE thread = CreateThread(nullptr, 0, show_message, message, 0, nullptr);
    if (thread == nullptr) {
        delete message;
        return;
    }
    CloseHandle(thread);
}

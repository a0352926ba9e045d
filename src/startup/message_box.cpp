#include "startup/message_box.h"

#include <windows.h>

#include <string>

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
    auto* message = new Message{caption, text};
    HANDLE thread = CreateThread(nullptr, 0, show_message, message, 0, nullptr);
    if (thread == nullptr) {
        delete message;
        return;
    }
    CloseHandle(thread);
}

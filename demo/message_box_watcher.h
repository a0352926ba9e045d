// Finds the message boxes this process shows, records their caption and text
// and closes them with their OK button, so that nothing ever waits for a
// player who is not there. While a box is up, and before it is closed, it
// also records how the game's window fares under it: whether it is enabled
// (a box owned by it disables it) and whether the game's frames go on.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct SeenMessageBox {
    std::string caption;
    std::string text;
    // While the box was up: whether the game's window was enabled and two
    // more frames were presented; false too while no game window was known.
    bool game_enabled = false;
    bool frames_went_on = false;
};

// Watches from the first call on, for the rest of the process's life.
void start_message_box_watcher();

// The game's window, for what is recorded of it; again when it is made anew.
void watch_game_under_message_boxes(HWND window);
// Every message box closed so far, in the order they appeared.
std::vector<SeenMessageBox> seen_message_boxes();

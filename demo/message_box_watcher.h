// Finds the message boxes this process shows, records their caption and text
// and closes them with their OK button, so that nothing ever waits for a
// player who is not there.
#pragma once

#include <string>
#include <vector>

struct SeenMessageBox {
    std::string caption;
    std::string text;
};

// Watches from the first call on, for the rest of the process's life.
void start_message_box_watcher();
// Every message box closed so far, in the order they appeared.
std::vector<SeenMessageBox> seen_message_boxes();

// Message boxes that tell the player of a problem without stopping the game.
// Each shows on a thread of its own and has no owner: the game's window
// stays enabled, and no thread of the game waits for the player to answer.
// While the game is in full screen no box is shown, since it would take the
// front: the log and the overlay's toast say what it would have said.
//
//   show_message_apart("ZYN BASS", "Can't initialize device!\n...");
#pragma once

// Copies both texts and returns at once. Where no thread can be made, the
// box is left out: a missing box is better than a game that stops. In full
// screen, a log line and a notice in the toast instead.
void show_message_apart(const char* caption, const char* text);

// Mouse moves hammered at the game's window from a thread of their own, the
// way a player's mouse floods a game while it starts. They are posted, as
// real input is, and never more than a few ahead of the game's procedure.
#pragma once

#include <windows.h>

void start_mouse_storm(HWND window);
// Stops posting and reports how many moves were posted, in how many ms.
void stop_mouse_storm();
// The same once LEAST_STORM_MOVES have been posted: a storm's frames may go
// by quicker than a storm.
constexpr long LEAST_STORM_MOVES = 300;
void stop_mouse_storm_once_stormed();
// Called by the game's own procedure for every WM_MOUSEMOVE it receives.
void mouse_move_arrived();

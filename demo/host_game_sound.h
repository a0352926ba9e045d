// The game's own sound: silence played through waveOut for as long as the
// host runs, as a game plays its engines and menus. With it the system's audio
// stack is the game's before the plug-in comes, so that a benchmark counts
// only what the plug-in adds to a game that already makes sound.
#pragma once

// False when no output could be opened (the host goes on without).
bool start_game_sound();
void stop_game_sound();

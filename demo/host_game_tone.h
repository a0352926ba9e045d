// The game's own music: a steady sine tone played through SDL 2's audio
// output at the format the plug-in opens (44.1 kHz, 16-bit stereo, periods
// of 2048 frames), so through the same way to the system's audio as the
// plug-in's music. A benchmark of the bare game with its own tone tells the
// cost of any music apart from the plug-in's own.
#pragma once

// False when no output could be opened (the host goes on without).
bool start_game_tone(int frequency);
void stop_game_tone();

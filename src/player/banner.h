// The game's own now-playing banner, filled through four of its functions in
// the hosted game (game_id 1); elsewhere a track is announced by the overlay
// alone.
#pragma once

#include "player/now_playing_text.h"

// Fills the banner with the track's title and artist and the playlist's name
// (UTF-8), which the game gets in the ANSI code page, "?" for what that
// cannot hold. Runs on the thread that started the track, after the audio
// library has started it.
void show_banner(const ArtistTitle& names);

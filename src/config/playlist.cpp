#include "config/playlist.h"

Playlist playlist;

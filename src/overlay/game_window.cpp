#include "overlay/game_window.h"

HWND game_window = nullptr;

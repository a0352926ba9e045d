/*
 * The overlay's threads share these two objects; the flag starts false, so input is ignored until
 * set-up ends.
 */
#include "overlay/overlay_lock.h"

std::recursive_mutex dear_imgui_lock;
std::atomic<bool> overlay_ready{false};

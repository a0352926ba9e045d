/*
 * Defines the names that detection tries in turn, each one's position serving as its game id, and
 * the values that hold until then.
 */
#include "startup/host_game.h"

const std::vector<std::string> known_games = {"SPEED.exe", "SPEED2.exe", "NFSC.exe"};

GameId game_id = UNIVERSAL_MODE;
std::int32_t game_patch_switch = 1;

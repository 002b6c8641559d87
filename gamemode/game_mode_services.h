#pragma once
// Subsystem 5's side of its seam: what the program installs as the game modes and the usage
// advisor.
#include <memory>

#include "app/game_modes.h"

namespace kavulo {

std::unique_ptr<GameModeServices> MakeGameModeServices();

}  // namespace kavulo

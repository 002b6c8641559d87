#include "gamemode/game_mode_services.h"

namespace kavulo {

// The game modes and the advisor of this folder take the place of the shell's answers as they land.
std::unique_ptr<GameModeServices> MakeGameModeServices() { return std::make_unique<GameModeServices>(); }

}  // namespace kavulo

// Kavulo: the configuration program.
#include <cstdio>

#include "platform/core/files.h"
#include "platform/core/trace.h"

int main(int, char**) {
  kavulo::DebugTrace("Kavulo starting from %s\n", kavulo::GetProgramFolder().c_str());
  std::printf("Kavulo: user data in %s\n", kavulo::GetUserDataFolder().c_str());
  return 0;
}

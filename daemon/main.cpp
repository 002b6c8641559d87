// Zentoria: the restore daemon.
#include "platform/core/trace.h"

int main(int, char**) {
  kavulo::DebugTrace("Zentoria started");
  return 0;
}

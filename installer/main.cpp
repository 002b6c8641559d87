// Pellomar: the driver installer.
#include "platform/core/trace.h"

int main(int, char**) {
  kavulo::DebugTrace("Pellomar started");
  return 0;
}

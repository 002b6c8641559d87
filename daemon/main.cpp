// Zentoria: the restore daemon.
#include "daemon/restore_daemon.h"
#include "platform/os/process.h"

int main(int argc, char** argv) {
  os::SetCommandLine(argc, argv);
  return kavulo::RunRestoreDaemon();
}

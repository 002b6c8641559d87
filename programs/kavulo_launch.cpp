// Kavulo, as the user starts it. A second start only hands over to the running copy, and does it
// here, without the window program's libraries: loading them costs more than the whole hand-over.
// A first start becomes the window program, beside this one.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/main_messages.h"
#include "device/program_names.h"
#include "platform/core/files.h"
#include "platform/os/instance.h"
#include "platform/os/message_exchange.h"

int main(int, char** argv) {
  // The copy that holds the lock listened before it took it: it always takes the message.
  if (os::IsInstanceLockHeld(kavulo::kProgramInstanceLockName)) {
    if (const os::UINT shell = os::UserMessageId(kavulo::kShellMessageName)) {
      bool taken = false, missed = false;
      os::SendToOtherPrograms(shell, 0, 1, {}, &taken, &missed);
      return 0;
    }
  }
  // The window program makes the check again, so two starts at once are settled there.
  const std::string program = kavulo::GetProgramFolder() + "kavulo-window";
  execv(program.c_str(), argv);
  std::fprintf(stderr, "Kavulo: %s cannot be started (%s); the program ends.\n", program.c_str(), std::strerror(errno));
  return 1;
}

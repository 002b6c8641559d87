// Auxiliary-library stand-in: its two general entry points only record what they were asked.
#include "platform/outside/standin_log.h"

namespace {
kavulo::outside::StandInLogStore g_log;
}

KAVULO_STANDIN_LOG_EXPORTS(Sharelib, g_log)

extern "C" __attribute__((visibility("default"))) int UniFunc(int function) {
  g_log.Add("UniFunc 0x%X", static_cast<unsigned>(function));
  return 1;
}

extern "C" __attribute__((visibility("default"))) int UniFunc2(int function, intptr_t argument) {
  g_log.Add("UniFunc2 0x%X %ld", static_cast<unsigned>(function), static_cast<long>(argument));
  return 1;
}

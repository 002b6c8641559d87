// sim-plug plug|unplug MODEL: plugs a device of an emulated model into (or pulls it from) the
// emulated bus of every running program of the user that runs on that bus.
#include <cstdio>
#include <cstring>
#include <string>

#include "sim/hot_plug.h"
#include "sim/sim_devices.h"

int main(int argc, char** argv) {
  const bool usage = argc != 3 || (std::strcmp(argv[1], "plug") != 0 && std::strcmp(argv[1], "unplug") != 0);
  if (usage) {
    std::fprintf(stderr, "usage: sim-plug plug|unplug MODEL\nmodels:");
    for (const auto& m : kavulo::sim::EmulatedModels()) std::fprintf(stderr, " %s", m.name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  if (!kavulo::sim::FindEmulatedModel(argv[2])) {
    std::fprintf(stderr, "sim-plug: no emulated model \"%s\"\n", argv[2]);
    return 1;
  }
  // A program that takes no connection at the moment (a busy one) misses the request.
  if (!kavulo::sim::SendHotPlugRequest(argv[2], std::strcmp(argv[1], "plug") == 0)) {
    std::fprintf(stderr,
                 "sim-plug: no running program on the emulated bus took the request, or one of them missed it\n");
    return 1;
  }
  return 0;
}

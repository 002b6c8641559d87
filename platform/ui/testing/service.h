#pragma once
// Services that tests start themselves (CI starts none): a server process that ends with the
// process that started it, even one that crashed, and keeps none of the test's outputs open.
#include <sys/types.h>

#include <string>
#include <vector>

namespace DuiLib::testing {

// Starts `path` with `args` (without the program name); `fd3`, when not -1, is handed to the
// service as its descriptor 3; `env` ("NAME=value") is added to the environment. Returns the
// process id, or -1.
pid_t StartService(const std::string& path, const std::vector<std::string>& args, int fd3 = -1,
                   const std::vector<std::string>& env = {});
// Ends the service and waits for it; sets `pid` to -1.
void StopService(pid_t& pid);

}  // namespace DuiLib::testing

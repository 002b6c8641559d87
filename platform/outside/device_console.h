#pragma once
// The stand-in of the outside device console tool ("devcon" beside the programs). It installs
// nothing: each run appends its working folder and arguments to a record of the user, so that
// what the driver installer asked can be read back.
#include <string>

namespace kavulo::outside {

inline constexpr char kDeviceConsoleToolName[] = "devcon";

// "<private runtime folder>devcon.record"; one line per run: the working folder, then each
// argument, separated by tabs. Empty when the runtime folder is refused.
std::string DeviceConsoleRecordPath();

// When this environment variable names a file, each run waits, once recorded, for as long as
// that file exists (at most 10 s): a run that takes its time.
inline constexpr char kDeviceConsoleHoldVariable[] = "KAVULO_DEVCON_HOLD";

}  // namespace kavulo::outside

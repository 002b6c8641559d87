// The sim-plug tool against the programs of the user: it exits 0 only when its request was taken.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/hid/sim_bus.h"
#include "platform/os/instance.h"
#include "platform/os/process.h"
#include "platform/os/window.h"
#include "sim/hot_plug.h"
#include "tests/support/temp_dir.h"

namespace kavulo::sim {
namespace {

// Runs sim-plug while this thread answers its messages; its exit code.
int RunSimPlug(const char* action, const char* model) {
  os::StartedProcess p;
  if (!os::StartProcess(SIM_PLUG_PATH, {action, model}, {}, &p)) return -1;
  int code = -1;
  for (int i = 0; i < 1000 && !os::WaitForProcess(p.pid, 0, &code); ++i) os::RunMessagesFor(10);
  return code;
}

TEST(SimPlug, ExitsZeroOnlyWhenAProgramTookTheRequest) {
  EXPECT_EQ(RunSimPlug("plug", "keyboard"), 1) << "no program listens";

  hid::SimBus bus;
  HotPlug plug(bus);
  ASSERT_TRUE(plug.Listen());
  EXPECT_EQ(RunSimPlug("plug", "keyboard"), 0);
  EXPECT_EQ(plug.plugged_count(), 1u);
  EXPECT_EQ(RunSimPlug("unplug", "keyboard"), 0);
  EXPECT_EQ(plug.plugged_count(), 0u);

  // A program whose socket takes the connection but never the message (one lost in a flood).
  const std::string path = os::GetPrivateRuntimeFolder() + "msg-999999.sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int stuck = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  ASSERT_EQ(bind(stuck, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(stuck, 4), 0);
  EXPECT_EQ(RunSimPlug("plug", "keyboard"), 1);
  close(stuck);
  unlink(path.c_str());
}

TEST(SimPlug, ARefusedRuntimeFolderReachesNobody) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "elsewhere");
  std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "dovra");  // not a private folder
  const std::string saved = std::getenv("XDG_RUNTIME_DIR");
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  EXPECT_EQ(RunSimPlug("plug", "keyboard"), 1);
  setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

}  // namespace
}  // namespace kavulo::sim

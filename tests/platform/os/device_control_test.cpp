#include "platform/os/device_control.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <sstream>
#include <thread>

#include "platform/core/event.h"
#include "platform/core/files.h"
#include "platform/os/instance.h"
#include "platform/os/process.h"
#include "tests/platform/os/echo_host.h"
#include "tests/platform/os/helper_path.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

const char* const kMouse = "\\\\.\\MouFiltr_Zol";

std::vector<uint8_t> InputWithHandles(std::initializer_list<const kavulo::Event*> events, const std::string& tail) {
  std::vector<uint8_t> in(1 + 8 * events.size());
  in[0] = static_cast<uint8_t>(events.size());
  size_t i = 0;
  for (auto* e : events) {
    uint64_t h = HandleOf(*e);
    memcpy(in.data() + 1 + 8 * i++, &h, 8);
  }
  in.insert(in.end(), tail.begin(), tail.end());
  return in;
}

bool WaitForText(const std::filesystem::path& p, const std::string& text, int max_ms) {
  for (int waited = 0; waited < max_ms; waited += 10) {
    if (kavulo::ReadWholeFile(p).value_or("").find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Starts the echo host in another process (with `fd_limit` descriptors at most when given) and
// waits until it serves.
bool StartEchoHost(const std::filesystem::path& log, StartedProcess* host, const std::string& fd_limit = "") {
  std::vector<std::string> args = {"device-host", kMouse, log.string()};
  if (!fd_limit.empty()) args.push_back(fd_limit);
  return StartProcess(test::HelperPath(), args, {}, host) && WaitForText(log, "ready", 10000);
}

// Checks one device file against the echo host, wherever the host lives.
void ExpectEchoBehaviour(DeviceFile& file) {
  kavulo::Event manual(kavulo::Event::Reset::Manual), automatic(kavulo::Event::Reset::Auto);
  auto in = InputWithHandles({&manual, &automatic}, "xyz");
  std::vector<uint8_t> out(64, 0xEE);
  uint32_t got = 0, error = 99;
  const kavulo::Event* events[] = {&manual, &automatic};
  ASSERT_TRUE(file.IoControl(1, in.data(), in.size(), out.data(), out.size(), &got, &error, events));
  EXPECT_EQ(error, ERROR_SUCCESS);
  ASSERT_EQ(got, in.size());
  EXPECT_EQ(out[0], 'z');
  EXPECT_EQ(out[got - 1], 2);
  EXPECT_EQ(out[got], 0xEE);  // nothing written past what was returned
  EXPECT_TRUE(manual.Wait(2000));
  EXPECT_TRUE(automatic.Wait(2000));
  EXPECT_FALSE(automatic.IsSet());  // auto-reset stays auto-reset on the host side

  EXPECT_FALSE(file.IoControl(7, in.data(), in.size(), out.data(), out.size(), &got, &error));
  EXPECT_EQ(error, ERROR_NOT_SUPPORTED);
  EXPECT_FALSE(file.IoControl(1, in.data(), in.size(), out.data(), 2, &got, &error, events));
  EXPECT_EQ(error, ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(got, 0u);
  // A handle in the input that was not passed along does not resolve.
  EXPECT_FALSE(file.IoControl(1, in.data(), in.size(), out.data(), out.size(), &got, &error, {}));
  EXPECT_EQ(error, ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(file.IoControl(1, nullptr, 4, out.data(), out.size(), &got, &error));
  EXPECT_EQ(error, ERROR_INVALID_PARAMETER);
}

TEST(DeviceControlTest, NobodyHostingIsFileNotFound) {
  uint32_t error = 0;
  EXPECT_EQ(DeviceFile::Open("\\\\.\\HidFiltr_Zol", GENERIC_READ | GENERIC_WRITE, 0, &error), nullptr);
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DeviceFile::Open("\\\\.\\..", GENERIC_READ, 0, &error), nullptr);
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

TEST(DeviceControlTest, InProcessHost) {
  auto host = std::make_shared<test::EchoHost>();
  ASSERT_TRUE(RegisterControlDevice(kMouse, host));
  EXPECT_FALSE(RegisterControlDevice(kMouse, host));  // one host per name
  uint32_t error = 1;
  auto file = DeviceFile::Open("\\\\.\\moufiltr_zol", GENERIC_READ | GENERIC_WRITE, 0, &error);
  ASSERT_TRUE(file);
  EXPECT_EQ(error, ERROR_SUCCESS);
  EXPECT_EQ(host->opens.load(), 1);
  ExpectEchoBehaviour(*file);
  host->refuse_open = ERROR_SHARING_VIOLATION;
  EXPECT_EQ(DeviceFile::Open(kMouse, GENERIC_READ, 0, &error), nullptr);
  EXPECT_EQ(error, ERROR_SHARING_VIOLATION);
  UnregisterControlDevice(kMouse);
  uint8_t in[1] = {0}, out[1];
  uint32_t got;
  EXPECT_FALSE(file->IoControl(1, in, 1, out, 1, &got, &error));
  EXPECT_EQ(error, ERROR_DEVICE_NOT_CONNECTED);
  file.reset();
  EXPECT_EQ(host->closes.load(), 1);
}

TEST(DeviceControlTest, HostInAnotherProcessOverTheSocket) {
  kavulo::test::TempDir dir;
  StartedProcess host;
  ASSERT_TRUE(StartEchoHost(dir / "log", &host));
  uint32_t error = 1;
  auto file = DeviceFile::Open(kMouse, GENERIC_READ | GENERIC_WRITE, 0, &error);
  ASSERT_TRUE(file);
  EXPECT_EQ(error, ERROR_SUCCESS);
  ExpectEchoBehaviour(*file);
  // Device names ignore case, in another process as in this one.
  auto upper = DeviceFile::Open("\\\\.\\MOUFILTR_ZOL", GENERIC_READ | GENERIC_WRITE, 0, &error);
  ASSERT_TRUE(upper) << error;
  ExpectEchoBehaviour(*upper);
  upper.reset();
  // The host dies: calls fail at once, and the device is gone for the next open.
  kill(host.pid, SIGKILL);
  WaitForProcess(host.pid, 10000, nullptr);
  uint8_t in[1] = {0}, out[1];
  uint32_t got;
  EXPECT_FALSE(file->IoControl(1, in, 1, out, 1, &got, &error));
  EXPECT_EQ(error, ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(DeviceFile::Open(kMouse, GENERIC_READ, 0, &error), nullptr);
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

TEST(DeviceControlTest, ServedDeviceRefusesPeerOfAnotherUid) {
  auto host = std::make_shared<test::EchoHost>();
  ASSERT_TRUE(RegisterControlDevice(kMouse, host));
  ASSERT_TRUE(ServeControlDevice(kMouse));
  kavulo::test::TempDir dir;
  StartOptions wait{.wait = true, .wait_timeout_ms = 10000};
  SetAcceptedPeerUidForTest(getuid() + 1000);
  ASSERT_TRUE(StartProcess(test::HelperPath(), {"device-open", kMouse, (dir / "refused").string()}, wait));
  EXPECT_EQ(kavulo::ReadWholeFile(dir / "refused").value_or(""), std::to_string(ERROR_ACCESS_DENIED) + "\n");
  EXPECT_EQ(host->opens.load(), 0);
  SetAcceptedPeerUidForTest(std::nullopt);
  ASSERT_TRUE(StartProcess(test::HelperPath(), {"device-open", kMouse, (dir / "accepted").string()}, wait));
  EXPECT_EQ(kavulo::ReadWholeFile(dir / "accepted").value_or(""), "0\n");
  EXPECT_EQ(host->opens.load(), 1);
  for (int i = 0; i < 200 && host->closes.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(host->closes.load(), 1);
  UnregisterControlDevice(kMouse);
}

TEST(DeviceControlTest, ServingBesideAStuckHostNeitherBlocksNorTakesItOver) {
  // A host that no longer accepts: its socket is there, its backlog full.
  std::string path = GetPrivateRuntimeFolder() + "dev-moufiltr_zol.sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  unlink(path.c_str());
  int stuck = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  ASSERT_EQ(bind(stuck, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(stuck, 0), 0);
  std::vector<int> waiting;
  for (int i = 0; i < 8; ++i) {
    int c = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(c);
      break;
    }
    waiting.push_back(c);
  }
  ASSERT_FALSE(waiting.empty());

  ASSERT_TRUE(RegisterControlDevice(kMouse, std::make_shared<test::EchoHost>()));
  auto served = std::async(std::launch::async, [] { return ServeControlDevice(kMouse); });
  bool returned = served.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Unblock a hung call before failing, so the test process can end.
  for (int c : waiting) close(c);
  close(stuck);
  ASSERT_TRUE(returned) << "serving blocked on the stuck host";
  EXPECT_FALSE(served.get());  // the live socket is not taken over
  UnregisterControlDevice(kMouse);
  unlink(path.c_str());
}

// Raw connections to a served device, as many as it lets stay open.
struct RawPeers {
  explicit RawPeers(const std::string& path) {
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  }
  ~RawPeers() { CloseAll(); }
  bool Connect(int patience_ms = 500) {
    int c = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (c < 0) return false;
    // A full backlog is given a moment to drain.
    for (int waited = 0; waited <= patience_ms; waited += 5) {
      if (connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        fds.push_back(c);
        return true;
      }
      if (errno != EAGAIN) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(c);
    return false;
  }
  // Those the server has hung up on, once at least `at_least` are or the deadline has passed: a
  // host under a sanitizer on a loaded machine takes its time to accept and to hang up.
  int ClosedByServer(int at_least, int deadline_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    std::vector<bool> closed(fds.size());
    int count = 0;
    for (;;) {
      for (size_t i = 0; i < fds.size(); ++i) {
        if (closed[i]) continue;
        pollfd p{fds[i], POLLIN, 0};
        char b;
        if (poll(&p, 1, 0) == 1 && recv(fds[i], &b, 1, MSG_DONTWAIT) == 0) {
          closed[i] = true;
          ++count;
        }
      }
      if (count >= at_least || std::chrono::steady_clock::now() >= deadline) return count;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void CloseAll() {
    for (int c : fds) close(c);
    fds.clear();
  }
  sockaddr_un addr{};
  std::vector<int> fds;
};

// CPU time a process used, in clock ticks.
[[maybe_unused]] long CpuTicks(pid_t pid) {
  std::string stat = kavulo::ReadWholeFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
  size_t close_paren = stat.rfind(')');
  if (close_paren == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close_paren + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  return utime + stime;
}

// Descriptors a process holds open.
[[maybe_unused]] int OpenDescriptors(pid_t pid) {
  std::error_code ec;
  int n = 0;
  for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
       it.increment(ec))
    ++n;
  return n;
}

bool EchoWorks() {
  uint32_t error = 1;
  auto file = DeviceFile::Open(kMouse, GENERIC_READ | GENERIC_WRITE, 0, &error);
  if (!file) return false;
  uint8_t in[3] = {0, 'h', 'i'}, out[3] = {};
  uint32_t got = 0;
  return file->IoControl(1, in, sizeof in, out, sizeof out, &got, &error) && out[0] == 'i';
}

// A host out of descriptors neither spins nor stays out of them once its peers leave; a host
// with descriptors to spare keeps a bounded number of connections and closes the rest.
TEST(DeviceControlTest, ManyConnectionsNeitherSpinNorLockEveryoneOut) {
  kavulo::test::TempDir dir;
#ifndef KAVULO_UNDER_ASAN
  // Not under the sanitizers: their type checks probe memory through a pipe, which a process out
  // of descriptors cannot make, so they fail there by themselves.
  StartedProcess host;
  ASSERT_TRUE(StartEchoHost(dir / "log", &host, "40"));
  RawPeers peers(GetPrivateRuntimeFolder() + "dev-moufiltr_zol.sock");
  for (int i = 0; i < 60; ++i) peers.Connect(0);  // past the host's 40 descriptors
  // Measured once it is out of them: taking up the connections before costs what it costs (much
  // more under ThreadSanitizer, which pays for every thread it starts).
  for (int i = 0, last = -1, same = 0; i < 150 && same < 3; ++i) {
    const int now = OpenDescriptors(host.pid);
    same = now == last ? same + 1 : 0;
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const long before = CpuTicks(host.pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long used = CpuTicks(host.pid) - before;
  EXPECT_LT(used, 20) << "ticks of CPU in 0.5 s: the accept loop spins";
  peers.CloseAll();
  bool works = false;
  for (int i = 0; i < 50 && !(works = EchoWorks()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(works) << "the host stayed out of descriptors after its peers left";
  kill(host.pid, SIGKILL);
  WaitForProcess(host.pid, 10000, nullptr);
#endif

  StartedProcess roomy;
  ASSERT_TRUE(StartEchoHost(dir / "log2", &roomy));
  RawPeers many(GetPrivateRuntimeFolder() + "dev-moufiltr_zol.sock");
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(many.Connect()) << i;
  EXPECT_GE(many.ClosedByServer(100 - 64, 10000), 100 - 64);
  many.CloseAll();
  bool served = false;
  for (int i = 0; i < 50 && !(served = EchoWorks()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(served);
  kill(roomy.pid, SIGKILL);
  WaitForProcess(roomy.pid, 10000, nullptr);
}

// Idle peers holding every place are hung up on, so others get in; a device file of ours that
// sat idle past the time-out still works.
TEST(DeviceControlTest, IdleConnectionsTimeOut) {
  kavulo::test::TempDir dir;
  StartedProcess host;
  // Long enough that accepting the peers (a thread each, slow under a sanitizer on a loaded
  // machine) does not already time out the first of them.
  const int idle_ms = 3000 * kavulo::test::kSlowdown;
  ASSERT_TRUE(StartEchoHost(dir / "log", &host, "idle=" + std::to_string(idle_ms)));
  uint32_t error = 1;
  auto mine = DeviceFile::Open(kMouse, GENERIC_READ | GENERIC_WRITE, 0, &error);
  ASSERT_TRUE(mine) << error;
  RawPeers idle(GetPrivateRuntimeFolder() + "dev-moufiltr_zol.sock");
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(idle.Connect()) << i;
  EXPECT_EQ(idle.ClosedByServer(1, idle_ms / 2), 1) << "the place of the last is still held by the device file";
  EXPECT_FALSE(EchoWorks()) << "every place is taken";
  EXPECT_EQ(idle.ClosedByServer(64, idle_ms * 4), 64);
  EXPECT_TRUE(EchoWorks());
  ExpectEchoBehaviour(*mine);
  kill(host.pid, SIGKILL);
  WaitForProcess(host.pid, 10000, nullptr);
}

// Only event descriptors pass as events: a pipe whose reader is gone is refused, and the host
// lives on.
TEST(DeviceControlTest, OnlyEventDescriptorsAreTakenAsEvents) {
  kavulo::test::TempDir dir;
  StartedProcess host;
  ASSERT_TRUE(StartEchoHost(dir / "log", &host));
  uint32_t error = 1;
  auto file = DeviceFile::Open(kMouse, GENERIC_READ | GENERIC_WRITE, 0, &error);
  ASSERT_TRUE(file);
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  close(p[0]);
  auto fake = kavulo::Event::FromDescriptor(p[1], kavulo::Event::Reset::Manual);
  auto in = InputWithHandles({fake.get()}, "x");
  std::vector<uint8_t> out(16);
  uint32_t got = 0;
  const kavulo::Event* events[] = {fake.get()};
  EXPECT_FALSE(file->IoControl(1, in.data(), in.size(), out.data(), out.size(), &got, &error, events));
  EXPECT_EQ(error, ERROR_INVALID_PARAMETER);
  ExpectEchoBehaviour(*file);  // the host is alive and the connection still serves
  kill(host.pid, SIGKILL);
  WaitForProcess(host.pid, 10000, nullptr);
}

}  // namespace
}  // namespace os

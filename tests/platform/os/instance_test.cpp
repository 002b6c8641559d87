#include "platform/os/instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/trace.h"
#include "platform/os/process.h"
#include "platform/os/test_driver.h"
#include "platform/os/window.h"
#include "tests/platform/os/helper_path.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace os {
namespace {

std::string ReadText(const std::filesystem::path& p) { return kavulo::ReadWholeFile(p).value_or(""); }

bool WaitFor(const std::function<bool()>& done, int max_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(RuntimeFolderTest, IsPrivateToTheUser) {
  std::string folder = GetPrivateRuntimeFolder();
  ASSERT_FALSE(folder.empty());
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, getuid());
}

// No XDG_RUNTIME_DIR, and TMPDIR a fresh folder; both as they were afterwards.
class NoRuntimeDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) saved_runtime_ = v;
    if (const char* v = std::getenv("TMPDIR")) saved_tmpdir_ = v;
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", tmp_.path().c_str(), 1);
  }
  void TearDown() override {
    Restore("XDG_RUNTIME_DIR", saved_runtime_);
    Restore("TMPDIR", saved_tmpdir_);
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }

  kavulo::test::TempDir tmp_;
  const std::filesystem::path expected_ = tmp_.path() / ("dovra-" + std::to_string(getuid()));
  const std::string own_ = std::string(std::getenv("HOME")) + "/.cache/dovra-runtime/";
  std::optional<std::string> saved_runtime_, saved_tmpdir_;
};

TEST_F(NoRuntimeDirTest, APrivateFolderIsMadeAndChecked) {
  EXPECT_EQ(GetPrivateRuntimeFolder(), expected_.string() + "/");
  struct stat st;
  ASSERT_EQ(lstat(expected_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Opened up by someone: made private again.
  chmod(expected_.c_str(), 0777);
  EXPECT_FALSE(GetPrivateRuntimeFolder().empty());
  ASSERT_EQ(lstat(expected_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A link planted in its place is refused: the folder in the user's home serves instead, so two
  // instances still meet at one lock and the second one knows it is second.
  std::filesystem::remove(expected_);
  std::filesystem::create_directory(tmp_ / "elsewhere");
  std::filesystem::create_directory_symlink(tmp_ / "elsewhere", expected_);
  EXPECT_EQ(GetPrivateRuntimeFolder(), own_);
  ASSERT_EQ(lstat(own_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  bool exists = true;
  auto first = InstanceLock::Create("Motailor_Mutex_squat", &exists);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(exists);
  auto second = InstanceLock::Create("Motailor_Mutex_squat", &exists);
  EXPECT_TRUE(exists);
  EXPECT_TRUE(std::filesystem::is_empty(tmp_ / "elsewhere"));  // nothing went through the link
}

TEST_F(NoRuntimeDirTest, AFolderOfAnotherUserInItsPlaceIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a folder that another user owns";
  std::filesystem::create_directory(expected_);
  chmod(expected_.c_str(), 0777);
  ASSERT_EQ(chown(expected_.c_str(), kavulo::test::kUnprivilegedId, kavulo::test::kUnprivilegedId), 0);
  EXPECT_EQ(GetPrivateRuntimeFolder(), own_);
  struct stat st;
  ASSERT_EQ(lstat(expected_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kavulo::test::kUnprivilegedId);  // left to its owner, not taken over
}

TEST(InstanceLockTest, SecondCreateSeesItAndReleaseFreesIt) {
  bool exists = true;
  auto first = InstanceLock::Create("Motailor_Mutex_dovra", &exists);
  ASSERT_TRUE(first);
  EXPECT_FALSE(exists);
  EXPECT_TRUE(first->held());
  EXPECT_TRUE(IsInstanceLockHeld("Motailor_Mutex_dovra"));
  auto second = InstanceLock::Create("Motailor_Mutex_dovra", &exists);
  ASSERT_TRUE(second);
  EXPECT_TRUE(exists);
  EXPECT_FALSE(second->held());
  // The watcher's test never takes the lock from a starting instance.
  EXPECT_TRUE(IsInstanceLockHeld("Motailor_Mutex_dovra"));
  first.reset();
  EXPECT_FALSE(IsInstanceLockHeld("Motailor_Mutex_dovra"));
  EXPECT_FALSE(IsInstanceLockHeld("never_created"));
  EXPECT_EQ(InstanceLock::Create("../escape", &exists), nullptr);
}

TEST(InstanceLockTest, TheHolderWritesItsProcessIdOverALongerOne) {
  const std::string path = GetPrivateRuntimeFolder() + "pid_test.lock";
  std::ofstream(path) << "1234567890123\nleft over\n";
  auto lock = InstanceLock::Create("pid_test", nullptr);
  ASSERT_TRUE(lock && lock->held());
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, std::to_string(getpid()) + "\n");
  lock.reset();
  std::remove(path.c_str());
}

TEST(RegisteredMessageTest, SameNameSameIdInRangeAcrossProcesses) {
  kavulo::test::TempDir dir;
  UINT a = RegisterWindowMessage("QUORV_Vell_Tarrow_001");
  UINT b = RegisterWindowMessage("UWM_MOUSERBUTTONDOWN_USER_MSG");
  EXPECT_GE(a, kFirstRegisteredMessage);
  EXPECT_LE(a, kLastRegisteredMessage);
  EXPECT_NE(a, b);
  EXPECT_EQ(RegisterWindowMessage("UWM_MOUSERBUTTONDOWN_USER_MSG"), b);  // the 15th and 19th of the hook set
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  auto log = dir / "id";
  StartedProcess p;
  ASSERT_TRUE(StartProcess(test::HelperPath(), {"id", "QUORV_Vell_Tarrow_001", log.string()},
                           {.wait = true, .wait_timeout_ms = 10000}, &p));
  EXPECT_EQ(ReadText(log), std::to_string(a) + "\n");
}

TEST(RegisteredMessageTest, CollisionIsSettledTheSameWayForEveryProcess) {
  // Every id but the last is taken by other names: the next name can only get 0xFFFF, in this
  // process and in another one.
  {
    std::ofstream table(GetPrivateRuntimeFolder() + "messages", std::ios::app);
    for (UINT id = kFirstRegisteredMessage; id < kLastRegisteredMessage; ++id) {
      char line[32];
      snprintf(line, sizeof line, "%04X filler-%u\n", id, id);
      table << line;
    }
  }
  EXPECT_EQ(RegisterWindowMessage("{4695579F-999A-41d4-9FAF-EFFCE93EBF17}"), kLastRegisteredMessage);
  kavulo::test::TempDir dir;
  ASSERT_TRUE(StartProcess(test::HelperPath(), {"id", "{4695579F-999A-41d4-9FAF-EFFCE93EBF17}", (dir / "id").string()},
                           {.wait = true, .wait_timeout_ms = 10000}));
  EXPECT_EQ(ReadText(dir / "id"), std::to_string(kLastRegisteredMessage) + "\n");
  // Full table: registration fails instead of sharing an id.
  EXPECT_EQ(RegisterWindowMessage("one-name-too-many"), 0u);
  std::filesystem::remove(GetPrivateRuntimeFolder() + "messages");
}

// A start settles a score of names in one look at the table: within the batch a collision is
// settled as it would be one by one, an unusable name gives 0 without moving the others, and
// another process finds the same ids.
TEST(RegisteredMessageTest, ABatchSettlesItsNamesAsOneByOneWould) {
  {
    std::ofstream table(GetPrivateRuntimeFolder() + "messages", std::ios::app);
    for (UINT id = kFirstRegisteredMessage; id < kLastRegisteredMessage - 2; ++id) {
      char line[32];
      snprintf(line, sizeof line, "%04X filler-%u\n", id, id);
      table << line;
    }
  }
  const UINT known = RegisterWindowMessage("batch-known");
  const std::vector<UINT> ids =
      RegisterWindowMessages({"batch-a", "", "batch-known", "bad\nname", "batch-b", "batch-c", "batch-a"});
  ASSERT_EQ(ids.size(), 7u);
  EXPECT_EQ(ids[2], known);
  EXPECT_EQ(ids[1], 0u);
  EXPECT_EQ(ids[3], 0u);
  EXPECT_NE(ids[0], 0u);
  EXPECT_EQ(ids[6], ids[0]);
  EXPECT_EQ(ids[5], 0u) << "the table is full";
  EXPECT_TRUE(std::set<UINT>({known, ids[0], ids[4]}).size() == 3 && ids[4] != 0);
  kavulo::test::TempDir dir;
  ASSERT_TRUE(StartProcess(test::HelperPath(), {"id", "batch-b", (dir / "id").string()},
                           {.wait = true, .wait_timeout_ms = 10000}));
  EXPECT_EQ(ReadText(dir / "id"), std::to_string(ids[4]) + "\n");
  const std::string table = ReadText(GetPrivateRuntimeFolder() + "messages");
  for (const char* name : {" batch-a\n", " batch-b\n", " batch-known\n"}) {
    const size_t first = table.find(name);
    EXPECT_NE(first, std::string::npos) << name;
    EXPECT_EQ(table.find(name, first + 1), std::string::npos) << name;
  }
  std::filesystem::remove(GetPrivateRuntimeFolder() + "messages");
}

class Receiver {
 public:
  Receiver() {
    CreateParams p;
    p.class_name = "MainWnd";
    hwnd_ = CreateWindowObject(p, [this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m >= kFirstRegisteredMessage) got_.push_back({m, w, l});
      return 0;
    });
  }
  ~Receiver() { DestroyWindow(hwnd_); }
  struct Got {
    UINT msg;
    WPARAM w;
    LPARAM l;
  };
  std::vector<Got> got_;
  HWND hwnd_;
};

TEST(RegisteredMessageTest, BroadcastReachesOwnWindowsAndPublicOnlyFromOtherPrograms) {
  Receiver r;
  UINT pub = RegisterWindowMessage("{4695579F-999A-41d4-9FAF-EFFCE93EBF15}", true);
  UINT priv = RegisterWindowMessage("{4695579F-999A-41d4-9FAF-EFFCE93EBF16}");
  ASSERT_TRUE(BroadcastRegisteredMessage(priv, 1, 1));  // own windows always
  EXPECT_FALSE(BroadcastRegisteredMessage(WM_USER, 0, 0));
  test::PumpUntilIdle();
  ASSERT_EQ(r.got_.size(), 1u);
  EXPECT_EQ(r.got_[0].msg, priv);

  kavulo::TraceCapture trace;
  StartOptions wait{.wait = true, .wait_timeout_ms = 10000};
  StartedProcess p;
  ASSERT_TRUE(
      StartProcess(test::HelperPath(), {"broadcast", "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}", "1", "0"}, wait, &p));
  EXPECT_EQ(p.exit_code, 1) << "it reached no program";
  ASSERT_TRUE(
      StartProcess(test::HelperPath(), {"broadcast", "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}", "7", "-3"}, {}, &p));
  ASSERT_TRUE(test::RunUntil([&] { return r.got_.size() >= 2; }));
  test::RunFor(100);
  ASSERT_EQ(r.got_.size(), 2u);
  EXPECT_EQ(r.got_[1].msg, pub);
  EXPECT_EQ(r.got_[1].w, 7u);
  EXPECT_EQ(r.got_[1].l, -3);
  int code = -1;
  EXPECT_TRUE(WaitForProcess(p.pid, 10000, &code));
  EXPECT_EQ(code, 0) << "taken by this program's window";
  EXPECT_TRUE(trace.Contains("is not public here"));
}

// A message that carries a pointer is never taken from another program: registering its name
// public, before or after, does not open it.
TEST(RegisteredMessageTest, PointerMessagesStayInTheProcess) {
  Receiver r;
  UINT before = RegisterWindowMessage("POINTER_MSG_PUBLIC_FIRST", true);
  ASSERT_EQ(RegisterPointerMessage("POINTER_MSG_PUBLIC_FIRST"), before);
  UINT after = RegisterPointerMessage("POINTER_MSG_PUBLIC_LATER");
  ASSERT_EQ(RegisterWindowMessage("POINTER_MSG_PUBLIC_LATER", true), after);
  kavulo::TraceCapture trace;
  StartOptions wait{.wait = true, .wait_timeout_ms = 10000};
  for (const char* name : {"POINTER_MSG_PUBLIC_FIRST", "POINTER_MSG_PUBLIC_LATER"})
    ASSERT_TRUE(StartProcess(test::HelperPath(), {"broadcast", name, "0", "4702111234474983745"}, wait));
  auto refusals = [&] {
    auto lines = trace.lines();
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("is not public here") != std::string::npos; });
  };
  ASSERT_TRUE(WaitFor([&] { return refusals() == 2; }, 5000));
  test::RunFor(100);
  EXPECT_TRUE(r.got_.empty());
  // Inside the process it goes as any other.
  ASSERT_TRUE(BroadcastRegisteredMessage(after, 0, 1));
  test::PumpUntilIdle();
  ASSERT_EQ(r.got_.size(), 1u);
  EXPECT_EQ(r.got_[0].msg, after);
}

TEST(RegisteredMessageTest, PeerOfAnotherUidIsRefused) {
  Receiver r;
  RegisterWindowMessage("QUORV_Vell_Tarrow_001", true);
  kavulo::TraceCapture trace;
  SetAcceptedPeerUidForTest(getuid() + 1000);  // as if the sender were someone else
  StartOptions wait{.wait = true, .wait_timeout_ms = 10000};
  ASSERT_TRUE(StartProcess(test::HelperPath(), {"broadcast", "QUORV_Vell_Tarrow_001", "0", "1"}, wait));
  ASSERT_TRUE(WaitFor([&] { return trace.Contains("refused"); }, 5000));
  test::RunFor(100);
  EXPECT_TRUE(r.got_.empty());
  SetAcceptedPeerUidForTest(std::nullopt);
  ASSERT_TRUE(StartProcess(test::HelperPath(), {"broadcast", "QUORV_Vell_Tarrow_001", "0", "1"}, wait));
  EXPECT_TRUE(test::RunUntil([&] { return r.got_.size() == 1; }));
}

TEST(RegisteredMessageTest, ProcessOfAnotherUserCannotReachTheSocket) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  RegisterWindowMessage("QUORV_Vell_Tarrow_001", true);
  std::string socket_path = GetPrivateRuntimeFolder() + "msg-" + std::to_string(getpid()) + ".sock";
  ASSERT_TRUE(std::filesystem::exists(socket_path));
  kavulo::test::TempDir dir;
  ASSERT_TRUE(StartProcess(test::HelperPath(), {"foreign-connect", socket_path, (dir / "log").string()},
                           {.wait = true, .wait_timeout_ms = 10000}));
  EXPECT_EQ(ReadText(dir / "log"), "refused\n");
}

TEST(InstanceLockTest, SecondProcessWakesFirstAndWatcherSeesKill) {
  kavulo::test::TempDir dir;
  auto first_log = dir / "first";
  auto second_log = dir / "second";
  StartedProcess first;
  ASSERT_TRUE(StartProcess(test::HelperPath(),
                           {"instance", "Motailor_Mutex_dovra", "QUORV_Vell_Tarrow_001", first_log.string()},
                           {.hidden = true}, &first));
  ASSERT_TRUE(WaitFor([&] { return ReadText(first_log).find("ready") != std::string::npos; }, 10000));
  EXPECT_TRUE(IsInstanceLockHeld("Motailor_Mutex_dovra"));

  StartedProcess second;
  ASSERT_TRUE(StartProcess(test::HelperPath(),
                           {"instance", "Motailor_Mutex_dovra", "QUORV_Vell_Tarrow_001", second_log.string()},
                           {.wait = true, .wait_timeout_ms = 10000}, &second));
  EXPECT_TRUE(second.exited);
  EXPECT_EQ(second.exit_code, 3);
  EXPECT_EQ(ReadText(second_log), "second\n");
  EXPECT_TRUE(WaitFor([&] { return ReadText(first_log).find("woken 0 1") != std::string::npos; }, 10000))
      << ReadText(first_log);

  // The restore daemon's watch: the lock goes with its holder, however it ends.
  ASSERT_EQ(kill(first.pid, SIGKILL), 0);
  int code = 0;
  ASSERT_TRUE(WaitForProcess(first.pid, 10000, &code));
  EXPECT_EQ(code, 128 + SIGKILL);
  EXPECT_TRUE(WaitFor([] { return !IsInstanceLockHeld("Motailor_Mutex_dovra"); }, 5000));
  // And a new start is the first instance again.
  bool exists = true;
  auto again = InstanceLock::Create("Motailor_Mutex_dovra", &exists);
  EXPECT_FALSE(exists);
}

// Peers that connect to the message socket and say nothing delay nobody: a broadcast from another
// program arrives at once, and says so.
TEST(RegisteredMessageTest, IdlePeersDelayNoWakeUp) {
  Receiver r;
  RegisterWindowMessage("QUORV_Vell_Tarrow_002", true);
  std::string socket_path = GetPrivateRuntimeFolder() + "msg-" + std::to_string(getpid()) + ".sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  memcpy(addr.sun_path, socket_path.c_str(), socket_path.size() + 1);
  std::vector<int> idle;
  for (int i = 0; i < 40; ++i) {
    int c = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    for (int tries = 0; tries < 100; ++tries) {
      if (connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 || errno != EAGAIN) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    idle.push_back(c);
  }
  StartedProcess p;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(StartProcess(test::HelperPath(), {"broadcast", "QUORV_Vell_Tarrow_002", "5", "6"},
                           {.wait = true, .wait_timeout_ms = 10000}, &p));
  EXPECT_EQ(p.exit_code, 0);
  EXPECT_TRUE(test::RunUntil([&] { return !r.got_.empty(); }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  for (int c : idle) close(c);
}

}  // namespace
}  // namespace os

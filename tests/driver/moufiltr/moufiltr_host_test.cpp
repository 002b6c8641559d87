// The control device served by moufiltr-host, reached by name from other processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "interface/moufiltr_interface.h"
#include "platform/os/device_control.h"
#include "platform/os/process.h"
#include "tests/support/unprivileged.h"

namespace {

constexpr const char* kName = MOUFILTR_USER_DEVICE_NAME;

std::unique_ptr<os::DeviceFile> Open(uint32_t* error) {
  return os::DeviceFile::Open(kName, os::GENERIC_READ | os::GENERIC_WRITE, 0, error);
}

// Runs `body` in a child process; its result is the child's exit code.
template <typename Body>
int InChild(Body body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

class MouFiltrHost : public ::testing::Test {
 protected:
  void SetUp() override {
    os::StartedProcess started;
    ASSERT_TRUE(os::StartProcess(
        MOUFILTR_HOST_PATH,
        {"--mouse", "HID\\VID_1A2B&PID_3C4D&REV_0100", "--mouse", "HID\\VID_0E0F&PID_0001&REV_0200"}, {}, &started));
    pid_ = started.pid;
    uint32_t error = 0;
    for (int attempt = 0; attempt < 1000 && file_ == nullptr; ++attempt) {
      file_ = Open(&error);
      if (file_ == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(file_, nullptr) << "the host never served the device, error " << error;
  }
  void TearDown() override {
    file_.reset();
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int code = -1;
      EXPECT_TRUE(os::WaitForProcess(pid_, 60000, &code));
      EXPECT_EQ(code, 0);
    }
  }
  int pid_ = -1;
  std::unique_ptr<os::DeviceFile> file_;
};

TEST_F(MouFiltrHost, TwoProcessesSeeTheSameState) {
  double speed = 2.5;
  uint32_t returned = 0, error = 0;
  ASSERT_TRUE(file_->IoControl(IOCTL_MOUFILTER_SET_SPEED_FACTOR, &speed, 8, nullptr, 0, &returned, &error));
  kavulo::Event notify(kavulo::Event::Reset::Auto);
  uint64_t handle = os::HandleOf(notify);
  uint32_t count = 0;
  const kavulo::Event* carried[] = {&notify};
  ASSERT_TRUE(file_->IoControl(IOCTL_MOUFILTER_SET_NOTIFY_EVENT1, &handle, 8, &count, 4, &returned, &error, carried));
  EXPECT_EQ(returned, 4u);
  EXPECT_EQ(count, 2u);  // the host's two mice

  int code = InChild([] {
    uint32_t e = 0, r = 0;
    auto other = Open(&e);
    if (other == nullptr) return 10;
    double v = 0;
    if (!other->IoControl(IOCTL_MOUFILTER_GET_SPEED_FACTOR, nullptr, 0, &v, 8, &r, &e)) return 11;
    if (r != 8 || v != 2.5) return 12;
    // A refused value fails with the invalid-parameter error and changes nothing.
    double bad = -1.0;
    if (other->IoControl(IOCTL_MOUFILTER_SET_SPEED_FACTOR, &bad, 8, nullptr, 0, &r, &e)) return 13;
    if (e != os::ERROR_INVALID_PARAMETER) return 14;
    return 0;
  });
  EXPECT_EQ(code, 0);
  double now = 0;
  ASSERT_TRUE(file_->IoControl(IOCTL_MOUFILTER_GET_SPEED_FACTOR, nullptr, 0, &now, 8, &returned, &error));
  EXPECT_EQ(now, 2.5);
  // Codes the driver does not know fail as invalid functions.
  EXPECT_FALSE(file_->IoControl(0x222000, nullptr, 0, nullptr, 0, &returned, &error));
  EXPECT_EQ(error, os::ERROR_INVALID_FUNCTION);
}

TEST_F(MouFiltrHost, AnotherUserCannotOpenIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  int code = InChild([] {
    if (!kavulo::test::DropToUnprivilegedUser()) return 20;
    uint32_t e = 0;
    return Open(&e) == nullptr ? 0 : 21;
  });
  EXPECT_EQ(code, 0);
}

}  // namespace

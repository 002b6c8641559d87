// Zentoria as it runs: a real process that watches the program's lock, with the mouse filter
// served by moufiltr-host and the HID filter (the emulated mouse's registers) served by this test.
// Both record the requests they serve into one file, so the order across the two shows.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <sstream>
#include <thread>

#include "daemon/restore_daemon.h"
#include "device/program_names.h"
#include "interface/moufiltr_interface.h"
#include "platform/core/files.h"
#include "platform/os/device_control.h"
#include "platform/os/instance.h"
#include "platform/os/process.h"
#include "platform/outside/filter_driver_interface.h"
#include "platform/outside/filter_stand_ins.h"
#include "sim/sim_devices.h"
#include "tests/app/child_process.h"
#include "tests/support/temp_dir.h"

namespace kavulo {
namespace {

using Clock = std::chrono::steady_clock;
using Packet8 = std::array<uint8_t, 8>;

std::string Hex(std::span<const uint8_t> bytes) {
  std::string out;
  char b[3];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02X", v);
    out += b;
  }
  return out;
}

// One served request as recorded: "DEVICE CODE STATUS INPUT".
struct Served {
  std::string device, code, input;
  unsigned status = 0;
};

// The outside HID filter as this test hosts it: the stand-in, plus a line per request.
class RecordingHidFilter : public os::ControlDeviceHost {
 public:
  RecordingHidFilter(std::shared_ptr<outside::HidFilterStandIn> inner, const std::string& record)
      : inner_(std::move(inner)), fd_(open(record.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600)) {}
  ~RecordingHidFilter() override { close(fd_); }
  os::ControlResult OnControl(os::ControlRequest& request) override {
    os::ControlResult result = inner_->OnControl(request);
    char head[64];
    std::snprintf(head, sizeof head, "HidFiltr_Zol %08X %u ", request.code, result.status);
    std::string line = head + Hex(request.input) + "\n";
    EXPECT_EQ(write(fd_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    return result;
  }

 private:
  std::shared_ptr<outside::HidFilterStandIn> inner_;
  int fd_;
};

// The transfers of the register steps as the register protocol spells them, from the bank-1
// registers before: the stages (step 1), then key tables 9, A, B, C, light mode and finish.
struct ExpectedTransfers {
  std::vector<Packet8> stages, rest;
};
ExpectedTransfers RegisterTransfers(std::array<uint8_t, 256> bank1) {
  using D = DaemonRegisterDefaults;
  ExpectedTransfers out;
  std::vector<Packet8>* into = &out.stages;
  auto write = [&](uint8_t reg, uint8_t v) { into->push_back({0x40, 1, 0x00, 0x01, reg, v, 0, 0}); };
  auto read = [&](uint8_t reg) { into->push_back({0xC0, 1, 0x00, 0x01, reg, 0, 1, 0}); };
  auto update = [&](uint8_t reg, uint8_t keep, uint8_t bits) {
    write(0x7F, 1);
    read(reg);
    bank1[reg] = static_cast<uint8_t>((bank1[reg] & keep) | bits);
    write(reg, bank1[reg]);
    write(0x7F, 0);
  };
  for (int s = 0; s < 5; ++s) {
    const uint8_t reg = static_cast<uint8_t>(2 + s), bit = static_cast<uint8_t>(1 << (5 - s));
    const int level = D::kStages[s].dpi_level;
    update(reg, 0x0F, static_cast<uint8_t>(D::kStages[s].colour << 4));
    write(0x7F, 1);
    read(reg);
    read(0x08);
    bank1[reg] = static_cast<uint8_t>((bank1[reg] & 0xF0) | (level & 0x0F));
    write(reg, bank1[reg]);
    bank1[0x08] = static_cast<uint8_t>((bank1[0x08] & ~bit) | ((level >> 4) & 1 ? bit : 0));
    write(0x08, bank1[0x08]);
    write(0x7F, 0);
  }
  into = &out.rest;
  update(0x09, 0xE0, D::kKeyTable9);
  update(0x0A, 0xE0, D::kKeyTableA);
  update(0x0B, 0xE0, D::kKeyTableB);
  update(0x0C, 0xE0, D::kKeyTableC);
  update(0x0A, 0x1F, D::kLightMode << 5);
  write(0x09, 0);
  into->push_back({0x40, 6, 0, 0, 0, 0, 0, 0});
  return out;
}

class RestoreDaemonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = (dir_ / "record").string();
    mouse_ = sim::MakeEmulatedDevice("mouse");
    registers_ = mouse_->registers();
    // Settings the program left behind: every register away from its default.
    for (int r = 0; r < 256; ++r) {
      bank1_[r] = static_cast<uint8_t>(0x5A ^ r);
      registers_->Set(1, static_cast<uint8_t>(r), bank1_[r]);
      registers_->Set(0, static_cast<uint8_t>(r), 0x33);
    }
    registers_->Set(0, 0x09, 0x5A);  // host control, as the program took it
  }

  void TearDown() override {
    if (daemon_pid_ > 0) {
      kill(daemon_pid_, SIGKILL);
      os::WaitForProcess(daemon_pid_, 10000, nullptr);
    }
    filter_.reset();
    if (host_pid_ > 0) {
      kill(host_pid_, SIGTERM);
      int code = -1;
      EXPECT_TRUE(os::WaitForProcess(host_pid_, 10000, &code));
      EXPECT_EQ(code, 0);
    }
    if (serving_hid_) {
      os::StopServingControlDevice(outside::kHidFilterDeviceName);
      os::UnregisterControlDevice(outside::kHidFilterDeviceName);
    }
  }

  // moufiltr-host with the state the program set: rate 0.5, speed 2.5, button 1 dropped (or as
  // it starts, without `program_state`).
  void StartMouseFilter(bool program_state = true) {
    os::StartedProcess started;
    ASSERT_TRUE(os::StartProcess(MOUFILTR_HOST_PATH,
                                 {"--mouse", "HID\\VID_DC5A&PID_2101&REV_0100", "--record", record_}, {}, &started));
    host_pid_ = started.pid;
    uint32_t error = 0;
    for (int i = 0; i < 1000 && !filter_; ++i) {
      filter_ = os::DeviceFile::Open(MOUFILTR_USER_DEVICE_NAME, os::GENERIC_READ | os::GENERIC_WRITE, 0, &error);
      if (!filter_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(filter_, nullptr) << "moufiltr-host never served, error " << error;
    if (!program_state) return;
    SetFactor(IOCTL_MOUFILTER_SET_RATE_FACTOR, 0.5);
    SetFactor(IOCTL_MOUFILTER_SET_SPEED_FACTOR, 2.5);
    std::array<ButtonMapEntry, 10> map{};
    map[0].action = ButtonMapActionDrop;
    map[0].matchMask = 0x0001;
    uint32_t returned = 0;
    ASSERT_TRUE(
        filter_->IoControl(IOCTL_MOUFILTER_SET_BUTTON_MAP, map.data(), sizeof map, nullptr, 0, &returned, &error));
  }

  void ServeHidFilter() {
    auto stand_in = std::make_shared<outside::HidFilterStandIn>();
    stand_in->Attach(registers_);
    ASSERT_TRUE(os::RegisterControlDevice(outside::kHidFilterDeviceName,
                                          std::make_shared<RecordingHidFilter>(stand_in, record_)));
    ASSERT_TRUE(os::ServeControlDevice(outside::kHidFilterDeviceName));
    serving_hid_ = true;
  }

  void SetFactor(uint32_t code, double value) {
    uint32_t returned = 0, error = 0;
    ASSERT_TRUE(filter_->IoControl(code, &value, sizeof value, nullptr, 0, &returned, &error)) << error;
  }
  double GetFactor(uint32_t code) {
    double value = -1;
    uint32_t returned = 0, error = 0;
    EXPECT_TRUE(filter_->IoControl(code, nullptr, 0, &value, sizeof value, &returned, &error)) << error;
    return value;
  }

  void StartDaemon() {
    os::StartedProcess started;
    ASSERT_TRUE(os::StartProcess(ZENTORIA_PATH, {}, {.hidden = true}, &started));
    daemon_pid_ = started.pid;
    started_at_ = Clock::now();
  }
  // Waits for the daemon's end; its exit code, or -1 when it did not end in time.
  int WaitForDaemon(int timeout_ms) {
    int code = -1;
    if (!os::WaitForProcess(daemon_pid_, timeout_ms, &code)) return -1;
    daemon_pid_ = -1;
    return code;
  }

  std::vector<Served> Record() {
    std::vector<Served> out;
    std::istringstream in(ReadWholeFile(record_).value_or(""));
    for (std::string line; std::getline(in, line);) {
      Served s;
      std::istringstream fields(line);
      fields >> s.device >> s.code >> s.status >> s.input;
      out.push_back(s);
    }
    return out;
  }

  // The requests of a whole restore, in order: "DEVICE INPUT".
  std::vector<std::string> ExpectedRestore() {
    auto expected = RegisterTransfers(bank1_);
    std::vector<std::string> want;
    for (const auto& p : expected.stages) want.push_back("HidFiltr_Zol " + Hex(p));
    std::array<ButtonMapEntry, 10> keep{};
    const uint16_t masks[10] = {0x001, 0x004, 0x010, 0x040, 0x100, 0x002, 0x008, 0x020, 0x080, 0x200};
    for (int i = 0; i < 10; ++i) keep[i].matchMask = masks[i];
    want.push_back("MouFiltr_Zol " + Hex({reinterpret_cast<const uint8_t*>(keep.data()), sizeof keep}));
    const double one = 1.0;
    want.push_back("MouFiltr_Zol " + Hex({reinterpret_cast<const uint8_t*>(&one), sizeof one}));
    for (const auto& p : expected.rest) want.push_back("HidFiltr_Zol " + Hex(p));
    return want;
  }

  // The record from `from` on is the whole restore in order; the registers hold the defaults.
  void ExpectRestoredInOrder(size_t from, bool rate_set = true) {
    auto record = Record();
    ASSERT_GE(record.size(), from);
    record.erase(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(from));
    const auto expected = RegisterTransfers(bank1_);
    const auto want = ExpectedRestore();
    std::vector<std::string> got;
    for (const auto& s : record) {
      EXPECT_EQ(s.status, 0u) << s.device << " " << s.code << " " << s.input;
      // A register read carries its one data byte after the setup packet.
      got.push_back(s.device + " " + (s.device == "HidFiltr_Zol" ? s.input.substr(0, 16) : s.input));
    }
    EXPECT_EQ(got, want);
    ASSERT_EQ(record.size(), want.size());
    const size_t map_at = expected.stages.size();
    EXPECT_EQ(record[map_at].code, "00222114");
    EXPECT_EQ(record[map_at + 1].code, "0022228C");

    // The defaults stand in the registers; bank 0 keeps all but host control.
    for (int s = 0; s < 5; ++s) {
      const auto& d = DaemonRegisterDefaults::kStages[s];
      EXPECT_EQ(registers_->Get(1, static_cast<uint8_t>(2 + s)), (d.colour << 4) | (d.dpi_level & 0x0F)) << s;
    }
    EXPECT_EQ(registers_->Get(1, 0x08), (bank1_[0x08] & 0xC1) | 0x02);
    EXPECT_EQ(registers_->Get(1, 0x09), (bank1_[0x09] & 0xE0) | 0);
    EXPECT_EQ(registers_->Get(1, 0x0A), (1 << 5) | 1);
    EXPECT_EQ(registers_->Get(1, 0x0B), (bank1_[0x0B] & 0xE0) | 10);
    EXPECT_EQ(registers_->Get(1, 0x0C), (bank1_[0x0C] & 0xE0) | 9);
    EXPECT_EQ(registers_->Get(0, 0x09), 0);
    EXPECT_EQ(registers_->selected_bank(), 0);
    EXPECT_EQ(GetFactor(IOCTL_MOUFILTER_GET_SPEED_FACTOR), 1.0);
    if (rate_set) {
      EXPECT_EQ(GetFactor(IOCTL_MOUFILTER_GET_RATE_FACTOR), 0.5) << "the rate factor stays";
    }
  }

  // While the lock is held the daemon only waits: it runs on and has written nothing.
  void ExpectWaiting(size_t record_lines) {
    EXPECT_EQ(WaitForDaemon(1300), -1) << "the daemon ended while the program ran";
    EXPECT_EQ(Record().size(), record_lines);
    EXPECT_EQ(registers_->transfer_count(), 0);
  }

  test::TempDir dir_;
  std::string record_;
  std::shared_ptr<sim::EmulatedDevice> mouse_;
  std::shared_ptr<outside::MouseRegisterFile> registers_;
  std::array<uint8_t, 256> bank1_{};
  std::unique_ptr<os::DeviceFile> filter_;
  int host_pid_ = -1, daemon_pid_ = -1;
  bool serving_hid_ = false;
  Clock::time_point started_at_;
};

int64_t MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

TEST_F(RestoreDaemonTest, ProgramEndsNormallyThenEverythingIsRestoredInOrder) {
  ASSERT_NO_FATAL_FAILURE(StartMouseFilter());
  ASSERT_NO_FATAL_FAILURE(ServeHidFilter());
  bool another = true;
  auto lock = os::InstanceLock::Create(kProgramInstanceLockName, &another);
  ASSERT_NE(lock, nullptr);
  ASSERT_FALSE(another);
  const size_t before = Record().size();
  ASSERT_NO_FATAL_FAILURE(StartDaemon());
  ExpectWaiting(before);

  lock.reset();
  const auto released = Clock::now();
  EXPECT_EQ(WaitForDaemon(5000), 0);
  EXPECT_LE(MsSince(released), 2500) << "restored within about a second";
  ExpectRestoredInOrder(before);
}

TEST_F(RestoreDaemonTest, ProgramKilledThenEverythingIsRestoredInOrder) {
  ASSERT_NO_FATAL_FAILURE(StartMouseFilter());
  ASSERT_NO_FATAL_FAILURE(ServeHidFilter());
  const std::string ready = (dir_ / "holder").string();
  os::StartedProcess holder;
  ASSERT_TRUE(os::StartProcess(GetProgramFolder() + "os_helper",
                               {"instance", kProgramInstanceLockName, "QUORV_Vell_Tarrow_001", ready}, {}, &holder));
  for (int i = 0; i < 1000 && ReadWholeFile(ready).value_or("").find("ready") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(os::IsInstanceLockHeld(kProgramInstanceLockName));
  const size_t before = Record().size();
  ASSERT_NO_FATAL_FAILURE(StartDaemon());
  ExpectWaiting(before);

  ASSERT_EQ(kill(holder.pid, SIGKILL), 0);
  const auto killed = Clock::now();
  int holder_code = 0;
  ASSERT_TRUE(os::WaitForProcess(holder.pid, 10000, &holder_code));
  EXPECT_EQ(WaitForDaemon(5000), 0);
  EXPECT_LE(MsSince(killed), 2500) << "restored within about a second";
  ExpectRestoredInOrder(before);
}

TEST_F(RestoreDaemonTest, ProgramEndedByATerminationSignalThenEverythingIsRestoredInOrder) {
  ASSERT_NO_FATAL_FAILURE(StartMouseFilter());
  ASSERT_NO_FATAL_FAILURE(ServeHidFilter());
  const size_t before = Record().size();
  // The real program starts the real daemon beside it.
  test::Child program(KAVULO_PATH, {}, (dir_ / "err.txt").string(), {"KAVULO_HID=sim:keyboard"});
  // The window is built and the daemon started a moment after the screen, in either order.
  auto both = [&] {
    const std::string err = program.Stderr();
    return err.find("Zentoria (pid") != std::string::npos && err.find("InitWindow") != std::string::npos;
  };
  for (int i = 0; i < 1000 && !both(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(program.Stderr().find("InitWindow"), std::string::npos) << program.Stderr();
  ASSERT_TRUE(os::IsInstanceLockHeld(kProgramInstanceLockName)) << program.Stderr();
  ASSERT_NE(program.Stderr().find("Zentoria (pid"), std::string::npos) << program.Stderr();
  EXPECT_EQ(Record().size(), before) << "nothing restored while the program runs";

  ASSERT_EQ(kill(program.pid, SIGTERM), 0);
  EXPECT_EQ(program.Wait(10000), 0) << program.Stderr();
  const size_t whole = before + ExpectedRestore().size();
  for (int i = 0; i < 500 && Record().size() < whole; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ExpectRestoredInOrder(before);
}

TEST_F(RestoreDaemonTest, WithoutTheHidFilterButtonMapAndSpeedAreStillRestored) {
  ASSERT_NO_FATAL_FAILURE(StartMouseFilter());
  const size_t before = Record().size();
  ASSERT_NO_FATAL_FAILURE(StartDaemon());
  // No program runs: the first poll finds no lock.
  EXPECT_EQ(WaitForDaemon(5000), 0);
  EXPECT_GE(MsSince(started_at_), 900) << "restores at its first poll, not before";
  auto record = Record();
  ASSERT_EQ(record.size(), before + 2);
  EXPECT_EQ(record[before].code, "00222114");
  EXPECT_EQ(record[before + 1].code, "0022228C");
  EXPECT_EQ(GetFactor(IOCTL_MOUFILTER_GET_SPEED_FACTOR), 1.0);
  EXPECT_EQ(GetFactor(IOCTL_MOUFILTER_GET_RATE_FACTOR), 0.5);
}

TEST_F(RestoreDaemonTest, WithoutTheMouseFilterNothingIsWritten) {
  ASSERT_NO_FATAL_FAILURE(ServeHidFilter());
  ASSERT_NO_FATAL_FAILURE(StartDaemon());
  EXPECT_EQ(WaitForDaemon(5000), 0);
  EXPECT_EQ(registers_->transfer_count(), 0);
  EXPECT_TRUE(Record().empty());
  EXPECT_EQ(registers_->Get(1, 0x0B), bank1_[0x0B]);
}

// A filter whose every place is held by idle peers takes nobody: the daemon writes nothing and
// keeps trying until a place is free, then restores everything.
TEST_F(RestoreDaemonTest, AFilterThatTakesNobodyIsTriedUntilItDoes) {
  ASSERT_NO_FATAL_FAILURE(ServeHidFilter());
  ASSERT_NO_FATAL_FAILURE(StartMouseFilter(false));
  std::vector<int> held;
  const std::string path = os::GetPrivateRuntimeFolder() + "dev-moufiltr_zol.sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  for (int i = 0; i < 63; ++i) {  // with the test's own, every place
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << i;
    held.push_back(fd);
  }
  ASSERT_NO_FATAL_FAILURE(StartDaemon());
  ExpectWaiting(0);
  for (int fd : held) close(fd);
  EXPECT_EQ(WaitForDaemon(5000), 0);
  ExpectRestoredInOrder(0, false);
}

// A host that refuses every open, in this process.
class RefusingHost : public os::ControlDeviceHost {
 public:
  uint32_t OnOpen(uint32_t, uint32_t) override { return os::ERROR_ACCESS_DENIED; }
  os::ControlResult OnControl(os::ControlRequest&) override { return {os::ERROR_INVALID_FUNCTION, 0}; }
};

TEST(RestoreDaemon, TriesEndWithItsStop) {
  ASSERT_TRUE(os::RegisterControlDevice(MOUFILTR_USER_DEVICE_NAME, std::make_shared<RefusingHost>()));
  Event stop(Event::Reset::Manual);
  auto tries = std::async(std::launch::async, [&stop] { return RestoreDeviceDefaults(stop); });
  EXPECT_EQ(tries.wait_for(std::chrono::milliseconds(1500)), std::future_status::timeout);
  stop.Set();
  ASSERT_EQ(tries.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_FALSE(tries.get());
  os::UnregisterControlDevice(MOUFILTR_USER_DEVICE_NAME);
}

}  // namespace
}  // namespace kavulo

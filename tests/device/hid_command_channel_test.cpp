#include "device/hid_command_channel.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/trace.h"
#include "tests/device/sim_fixture.h"

namespace kavulo {
namespace {

using sim::FaultKind;
using test::SimDeviceFixture;

struct Chunk {
  uint8_t command;
  uint8_t length;
  uint16_t offset;
  bool operator==(const Chunk&) const = default;
};

std::vector<Chunk> Chunks(const sim::EmulatedDevice& d) {
  std::vector<Chunk> out;
  for (const auto& r : d.requests()) out.push_back({r.command(), r.length(), r.offset()});
  return out;
}

std::ostream& operator<<(std::ostream& os, const Chunk& c) {
  return os << "{" << int(c.command) << "," << int(c.length) << "," << c.offset << "}";
}

TEST(HidCommandReport, SumOfAllFFPayload) {
  HidCommandReport r;
  r.Build(HidCommand::ReadMemory);
  std::memset(r.bytes + 3, 0xFF, 61);
  r.Seal();
  EXPECT_EQ(r.bytes[1], 0xC3);
  EXPECT_EQ(r.bytes[2], 0x3C);
  EXPECT_EQ(HidCommandReport::ComputeSum(r.bytes), 15555);
}

TEST(HidCommandChannel, ChunkingTable) {
  std::vector<uint8_t> data(600, 0x5A);
  std::vector<uint8_t> out(600);
  struct Case {
    const char* name;
    std::function<int(HidCommandChannel&)> run;
    int result;
    std::vector<Chunk> chunks;  // empty: compare only the first `first` and the count
    size_t count;
    Chunk first;
  };
  const Case cases[] = {
      {"config block, normal link",
       [&](HidCommandChannel& c) { return c.ReadConfigBlock(out.data()); },
       1,
       {{3, 40, 0}},
       1,
       {}},
      {"config block, slow link",
       [&](HidCommandChannel& c) {
         c.SetTimeoutMode(HidCommandChannel::SlowLinkMode);
         return c.ReadConfigBlock(out.data());
       },
       1,
       {{3, 24, 0}, {3, 16, 24}},
       2,
       {}},
      {"mode 1 after mode 2 keeps 24-byte chunks",
       [&](HidCommandChannel& c) {
         c.SetTimeoutMode(HidCommandChannel::SlowLinkMode);
         c.SetTimeoutMode(HidCommandChannel::NormalMode);
         return c.ReadConfigBlock(out.data());
       },
       1,
       {{3, 24, 0}, {3, 16, 24}},
       2,
       {}},
      {"key map profile 9 stride 512",
       [&](HidCommandChannel& c) { return c.WriteKeyMap(data.data(), 9, 512); },
       1,
       {},
       10,
       {9, 56, 4608}},
      {"key map profile 10",
       [&](HidCommandChannel& c) { return c.WriteKeyMap(data.data(), 10, 512); },
       -201,
       {},
       0,
       {}},
      {"light map reads a third of the transfer size",
       [&](HidCommandChannel& c) {
         EXPECT_EQ(c.SetTransferSize(378), 1);
         return c.ReadLightMap(out.data());
       },
       1,
       {{27, 56, 0}, {27, 56, 56}, {27, 14, 112}},
       3,
       {}},
      {"transfer size 513 refused",
       [&](HidCommandChannel& c) {
         EXPECT_EQ(c.SetTransferSize(378), 1);
         EXPECT_EQ(c.SetTransferSize(513), 0);
         EXPECT_EQ(c.transfer_size(), 378);
         return c.ReadKeyMap(out.data());
       },
       1,
       {},
       7,
       {7, 56, 0}},
      {"mouse block of profile 3",
       [&](HidCommandChannel& c) { return c.ReadMemory(out.data(), 74, 384); },
       1,
       {{5, 56, 384}, {5, 18, 440}},
       2,
       {}},
      {"power status",
       [&](HidCommandChannel& c) { return c.ReadPowerStatus(out.data(), 6, 0); },
       1,
       {{26, 6, 0}},
       1,
       {}},
      {"commands without data",
       [&](HidCommandChannel& c) { return c.Prepare() + c.Begin() + c.End() + (c.QueryLink() ? 1 : 0) - 3; },
       1,
       {{28, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0xAA, 0, 0}},
       4,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimDeviceFixture f("T607");
    EXPECT_EQ(c.run(f.channel), c.result);
    auto chunks = Chunks(*f.device);
    EXPECT_EQ(chunks.size(), c.count);
    if (!c.chunks.empty()) {
      EXPECT_EQ(chunks, c.chunks);
    } else if (!chunks.empty()) {
      EXPECT_EQ(chunks[0], c.first);
    }
    f.ExpectAllRequestsValid();
  }
}

TEST(HidCommandChannel, OffsetBytesAreLittleEndian) {
  SimDeviceFixture f("T607");
  std::vector<uint8_t> map(512, 1);
  ASSERT_EQ(f.channel.WriteKeyMap(map.data(), 9, 512), 1);
  auto r = f.device->requests();
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r[0].bytes[5], 0x00);
  EXPECT_EQ(r[0].bytes[6], 0x12);
  EXPECT_EQ(f.device->key_memory(4608, 512), map);
}

TEST(HidCommandChannel, DataRoundTrips) {
  SimDeviceFixture f("T607");
  std::vector<uint8_t> block(74);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(f.channel.WriteMemory(block.data(), 74, 128), 1);
  std::vector<uint8_t> back(74);
  ASSERT_EQ(f.channel.ReadMemory(back.data(), 74, 128), 1);
  EXPECT_EQ(back, block);
  uint8_t config[40] = {};
  ASSERT_EQ(f.channel.ReadConfigBlock(config), 1);
  auto want = f.device->config_block();
  EXPECT_EQ(std::vector<uint8_t>(config, config + 40), std::vector<uint8_t>(want.begin(), want.end()));
  // The macro image arrives whole, also after a short last chunk that reuses the buffer.
  std::vector<uint8_t> image(130);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(200 - i);
  ASSERT_EQ(f.channel.WriteMacroImage(image.data(), 130), 1);
  EXPECT_EQ(f.device->macro_image(), image);
  f.ExpectAllRequestsValid();
}

TEST(HidCommandChannel, DeviceStatusStopsAChunkedOperation) {
  struct Case {
    FaultKind fault;
    int chunk;
    int result;
  };
  for (auto c : {Case{FaultKind::kStatusFF, 2, -102}, Case{FaultKind::kStatusFE, 2, -103},
                 Case{FaultKind::kStatusFF, 1, -102}, Case{FaultKind::kStatusFE, 3, -103}}) {
    SCOPED_TRACE(c.chunk);
    SimDeviceFixture f("T607");
    std::vector<uint8_t> data(150, 9), out(150, 0xEE);
    f.device->InjectFault(c.fault, c.chunk);
    EXPECT_EQ(f.channel.WriteMemory(data.data(), 150, 0), c.result);
    EXPECT_EQ(f.device->request_count(), static_cast<size_t>(c.chunk));
    f.device->ClearRequests();
    f.device->InjectFault(c.fault, c.chunk);
    EXPECT_EQ(f.channel.ReadMemory(out.data(), 150, 0), c.result);
    EXPECT_EQ(f.device->request_count(), static_cast<size_t>(c.chunk));
  }
  // A failed config read leaves the caller's block as it was.
  SimDeviceFixture f("receiver");
  uint8_t config[40];
  std::memset(config, 0x77, sizeof config);
  f.device->InjectFault(FaultKind::kStatusFE, 2);
  EXPECT_EQ(f.channel.ReadConfigBlock(config), -103);
  EXPECT_EQ(config[0], 0x77);
  EXPECT_EQ(config[39], 0x77);
  // Single commands map the status too.
  f.device->InjectFault(FaultKind::kStatusFF, 1);
  EXPECT_EQ(f.channel.Begin(), -102);
  f.device->InjectFault(FaultKind::kStatusFE, 1);
  EXPECT_EQ(f.channel.End(), -103);
}

TEST(HidCommandChannel, WriteTimeoutReadTimeoutAndRemoval) {
  SimDeviceFixture f("T607");
  uint8_t out[40];
  // The write never completes: -1, and nothing is read.
  f.device->InjectFault(FaultKind::kStallWrite, 1);
  EXPECT_EQ(f.channel.ReadConfigBlock(out), -1);
  EXPECT_EQ(f.channel.ReadConfigBlock(out), 1);
  // No answer: the read times out, 0; the next exchange is not confused by it.
  f.device->InjectFault(FaultKind::kNoReply, 1);
  EXPECT_EQ(f.channel.Begin(), 0);
  EXPECT_EQ(f.channel.ReadConfigBlock(out), 1);
  // A short reply is no reply.
  f.device->InjectFault(FaultKind::kShortReply, 1);
  EXPECT_EQ(f.channel.ReadConfigBlock(out), 0);
  // Pulled out in the middle of a transaction: the read fails, later writes fail.
  f.device->InjectFault(FaultKind::kUnplug, 2);
  EXPECT_EQ(f.channel.Begin(), 1);
  EXPECT_EQ(f.channel.ReadConfigBlock(out), 0);
  EXPECT_EQ(f.channel.End(), -1);
}

TEST(HidCommandChannel, AReplyAfterItsTimeOutIsNotTakenForTheNextRequest) {
  SimDeviceFixture f("T607");
  std::vector<uint8_t> block(74);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(0x80 + i);
  f.device->set_memory(384, block);
  f.device->set_memory(0, std::vector<uint8_t>{3});
  // The profile byte's reply comes only after the read gave up; the next request is the same
  // command, so its echo alone would not unmask the late reply.
  f.device->InjectFault(FaultKind::kLateReply, 1);
  uint8_t profile = 0xEE;
  EXPECT_EQ(f.channel.ReadMemory(&profile, 1, 0), 0);
  EXPECT_EQ(profile, 0xEE);
  ASSERT_TRUE(f.device->SendLateReply());
  std::vector<uint8_t> back(74);
  EXPECT_EQ(f.channel.ReadMemory(back.data(), 74, 384), 1);
  EXPECT_EQ(back, block);
}

TEST(HidCommandChannel, EchoCheck) {
  SimDeviceFixture f("T607");
  uint8_t out[40] = {};
  // One stray reply is read past.
  f.device->InjectFault(FaultKind::kWrongEcho, 1, 1);
  EXPECT_EQ(f.channel.ReadConfigBlock(out), 1);
  EXPECT_EQ(out[5], f.device->model().key_positions);
  // Two stray replies: the second read does not answer the command either. Not success.
  TraceCapture trace;
  std::memset(out, 0x33, sizeof out);
  f.device->InjectFault(FaultKind::kWrongEcho, 1, 2);
  EXPECT_EQ(f.channel.ReadConfigBlock(out), 0);
  EXPECT_EQ(out[0], 0x33);
  EXPECT_TRUE(trace.Contains("does not answer command 03"));
  uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  f.device->InjectFault(FaultKind::kWrongEcho, 1, 2);
  EXPECT_EQ(f.channel.WriteMemory(data, 8, 16), 0);
}

TEST(HidCommandChannel, ClosedOrSuspendedSendsNothing) {
  SimDeviceFixture f("mouse");
  uint8_t out[64];
  f.channel.SetSuspended(true);
  EXPECT_EQ(f.channel.ReadConfigBlock(out), 0);
  EXPECT_EQ(f.channel.Begin(), 0);
  EXPECT_FALSE(f.channel.QueryLink());
  EXPECT_EQ(f.channel.WriteLightFrame(out, 30), 0);
  EXPECT_EQ(f.device->request_count(), 0u);

  // Calibration goes out while suspended, without a sum, and the device reports its result.
  hid::OpenMode listen{true, false, false};
  auto notify = f.bus.Open(f.notify_path, listen);
  ASSERT_TRUE(notify);
  EXPECT_EQ(f.channel.StartCalibration(), 1);
  auto r = f.device->requests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].command(), 25);
  EXPECT_EQ(r[0].bytes[1], 0);
  EXPECT_EQ(r[0].bytes[2], 0);
  EXPECT_TRUE(r[0].sum_ok && r[0].layout_ok);
  EXPECT_EQ(f.device->calibrations(), 1);
  uint8_t note[3];
  size_t n = 0;
  ASSERT_EQ(notify->Read(note, 3, &n, 1000, nullptr), hid::IoStatus::kOk);
  EXPECT_EQ(note[1] | note[2] << 8, 0x409);

  f.channel.SetSuspended(false);
  f.channel.ClosePath();
  f.device->ClearRequests();
  EXPECT_EQ(f.channel.ReadConfigBlock(out), 0);
  EXPECT_EQ(f.channel.StartCalibration(), 0);
  EXPECT_EQ(f.device->request_count(), 0u);
}

TEST(HidCommandChannel, QueryLinkTruthTable) {
  struct Case {
    const char* name;
    std::function<void(sim::EmulatedDevice&)> arrange;
    bool linked;
  };
  const Case cases[] = {
      {"linked", [](sim::EmulatedDevice&) {}, true},
      {"no mouse linked", [](sim::EmulatedDevice& d) { d.set_linked(false); }, false},
      {"status FF", [](sim::EmulatedDevice& d) { d.InjectFault(FaultKind::kStatusFF, 1); }, false},
      {"status FE", [](sim::EmulatedDevice& d) { d.InjectFault(FaultKind::kStatusFE, 1); }, false},
      {"no answer", [](sim::EmulatedDevice& d) { d.InjectFault(FaultKind::kNoReply, 1); }, false},
      {"write stalls", [](sim::EmulatedDevice& d) { d.InjectFault(FaultKind::kStallWrite, 1); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimDeviceFixture f("receiver");
    f.channel.SetTimeoutMode(HidCommandChannel::NormalMode);  // keep the time-outs at one second
    c.arrange(*f.device);
    EXPECT_EQ(f.channel.QueryLink(), c.linked);
  }
}

TEST(HidCommandChannel, LightFrames) {
  std::vector<uint8_t> frame(378);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i);
  ManualClock clock{LocalTime{}, 1000};
  SetClock(&clock);
  {
    SimDeviceFixture f("T607");
    EXPECT_EQ(f.channel.WriteLightFrame(frame.data(), 378), 1);
    EXPECT_EQ(f.device->light_chunks(), 7u);
    auto got = f.device->light_frame();
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 378), frame);
    clock.Advance(7);
    // No echo check on frames: a stray reply is taken; the frame's own reply, left queued, is
    // not taken for the next command's.
    f.device->InjectFault(FaultKind::kWrongEcho, 1, 1);
    EXPECT_EQ(f.channel.WriteLightFrame(frame.data(), 56), 1);
    uint8_t config[40];
    EXPECT_EQ(f.channel.ReadConfigBlock(config), 1);
    EXPECT_EQ(config[5], 126);
    clock.Advance(7);
    f.device->InjectFault(FaultKind::kStatusFF, 2);
    EXPECT_EQ(f.channel.WriteLightFrame(frame.data(), 378), -102);
    f.ExpectAllRequestsValid();
  }
  {
    SimDeviceFixture f("receiver");  // slow link: frames never go out
    EXPECT_EQ(f.channel.WriteLightFrame(frame.data(), 378), 1);
    EXPECT_EQ(f.device->request_count(), 0u);
  }
  {
    // While a command waits for its reply, frame chunks are dropped, not queued behind it.
    SimDeviceFixture f("T607");
    f.device->InjectFault(FaultKind::kNoReply, 1);
    std::thread command([&] { EXPECT_EQ(f.channel.Begin(), 0); });
    while (f.device->request_count() == 0) std::this_thread::yield();
    TraceCapture trace;
    EXPECT_TRUE(f.channel.IsBusy());
    EXPECT_EQ(f.channel.WriteLightFrame(frame.data(), 378), 1);
    command.join();
    EXPECT_EQ(f.device->light_chunks(), 0u);
    EXPECT_EQ(f.device->request_count(), 1u);
    EXPECT_TRUE(trace.Contains("放弃灯光数据"));
  }
  SetClock(nullptr);
}

// What a device is sent of a stream of frames: a frame that did not change goes again only once
// a second (and at once after any other request, which may have changed what the device shows);
// a frame never starts before the previous one has gone out at one report per millisecond.
TEST(HidCommandChannel, UnchangedFramesWaitForTheKeepAliveAndNoFrameOutrunsTheWire) {
  ManualClock clock{LocalTime{}, 1000};
  SetClock(&clock);
  SimDeviceFixture f("T607");
  std::vector<uint8_t> red(378, 0x40), blue(378, 0x80);
  auto send = [&](const std::vector<uint8_t>& frame) {
    return f.channel.WriteLightFrame(frame.data(), static_cast<uint32_t>(frame.size()));
  };
  struct Step {
    const char* what;
    int advance_ms;
    const std::vector<uint8_t>* frame;
    bool command_before;
    int result;
    uint64_t chunks;  // on the wire in all, after the step
    int wire_busy_ms;
  };
  const Step steps[] = {
      {"first frame", 0, &red, false, 1, 7, 7},
      {"the same at once", 0, &red, false, 1, 7, 7},
      {"another one before the first went out", 6, &blue, false, 2, 7, 1},
      {"it, once the wire is free", 1, &blue, false, 1, 14, 7},
      {"the same within the second", 990, &blue, false, 1, 14, 0},
      {"the same a second later: the keep-alive", 10, &blue, false, 1, 21, 7},
      {"the same after another request", 7, &blue, true, 1, 28, 7},
      {"back to the first, when it is free", 7, &red, false, 1, 35, 7},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    clock.Advance(s.advance_ms);
    if (s.command_before) {
      uint8_t config[40];
      ASSERT_EQ(f.channel.ReadConfigBlock(config), 1);
    }
    EXPECT_EQ(send(*s.frame), s.result);
    EXPECT_EQ(f.device->light_chunks(), s.chunks);
    EXPECT_EQ(f.channel.FrameWireFreeInMs(), s.wire_busy_ms);
  }
  // A frame refused by the device is not taken for shown: the same one goes again.
  clock.Advance(7);
  f.device->InjectFault(FaultKind::kStatusFF, 1);
  std::vector<uint8_t> green(378, 0x20);
  EXPECT_EQ(send(green), -102);
  clock.Advance(7);
  EXPECT_EQ(send(green), 1);
  EXPECT_EQ(f.device->light_chunks(), 35u + 1 + 7);
  f.ExpectAllRequestsValid();
  SetClock(nullptr);
}

TEST(HidCommandChannel, AFailedOpenKeepsTheChannelAsItWas) {
  // Never opened: a failed open leaves it closed.
  hid::SimBus bus;
  HidCommandChannel fresh(&bus);
  EXPECT_FALSE(fresh.OpenPath("sim#nothing&col04#1"));
  EXPECT_FALSE(fresh.IsOpen());
  EXPECT_FALSE(fresh.access().IsOpen());

  // Open: a failed move to another path keeps the handle, the path and the open flag.
  test::SimDeviceFixture f("keyboard");
  uint8_t out[40] = {};
  EXPECT_FALSE(f.channel.OpenPath(f.command_path + "-gone"));
  EXPECT_TRUE(f.channel.IsOpen());
  EXPECT_EQ(f.channel.access().path(), f.command_path);
  EXPECT_EQ(f.channel.ReadConfigBlock(out), 1);

  // Closing while another thread waits for a reply ends the wait, and leaves the channel closed.
  f.device->InjectFault(sim::FaultKind::kNoReply, 1);
  std::thread waiter([&] { f.channel.ReadConfigBlock(out); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto start = std::chrono::steady_clock::now();
  f.channel.ClosePath();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
  waiter.join();
  EXPECT_FALSE(f.channel.IsOpen());
  EXPECT_FALSE(f.channel.access().IsOpen());
}

}  // namespace
}  // namespace kavulo

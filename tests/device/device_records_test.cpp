#include "device/device_records.h"

#include <gtest/gtest.h>

#include "device/mouse_records.h"

#include "platform/core/trace.h"
#include "tests/device/sim_fixture.h"

namespace kavulo {
namespace {

using sim::FaultKind;
using test::Cat;
using test::RecordsFixture;
using test::Repeat;
using test::SimDeviceFixture;

TEST(DeviceConfigBlock, DpiArithmetic) {
  DeviceConfigBlock block;
  block.SetDriverModeDpi();
  EXPECT_EQ(DpiForLevel(block, 0), 200);
  EXPECT_EQ(DpiForLevel(block, 20), 4200);
  struct Case {
    int typed, level;
  };
  for (auto c : {Case{5000, 20}, Case{650, 2}, Case{4200, 20}, Case{200, 0}, Case{100, 0}, Case{-5, 0}}) {
    int level = -7;
    ASSERT_TRUE(LevelForDpi(block, c.typed, &level)) << c.typed;
    EXPECT_EQ(level, c.level) << c.typed;
  }
  EXPECT_DOUBLE_EQ(PointerSpeedFactor(block, 20), 1.0);
  EXPECT_DOUBLE_EQ(PointerSpeedFactor(block, 21), 4400 / 4200.0);
  // A step of 0 has no level to give: the level stays as it was.
  DeviceConfigBlock flat;
  int level = 4;
  EXPECT_FALSE(LevelForDpi(flat, 800, &level));
  EXPECT_EQ(level, 4);
  // The named bytes, little-endian.
  block.bytes[12] = 0x34;
  block.bytes[13] = 0x12;
  block.bytes[14] = 0x02;
  block.bytes[15] = 0x01;
  EXPECT_EQ(block.highest_level(), 0x1234);
  EXPECT_EQ(block.dpi_base(), 0x0102);
}

TEST(ProfileBlocks, OffsetsAndHead) {
  EXPECT_EQ(ProfileBlockOffset(RecordKind::kPad, 3, true), 192u);
  EXPECT_EQ(ProfileBlockOffset(RecordKind::kKeyboard, 3, true), 75u);
  EXPECT_EQ(ProfileBlockOffset(RecordKind::kMouse, 3, true), 384u);
  EXPECT_EQ(ProfileBlockOffset(RecordKind::kMouse, 3, false), 0u);

  struct Case {
    uint8_t stored_brightness, stored_speed, brightness, speed_index;
  };
  for (auto c : {Case{0, 2, 0, 0}, Case{3, 0, 3, 2}, Case{1, 1, 1, 1}, Case{9, 7, 3, 0}, Case{255, 255, 3, 0}}) {
    uint8_t block[9] = {1, 4, c.stored_brightness, c.stored_speed, 1, 1, 10, 20, 30};
    ProfileBlockHead h = UnpackProfileHead(block);
    EXPECT_EQ(h.brightness, c.brightness);
    EXPECT_EQ(h.speed_index, c.speed_index);
  }
  ProfileBlockHead h;
  h.speed_index = 2;
  h.brightness = 2;
  uint8_t out[9];
  PackProfileHead(h, out);
  EXPECT_EQ(out[3], 0);
  h.speed_index = 0;
  PackProfileHead(h, out);
  EXPECT_EQ(out[3], 2);
}

TEST(DeviceNotifyUsage, DecodeTable) {
  struct Case {
    uint16_t usage;
    NotifyKind kind;
    uint8_t key;
    int action;
  };
  const Case cases[] = {
      {0x401, NotifyKind::kProfileChanged, 0, 0},  {0x403, NotifyKind::kIgnored, 0, 0},
      {0x404, NotifyKind::kSceneAdvice, 0, 0},     {0x408, NotifyKind::kCalibrationFailed, 0, 0},
      {0x409, NotifyKind::kCalibrationDone, 0, 0}, {0x500, NotifyKind::kKeyDown, 0, 1},
      {0x5FF, NotifyKind::kKeyDown, 255, 1},       {0x600, NotifyKind::kKeyUp, 0, 2},
      {0x6FF, NotifyKind::kKeyUp, 255, 2},         {0x700, NotifyKind::kIgnored, 0, 0},
      {0x4FF, NotifyKind::kIgnored, 0, 0},         {0x000, NotifyKind::kIgnored, 0, 0},
  };
  for (const auto& c : cases) {
    DeviceNotification n = DecodeNotifyUsage(c.usage);
    EXPECT_EQ(n.kind, c.kind) << std::hex << c.usage;
    EXPECT_EQ(n.key, c.key) << std::hex << c.usage;
    EXPECT_EQ(n.key_action(), c.action) << std::hex << c.usage;
  }
}

TEST(DeviceNotifyUsage, ReadFromTheNotificationCollection) {
  SimDeviceFixture f("T607");
  HidDeviceAccess listener(&f.bus);
  ASSERT_TRUE(listener.Open(f.notify_path, 1, 1, 1, 0));
  TraceCapture trace;
  f.device->ChangeProfile(2);
  f.device->PressKey(0x2A);
  f.device->ReleaseKey(0x2A);
  DeviceNotification n = ReadDeviceNotification(listener, 1000);
  EXPECT_EQ(n.kind, NotifyKind::kProfileChanged);
  EXPECT_TRUE(trace.HasLine("device: 接收到自动添加设备的同步信息要求"));
  n = ReadDeviceNotification(listener, 1000);
  EXPECT_EQ(n.kind, NotifyKind::kKeyDown);
  EXPECT_EQ(n.key, 0x2A);
  n = ReadDeviceNotification(listener, 1000);
  EXPECT_EQ(n.kind, NotifyKind::kKeyUp);
  EXPECT_EQ(ReadDeviceNotification(listener, 10).kind, NotifyKind::kNone);
  // Command replies on the same device never reach the listener.
  uint8_t config[40];
  EXPECT_EQ(f.channel.ReadConfigBlock(config), 1);
  EXPECT_EQ(ReadDeviceNotification(listener, 10).kind, NotifyKind::kNone);
}

TEST(DeviceTransactions, Keyboard) {
  RecordsFixture f("T607", RecordKind::kKeyboard, true);
  std::vector<uint8_t> keys, leds;
  // Attach: 126 positions, 378 key-table bytes in 7 chunks, 126 LED bytes in 3.
  ASSERT_EQ(f.io.ReadKeyboardTables(&keys, &leds), 1);
  EXPECT_EQ(f.Commands(), Cat({{1, 3}, Repeat(7, 7), Repeat(27, 3), {2}}));
  EXPECT_EQ(keys, f.device->key_memory(0, 378));
  auto light_map = f.device->light_map();
  light_map.resize(126);
  EXPECT_EQ(leds, light_map);
  EXPECT_EQ(f.io.config_block().key_position_count(), 126);

  // Active profile 3: its number, then its block at 75.
  uint8_t block3[25] = {9, 4, 2, 0, 1, 0, 10, 20, 30};
  f.device->set_memory(75, block3);
  f.device->set_memory(0, std::vector<uint8_t>{3});
  std::vector<uint8_t> block;
  uint8_t p = 0;
  ASSERT_EQ(f.io.ReadActiveProfile(&block, &p), 1);
  EXPECT_EQ(p, 3);
  EXPECT_EQ(block[0], 3);
  EXPECT_EQ(block[6], 10);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{5, 5}));
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0], (RecordsFixture::Message{WM_DEVICE_PROFILE_READ, 3, 0}));

  // Write profile 1: Prepare, Begin, the block at 25, End; speed index 2 stored as 0.
  std::vector<uint8_t> write(25, 0);
  ProfileBlockHead head;
  head.profile = 1;
  head.light_mode = 5;
  head.speed_index = 2;
  PackProfileHead(head, write.data());
  ASSERT_EQ(f.io.WriteProfileBlock(1, write), 1);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{28, 1, 6, 2}));
  EXPECT_EQ(f.device->memory(25, 4), (std::vector<uint8_t>{1, 5, 0, 0}));
  EXPECT_FALSE(f.device->in_transaction());
  // What was written reads back as the same settings.
  f.device->set_memory(0, std::vector<uint8_t>{1});
  ASSERT_EQ(f.io.ReadActiveProfile(&block, &p), 1);
  EXPECT_EQ(UnpackProfileHead(block.data()).speed_index, 2);
  EXPECT_EQ(UnpackProfileHead(block.data()).light_mode, 5);
  f.Commands();
  f.messages.clear();

  // Key table of profile 2 at 1024: Prepare, fresh config block, Begin, 7 chunks, End.
  std::vector<uint8_t> table(378, 0x11);
  ASSERT_EQ(f.io.WriteKeyTable(2, table, 512), 1);
  EXPECT_EQ(f.Commands(), Cat({{28, 3, 1}, Repeat(9, 7), {2}}));
  EXPECT_EQ(f.device->key_memory(1024, 378), table);
  // Shorter than the table the fresh block asks for: refused before Begin.
  EXPECT_EQ(f.io.WriteKeyTable(2, std::vector<uint8_t>(100), 512), -201);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{28, 3}));

  // Macros: 16 units of 128 bytes fit 2048 bytes.
  std::vector<uint8_t> image(100, 0x66);
  EXPECT_EQ(f.io.UploadMacroImage(image), 0);
  EXPECT_EQ(f.Commands(), Cat({{28, 3, 1}, Repeat(21, 2), {2}}));
  EXPECT_EQ(f.device->macro_image(), image);
  EXPECT_EQ(f.io.UploadMacroImage(std::vector<uint8_t>(2048 + 9)), 3);  // 9 bytes over: (9 / 4) + 1
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{28, 3}));
  EXPECT_EQ(f.io.CheckMacrosFit(2048), 0);
  EXPECT_EQ(f.io.CheckMacrosFit(2049), 1);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{28, 3, 28, 3}));

  // Power: a cabled device reads 0 in byte 3 whatever it sent.
  f.device->set_power_status({55, 1, 7, 1, 9, 2});
  PowerStatus power;
  f.messages.clear();
  ASSERT_EQ(f.io.RefreshPowerStatus(&power), 1);
  EXPECT_EQ(f.Commands(), std::vector<uint8_t>{26});
  EXPECT_EQ(power.bytes, (std::array<uint8_t, 6>{55, 1, 7, 0, 9, 2}));
  EXPECT_EQ(f.messages, (std::vector<RecordsFixture::Message>{{WM_DEVICE_POWER_READ, 9, 0}}));
  f.device->InjectFault(FaultKind::kStatusFF, 1);
  EXPECT_EQ(f.io.RefreshPowerStatus(&power), -102);
  EXPECT_EQ(f.messages.size(), 1u);
  f.ExpectAllRequestsValid();
}

TEST(DeviceTransactions, KeyboardWithTooManyPositionsReadsNoMaps) {
  RecordsFixture f("keyboard", RecordKind::kKeyboard, false);
  auto config = f.device->config_block();
  config[5] = 171;  // 513 bytes: more than a transfer holds
  f.device->set_config_block(config);
  std::vector<uint8_t> keys{1, 2}, leds{3};
  EXPECT_EQ(f.io.ReadKeyboardTables(&keys, &leds), -201);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{1, 3, 2}));  // the transaction is still closed
  EXPECT_EQ(keys, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(leds, std::vector<uint8_t>{3});
  EXPECT_FALSE(f.device->in_transaction());
  // Without on-board profiles the block is at 0 and the profile is 0.
  std::vector<uint8_t> block;
  uint8_t p = 9;
  ASSERT_EQ(f.io.ReadActiveProfile(&block, &p), 1);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(f.device->requests()[0].offset(), 0);
  EXPECT_EQ(f.device->requests()[0].length(), 25);
}

TEST(DeviceTransactions, WiredMouse) {
  RecordsFixture f("mouse", RecordKind::kMouse, true);
  std::vector<uint8_t> keys;
  ASSERT_EQ(f.io.ReadMouseTables(&keys, false), 1);
  EXPECT_EQ(f.Commands(), Cat({{1, 3}, Repeat(7, 2), {2}}));  // 20 positions: 60 bytes
  EXPECT_EQ(keys.size(), 60u);

  // A failed config read ends the attach read there, without End (the mouse's rule).
  f.device->InjectFault(FaultKind::kStatusFE, 2);
  EXPECT_EQ(f.io.ReadMouseTables(&keys, false), -103);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{1, 3}));

  // Driver mode reads nothing and takes the fixed DPI range.
  EXPECT_EQ(f.io.ReadMouseTables(&keys, true), 1);
  EXPECT_TRUE(f.Commands().empty());
  EXPECT_EQ(DpiForLevel(f.io.config_block(), 20), 4200);

  // Profile 3 of a mouse lies at 384.
  std::vector<uint8_t> block(74, 0);
  ASSERT_EQ(f.io.WriteProfileBlock(3, block), 1);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{1, 6, 6, 2}));
  f.device->set_memory(0, std::vector<uint8_t>{3});
  uint8_t p = 0;
  ASSERT_EQ(f.io.ReadActiveProfile(&block, &p), 1);
  auto req = f.device->requests();
  ASSERT_EQ(req.size(), 3u);
  EXPECT_EQ(req[1].offset(), 384);
  EXPECT_EQ(f.messages.back(), (RecordsFixture::Message{WM_DEVICE_PROFILE_READ, 3, 1}));
}

TEST(DeviceTransactions, ReceiverAsksForTheLinkBeforeEachStep) {
  RecordsFixture f("receiver", RecordKind::kMouse, true);
  ASSERT_TRUE(f.channel.IsSlowLink());
  std::vector<uint8_t> keys;
  ASSERT_EQ(f.io.ReadMouseTables(&keys, false), 1);
  EXPECT_EQ(f.Commands(), Cat({{0xAA, 1}, Repeat(3, 2), Repeat(7, 3), {2}}));  // 24-byte chunks

  std::vector<uint8_t> block(74, 0);
  ASSERT_EQ(f.io.WriteProfileBlock(2, block), 1);
  EXPECT_EQ(f.Commands(), Cat({{0xAA, 1, 0xAA}, Repeat(6, 4), {0xAA, 2}}));
  EXPECT_EQ(f.device->requests().empty(), true);

  std::vector<uint8_t> table(60, 0x22);
  ASSERT_EQ(f.io.WriteKeyTable(1, table, 128), 1);
  EXPECT_EQ(f.Commands(), Cat({{0xAA}, Repeat(3, 2), {0xAA, 1, 0xAA}, Repeat(9, 3), {0xAA, 2}}));
  EXPECT_EQ(f.device->key_memory(128, 60), table);

  std::vector<uint8_t> image(30, 1);
  ASSERT_EQ(f.io.UploadMacroImage(image), 0);
  EXPECT_EQ(f.Commands(), Cat({{0xAA}, Repeat(3, 2), {0xAA, 1, 0xAA}, Repeat(21, 2), {0xAA, 2}}));

  // Power behind the receiver: byte 3 reads 1 even when the device sent 0.
  PowerStatus power;
  ASSERT_EQ(f.io.RefreshPowerStatus(&power), 1);
  EXPECT_EQ(power.wireless(), 1);
  f.Commands();

  // The link goes away after Begin: the write stops there, without End.
  f.device->InjectFault(FaultKind::kStatusFF, 3);
  EXPECT_EQ(f.io.WriteProfileBlock(2, block), 0);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{0xAA, 1, 0xAA}));
  // No mouse linked at all: nothing but the question.
  f.device->set_linked(false);
  EXPECT_EQ(f.io.ReadMouseTables(&keys, false), 0);
  EXPECT_EQ(f.io.UploadMacroImage(image), -1) << "an image that was not sent is no success";
  uint8_t p = 0;
  f.messages.clear();
  EXPECT_EQ(f.io.ReadActiveProfile(&block, &p), 0);
  EXPECT_TRUE(f.messages.empty());
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{0xAA, 0xAA, 0xAA}));
  f.ExpectAllRequestsValid();
}

TEST(DeviceTransactions, Pad) {
  RecordsFixture f("pad", RecordKind::kPad, true);
  ASSERT_EQ(f.io.ReadPadTables(), 1);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{1, 3, 2}));
  std::vector<uint8_t> block(21, 0);
  block[1] = 3;
  ASSERT_EQ(f.io.WriteProfileBlock(3, block), 1);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{1, 6, 2}));
  EXPECT_EQ(f.device->memory(192, 2), (std::vector<uint8_t>{0, 3}));
  f.device->set_memory(0, std::vector<uint8_t>{3});
  uint8_t p = 0;
  ASSERT_EQ(f.io.ReadActiveProfile(&block, &p), 1);
  EXPECT_EQ(p, 3);
  EXPECT_EQ(block[1], 3);
  EXPECT_EQ(f.messages.back(), (RecordsFixture::Message{WM_DEVICE_PROFILE_READ, 3, 1}));
}

TEST(DeviceTransactions, ClosedChannelAndFailedReads) {
  RecordsFixture f("T607", RecordKind::kKeyboard, true);
  f.device->set_memory(0, std::vector<uint8_t>{4});
  std::vector<uint8_t> block;
  uint8_t p = 0;
  ASSERT_EQ(f.io.ReadActiveProfile(&block, &p), 1);
  EXPECT_EQ(p, 4);
  f.Commands();

  // A failed read reports nothing and keeps the number.
  f.messages.clear();
  f.device->InjectFault(FaultKind::kStatusFE, 2);
  EXPECT_EQ(f.io.ReadActiveProfile(&block, &p), -103);
  EXPECT_TRUE(f.messages.empty());
  EXPECT_EQ(f.io.last_profile(), 4);
  f.Commands();

  // Closed: nothing sent; the profile read still reports a zero block with the last number.
  f.channel.ClosePath();
  std::vector<uint8_t> keys, leds;
  PowerStatus power;
  EXPECT_EQ(f.io.ReadKeyboardTables(&keys, &leds), 0);
  EXPECT_EQ(f.io.WriteProfileBlock(1, std::vector<uint8_t>(25)), 0);
  EXPECT_EQ(f.io.RefreshPowerStatus(&power), 0);
  ASSERT_EQ(f.io.ReadActiveProfile(&block, &p), 1);
  EXPECT_EQ(p, 4);
  EXPECT_EQ(block, Cat({{4}, std::vector<uint8_t>(24, 0)}));
  EXPECT_EQ(f.messages, (std::vector<RecordsFixture::Message>{{WM_DEVICE_PROFILE_READ, 4, 0}}));
  f.io.SendReady(7);
  EXPECT_EQ(f.messages.back(), (RecordsFixture::Message{WM_DEVICE_READY, 7, 0}));
  EXPECT_EQ(f.device->request_count(), 0u);
}

// A key-table write takes its length from the block it reads just before, whatever an earlier
// attach read left behind.
TEST(DeviceTransactions, KeyTableLengthComesFromTheFreshBlock) {
  {
    // The mouse was not linked at attach: the size was never read.
    RecordsFixture f("receiver", RecordKind::kMouse, true);
    f.device->set_linked(false);
    std::vector<uint8_t> keys;
    EXPECT_EQ(f.io.ReadMouseTables(&keys, false), 0);
    f.device->set_linked(true);
    const std::vector<uint8_t> others(384, 0x5A);
    f.device->set_key_memory(256, others);
    f.Commands();
    std::vector<uint8_t> table(512, 0x22);
    ASSERT_EQ(f.io.WriteKeyTable(1, table, 128), 1);
    EXPECT_EQ(f.device->key_memory(128, 60), std::vector<uint8_t>(60, 0x22));
    EXPECT_EQ(f.device->key_memory(256, 384), others);  // profiles 2..4 untouched
    EXPECT_EQ(f.Commands(), Cat({{0xAA}, Repeat(3, 2), {0xAA, 1, 0xAA}, Repeat(9, 3), {0xAA, 2}}));
  }
  {
    // The keyboard's attach read of the block failed: no zero size is kept.
    RecordsFixture f("T607", RecordKind::kKeyboard, true);
    f.device->InjectFault(FaultKind::kStatusFE, 2);
    std::vector<uint8_t> keys{7}, leds{8};
    EXPECT_EQ(f.io.ReadKeyboardTables(&keys, &leds), -103);
    EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{1, 3, 2}));
    EXPECT_EQ(keys, std::vector<uint8_t>{7});
    std::vector<uint8_t> table(378, 0x33);
    ASSERT_EQ(f.io.WriteKeyTable(2, table, 512), 1);
    EXPECT_EQ(f.Commands(), Cat({{28, 3, 1}, Repeat(9, 7), {2}}));
    EXPECT_EQ(f.device->key_memory(1024, 378), table);
    // When the fresh read fails, the write fails and sends nothing.
    const auto before = f.device->key_memory(1536, 378);
    f.device->InjectFault(FaultKind::kStatusFE, 2);
    EXPECT_EQ(f.io.WriteKeyTable(3, std::vector<uint8_t>(378, 0x44), 512), -103);
    EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{28, 3}));
    EXPECT_EQ(f.device->key_memory(1536, 378), before);
  }
}

TEST(DeviceTransactions, ProfileNumberBeyondNineIsRefused) {
  RecordsFixture f("mouse", RecordKind::kMouse, true);
  f.device->set_memory(0, std::vector<uint8_t>{2});
  std::vector<uint8_t> block;
  uint8_t p = 0;
  ASSERT_EQ(f.io.ReadActiveProfile(&block, &p), 1);
  f.Commands();
  f.messages.clear();
  for (uint8_t bad : {10, 200, 255}) {
    TraceCapture trace;
    f.device->set_memory(0, std::vector<uint8_t>{bad});
    p = 0;
    EXPECT_EQ(f.io.ReadActiveProfile(&block, &p), -201);
    EXPECT_EQ(f.Commands(), std::vector<uint8_t>{5}) << int(bad);  // only the number was read
    EXPECT_EQ(f.io.last_profile(), 2);
    EXPECT_EQ(p, 0);
    EXPECT_TRUE(f.messages.empty());
    EXPECT_TRUE(trace.Contains("beyond the last one"));
  }
}

// The main window's images keep the speed as an index; what reaches the device is its own form,
// at the slot's place, and nothing beyond the bytes a settings write owns.
TEST(SettingsImages, MouseSettingsGoToTheirSlotInTheDevicesForm) {
  SimDeviceFixture f("mouse");
  f.device->set_memory(2 * 128, std::vector<uint8_t>(74, 0xEE));
  MouseSettingsImage image;
  for (size_t i = 0; i < image.bytes.size(); ++i) image.bytes[i] = static_cast<uint8_t>(i);
  image.bytes[MouseProfileBlock::kSpeedByte] = 0;
  image.SetPollingRate(3);
  image.SetStageActive(4, true);
  image.SetStageDpi(4, 0x1234);
  const auto before = image.bytes;
  image.SetStageActive(5, true);  // no sixth stage: nothing changes
  image.SetStageDpi(-1, 800);
  EXPECT_EQ(image.bytes, before);
  EXPECT_EQ(image.stage(4).DpiX(), 0x1234);
  EXPECT_EQ(image.stage(4).active, 1);

  ASSERT_EQ(WriteMouseSettings(f.channel, 2, image), kDeviceOk);
  std::vector<uint8_t> expected(before.begin(), before.begin() + 69);
  expected[3] = 2;
  EXPECT_EQ(f.device->memory(2 * 128, 69), expected);
  EXPECT_EQ(expected[11], 3);
  EXPECT_EQ(expected[14 + 4 * 9], 1);
  EXPECT_EQ(expected[14 + 4 * 9 + 2] | expected[14 + 4 * 9 + 3] << 8, 0x1234);
  EXPECT_EQ(f.device->memory(2 * 128 + 69, 5), std::vector<uint8_t>(5, 0xEE));

  // Read back: the number given, no read mark, the speed an index again; every speed byte
  // survives the turn both ways.
  MouseProfileBlock read;
  read.bytes = image.ToDevice().bytes;
  read.bytes[MouseProfileBlock::kReadMarkByte] = 0x5A;
  const MouseSettingsImage back = MouseSettingsImage::FromDevice(read, 7);
  EXPECT_EQ(back.head().profile, 7);
  EXPECT_EQ(back.bytes[MouseProfileBlock::kReadMarkByte], 0);
  EXPECT_EQ(back.head().speed_index, 0);
  for (int speed = 0; speed < 256; ++speed) {
    image.bytes[MouseProfileBlock::kSpeedByte] = static_cast<uint8_t>(speed);
    EXPECT_EQ(MouseSettingsImage::FromDevice(image.ToDevice(), 0).bytes[MouseProfileBlock::kSpeedByte], speed);
  }
}

TEST(SettingsImages, CalibrationResultLiesInItsSlot) {
  SimDeviceFixture f("mouse");
  ASSERT_EQ(WriteMouseCalibration(f.channel, 3, {0x34, 0x56}), kDeviceOk);
  EXPECT_EQ(f.device->memory(3 * 128 + 66, 2), (std::vector<uint8_t>{0x34, 0x56}));
  std::array<uint8_t, 2> result{9, 9};
  ASSERT_EQ(ReadMouseCalibration(f.channel, 3, &result), kDeviceOk);
  EXPECT_EQ(result, (std::array<uint8_t, 2>{0x34, 0x56}));
  // A read that fails gives nothing of what was there.
  f.channel.ClosePath();
  EXPECT_NE(ReadMouseCalibration(f.channel, 3, &result), kDeviceOk);
  EXPECT_EQ(result, (std::array<uint8_t, 2>{0, 0}));
}

TEST(SettingsImages, KeyboardSettingsGoToTheirSlotInTheDevicesForm) {
  SimDeviceFixture f("keyboard");
  KeyboardSettingsImage image;
  image.bytes[KeyboardProfileBlock::kSpeedByte] = 1;
  image.SetWFlag(1);
  image.SetKey6Flag(2);
  image.SetWinLock(3);
  image.SetPollingRate(4);
  image.SetRepeatRate(5);
  image.SetRepeatDelay(6);
  ASSERT_EQ(WriteKeyboardSettings(f.channel, 4, image), kDeviceOk);
  std::vector<uint8_t> expected(25, 0);
  expected[3] = 1;
  for (uint8_t v = 1; v <= 6; ++v) expected[18 + v] = v;
  EXPECT_EQ(f.device->memory(4 * 25, 25), expected);
  image.bytes[KeyboardProfileBlock::kSpeedByte] = 0;
  ASSERT_EQ(WriteKeyboardSettings(f.channel, 4, image), kDeviceOk);
  EXPECT_EQ(f.device->memory(4 * 25 + 3, 1), std::vector<uint8_t>{2});
}

}  // namespace
}  // namespace kavulo

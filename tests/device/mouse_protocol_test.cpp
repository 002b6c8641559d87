// A mouse's records and transactions on the emulated mice, wired and behind the receiver.
#include "device/mouse_protocol.h"

#include <gtest/gtest.h>

#include <cstring>

#include "device/usb_ids.h"
#include "tests/device/sim_fixture.h"

namespace kavulo {
namespace {

using sim::FaultKind;
using test::Cat;
using test::RecordsFixture;
using test::Repeat;

DpiStageRecord Stage(uint8_t active, uint8_t xy, uint16_t dpi, uint8_t r, uint8_t g, uint8_t b) {
  DpiStageRecord s;
  s.active = active;
  s.xy = xy;
  s.SetDpiX(dpi);
  s.SetDpiY(dpi);
  s.red = r;
  s.green = g;
  s.blue = b;
  return s;
}

KeyListRecord Assign(uint8_t type, uint8_t b1, uint8_t b2) {
  KeyListRecord r;
  r.assignment[0] = type;
  r.assignment[1] = b1;
  r.assignment[2] = b2;
  return r;
}

TEST(MouseProfileBlock, WrittenBytes) {
  MouseProfileBlock::Inputs in;
  in.active_slot = 2;
  in.light = {4, 3, 0, 1, 1, 10, 20, 30};
  in.stages = {Stage(1, 0, 800, 255, 0, 0), Stage(1, 1, 1600, 0, 255, 0), Stage(0, 2, 3200, 0, 0, 255)};
  in.active_stage = 1;
  in.system = {500, 10, 1, 0, 3, 2};
  in.game_mode_count = 4;
  in.screen_width = 1920;
  in.screen_height = 1080;
  in.correct_sets = {{7, 8, 0, "a"}, {5, 6, 1, "b"}, {3, 4, 1, "c"}};
  in.indicator_colour = 0xFF112233;
  const auto b = MouseProfileBlock::Build(in).bytes;
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 14),
            (std::vector<uint8_t>{2, 4, 3, 2, 1, 1, 10, 20, 30, 0, 0, 2, 1, 0}));  // speed 0 stored as 2
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 14, b.begin() + 23),
            (std::vector<uint8_t>{1, 0, 0x20, 0x03, 0x20, 0x03, 255, 0, 0}));
  EXPECT_EQ(b[32], 0);  // third stage disabled
  EXPECT_EQ(b[34], 0x80);
  // Three stages leave bytes 41..58 zero.
  EXPECT_TRUE(std::all_of(b.begin() + 41, b.begin() + 59, [](uint8_t v) { return v == 0; }));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 59, b.begin() + 66),
            (std::vector<uint8_t>{4, 0x80, 0x07, 0x38, 0x04, 6, 5}));  // the first selected set
  EXPECT_TRUE(std::all_of(b.begin() + 66, b.begin() + 71, [](uint8_t v) { return v == 0; }));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 71, b.end()), (std::vector<uint8_t>{0x11, 0x22, 0x33}));

  // A custom animation is written as mode 0; no selected calibration set leaves 64 and 65 zero;
  // only five stages fit.
  in.light.mode = 9;
  in.correct_sets = {{7, 8, 0, "a"}};
  in.stages.assign(7, Stage(1, 0, 100, 1, 2, 3));
  const auto c = MouseProfileBlock::Build(in).bytes;
  EXPECT_EQ(c[1], 0);
  EXPECT_EQ(c[64], 0);
  EXPECT_EQ(c[65], 0);
  EXPECT_EQ(c[14 + 9 * 4], 1);
  EXPECT_EQ(c[59], 4) << "stage 6 must not spill into the game-mode count";
}

TEST(MouseProfileBlock, ReadBackMirror) {
  struct Case {
    uint8_t mode, shown;
  } cases[] = {{6, 2}, {7, 1}, {0, 0}, {3, 3}, {8, 8}, {12, 12}};
  for (const auto& c : cases) {
    MouseProfileBlock block;
    block.bytes = {1, c.mode, 2, 0, 1, 1, 9, 8, 7};
    const MouseLightMirror m = block.Mirror();
    EXPECT_EQ(m.mode(), c.shown) << int(c.mode);
    EXPECT_EQ(m.speed(), 2) << "byte 3 = 0 is speed index 2";
    EXPECT_EQ(m.ToLight({}), (LightSettings{c.shown, 2, 2, 1, 1, 9, 8, 7}));
  }
  const MouseSystemSettings s{500, 10, 1, 0, 3, 2};
  EXPECT_EQ(s.ToWords(), (std::array<uint32_t, 3>{500 | 10 << 16, 1, 3 | 2 << 16}));
  EXPECT_EQ(MouseSystemSettings::FromWords(s.ToWords()), s);
}

TEST(MouseKeyTable, ButtonPositionsAndTheWrittenTable) {
  std::vector<uint8_t> map(60, 0);
  auto put = [&](int position, int button) {
    std::copy_n(MouseButtonDefaults[button].begin(), 3, map.begin() + 3 * position);
  };
  put(0, 1);   // right
  put(1, 0);   // left
  put(2, 12);  // consumer key
  put(3, 13);  // sensor key 1
  put(4, 3);   // forward
  put(5, 3);   // forward again: the first position counts
  const auto positions = BuildButtonLedMap(map, 20);
  EXPECT_EQ(positions[0], 1);
  EXPECT_EQ(positions[1], 0);
  EXPECT_EQ(positions[3], 4);
  EXPECT_EQ(positions[12], 2);
  EXPECT_EQ(positions[2], kNoButtonPosition);
  // A count below a button's position does not see it.
  EXPECT_EQ(BuildButtonLedMap(map, 4)[3], kNoButtonPosition);

  std::vector<KeyListRecord> list(20, Assign(0x20, 0, 4));
  const auto table = BuildMouseKeyTable(map, 20, positions, list);
  ASSERT_EQ(table.size(), 60u);
  EXPECT_EQ(std::vector<uint8_t>(table.begin(), table.begin() + 6), (std::vector<uint8_t>{0x20, 0, 4, 0x20, 0, 4}));
  // Logical buttons 12..15 never change the key map.
  EXPECT_EQ(std::vector<uint8_t>(table.begin() + 6, table.begin() + 12),
            (std::vector<uint8_t>{0x30, 35, 2, 0xD0, 1, 0}));
  // A short list skips the buttons it lacks.
  const auto short_table = BuildMouseKeyTable(map, 20, positions, std::span(list).first(1));
  EXPECT_EQ(short_table[0], 0x10);
  EXPECT_EQ(short_table[3], 0x20);

  EXPECT_EQ(MouseKeyTablePlace(true, kProductIdV21QN, 2).stride, 512u);
  EXPECT_EQ(MouseKeyTablePlace(true, kProductIdV22QN, 2).stride, 128u);
  EXPECT_EQ(MouseKeyTablePlace(true, 0, 2).stride, 128u);
  EXPECT_EQ(MouseKeyTablePlace(false, 0, 2).profile_index, 0u);
}

TEST(MouseSensorTables, ColoursAndPaths) {
  EXPECT_EQ(SensorStageColourIndex(255, 128, 128), 12);
  EXPECT_EQ(SensorStageColourIndex(255, 0, 0), 0);
  EXPECT_EQ(SensorStageColourIndex(10, 20, 30), -1);
  const int paths[20] = {0, 0, 0, 0, 0, -1, -1, -1, -1, -1, 1, 1, 2, 3, 3, 3, 2, 2, 2, 2};
  for (int k = 0; k < 20; ++k) EXPECT_EQ(EditedKeyPathOf(k), paths[k]) << k;
  EXPECT_EQ(EditedKeyPathOf(25), 3);
  EXPECT_EQ(FindSensorKeyModel(kProductIdV22QN), nullptr);
  ASSERT_NE(FindSensorKeyModel(kProductIdV23QN), nullptr);
  EXPECT_STREQ(FindSensorKeyModel(kProductIdV23QN)->list_name, "KeyValueList1");
}

// A mouse's protocol over its own records on one emulated device.
struct MouseFixture : RecordsFixture {
  MouseFixture(const std::string& model, bool onboard)
      : RecordsFixture(model, RecordKind::kMouse, onboard), mouse(channel, io) {}
  // Puts the factory codes of buttons 0..4 at positions 4..0 of every profile's table.
  void PlaceButtons() {
    std::vector<uint8_t> table(60, 0x77);
    for (int b = 0; b < 5; ++b) std::copy_n(MouseButtonDefaults[b].begin(), 3, table.begin() + 3 * (4 - b));
    for (size_t at = 0; at < 4096; at += 128) device->set_key_memory(at, table);
  }
  MouseProtocol mouse;
};

TEST(MouseTransactions, WiredReadsAndWrites) {
  MouseFixture f("V21QN", true);
  f.PlaceButtons();
  ASSERT_EQ(f.mouse.ReadDeviceTables(false), 1);
  EXPECT_EQ(f.Commands(), Cat({{1, 3}, Repeat(7, 2), {2}}));
  EXPECT_EQ(f.mouse.button_positions()[0], 4);
  EXPECT_EQ(f.mouse.button_positions()[4], 0);

  MouseProfileBlock written;
  written.bytes.fill(0x5A);
  written.bytes[1] = 6;
  written.bytes[3] = 0;
  f.device->set_memory(0, std::vector<uint8_t>{2});
  f.device->set_memory(256, written.bytes);
  uint8_t p = 9;
  ASSERT_EQ(f.mouse.ReadProfileBlock(&p), 1);
  EXPECT_EQ(p, 2);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{5, 5, 5}));  // the number, then 74 bytes in two chunks
  EXPECT_EQ(f.mouse.profile_block().bytes[0], 2);
  EXPECT_EQ(f.mouse.profile_block().bytes[9], 0);
  EXPECT_EQ(f.mouse.profile_block().active_stage(), 0x5A);
  EXPECT_EQ(f.mouse.mirror().mode(), 2);
  EXPECT_EQ(f.mouse.mirror().speed(), 2);
  EXPECT_TRUE(f.messages.empty()) << "the device object reports the read";

  MouseProfileBlock block;
  block.bytes[5] = 1;
  ASSERT_EQ(f.mouse.WriteProfileBlock(3, block), 1);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{1, 6, 6, 2}));
  EXPECT_EQ(f.device->memory(384, 74), std::vector<uint8_t>(block.bytes.begin(), block.bytes.end()));

  // Profile 2's key table at 2 × 512; the model's own key map is not changed by the write.
  std::vector<KeyListRecord> list(20, Assign(0x70, 3, 0));
  list[13] = Assign(0x20, 0, 5);
  const auto before = f.device->key_memory(0, 4096);
  ASSERT_EQ(f.mouse.WriteKeyAssignments(2, kProductIdV21QN, list), 1);
  EXPECT_EQ(f.Commands(), Cat({{3, 1}, Repeat(9, 2), {2}}));
  auto after = f.device->key_memory(0, 4096);
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 1024, after.begin() + 1024 + 15),
            Cat({Repeat(0, 0), {0x70, 3, 0, 0x70, 3, 0, 0x70, 3, 0, 0x70, 3, 0, 0x70, 3, 0}}));
  std::copy_n(before.begin() + 1024, 15, after.begin() + 1024);
  EXPECT_EQ(after, before) << "only the five buttons of profile 2 change";
  EXPECT_EQ(f.mouse.key_map()[0], 0x10);
  f.ExpectAllRequestsValid();
}

// Writes: done (1) once the mouse took the data, whatever End answers; a refused chunk reaches
// the caller with the device's reason.
TEST(MouseTransactions, WriteResultsSayWhetherTheMouseTookTheData) {
  struct Case {
    const char* what;
    bool key_table;
    FaultKind fault;
    int nth;
    int result;
  } cases[] = {
      {"profile block, End refused", false, FaultKind::kStatusFF, 4, 1},
      {"profile block, chunk refused", false, FaultKind::kStatusFF, 2, -102},
      {"key table, End refused", true, FaultKind::kStatusFE, 5, 1},
      {"key table, chunk refused", true, FaultKind::kStatusFE, 3, -103},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MouseFixture f("V21QN", true);
    f.PlaceButtons();
    ASSERT_EQ(f.mouse.ReadDeviceTables(false), 1);
    f.Commands();
    f.device->InjectFault(c.fault, c.nth);
    MouseProfileBlock block;
    block.bytes[5] = 1;
    const int r = c.key_table ? f.mouse.WriteKeyAssignments(2, kProductIdV21QN, std::vector<KeyListRecord>(20))
                              : f.mouse.WriteProfileBlock(3, block);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(f.Commands().back(), 2) << "the transaction is closed";
  }
}

// A step of the table read that fails ends it there: no End follows on the wire.
TEST(MouseTransactions, AFailedTableReadSendsNoEnd) {
  for (int nth : {2, 3}) {  // the configuration block, then the key map
    SCOPED_TRACE(nth);
    MouseFixture f("V21QN", true);
    f.PlaceButtons();
    f.device->InjectFault(FaultKind::kStatusFF, nth);
    EXPECT_EQ(f.mouse.ReadDeviceTables(false), -102);
    EXPECT_FALSE(f.mouse.tables_read());
    const std::vector<uint8_t> sent = f.Commands();
    EXPECT_EQ(sent.size(), static_cast<size_t>(nth));
    EXPECT_NE(sent.back(), 2);
  }
}

TEST(MouseTransactions, ClosedChannel) {
  MouseFixture f("mouse", true);
  f.channel.ClosePath();
  EXPECT_EQ(f.mouse.ReadDeviceTables(false), 0);
  EXPECT_EQ(f.mouse.WriteKeyAssignments(0, 0, {}), 0);
  EXPECT_EQ(f.mouse.WriteProfileBlock(0, {}), 0) << "a write that sent nothing is no success";
  uint8_t p = 7;
  ASSERT_EQ(f.mouse.ReadProfileBlock(&p), 1);  // a zero block with the remembered number
  EXPECT_EQ(p, 0);
  EXPECT_TRUE(f.Commands().empty());
}

TEST(MouseTransactions, ReceiverGuardsEveryStepWithTheLink) {
  MouseFixture f("receiver", true);
  f.PlaceButtons();
  ASSERT_EQ(f.mouse.ReadDeviceTables(false), 1);
  EXPECT_EQ(f.Commands(), Cat({{0xAA, 1}, Repeat(3, 2), Repeat(7, 3), {2}}));
  std::vector<KeyListRecord> list(5, Assign(0x10, 1, 0));
  ASSERT_EQ(f.mouse.WriteKeyAssignments(1, 0, list), 1);
  EXPECT_EQ(f.Commands(), Cat({{0xAA}, Repeat(3, 2), {0xAA, 1, 0xAA}, Repeat(9, 3), {0xAA, 2}}));

  // The link goes after Begin: no End, result 0.
  f.device->InjectFault(FaultKind::kStatusFF, 6);
  EXPECT_EQ(f.mouse.WriteKeyAssignments(1, 0, list), 0);
  EXPECT_EQ(f.Commands(), Cat({{0xAA}, Repeat(3, 2), {0xAA, 1, 0xAA}}));
  f.device->set_linked(false);
  uint8_t p = 0;
  f.messages.clear();
  EXPECT_EQ(f.mouse.ReadProfileBlock(&p), 0);
  EXPECT_EQ(f.mouse.WriteProfileBlock(1, {}), 0);
  EXPECT_TRUE(f.messages.empty());
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{0xAA, 0xAA}));
}

TEST(MouseTransactions, ReceiverWriteAfterAFailedAttachKeepsTheOtherProfiles) {
  MouseFixture f("receiver", true);
  f.PlaceButtons();
  // The attach read fails at the configuration block: no key map, no transfer size.
  f.device->InjectFault(FaultKind::kStatusFF, 3);
  EXPECT_NE(f.mouse.ReadDeviceTables(false), 1);
  EXPECT_FALSE(f.mouse.tables_read());
  f.Commands();
  const auto before = f.device->key_memory(0, 4096);

  std::vector<KeyListRecord> list(5, Assign(0x10, 2, 0));
  ASSERT_EQ(f.mouse.WriteKeyAssignments(1, 0, list), 1);
  // The tables are read first, then profile 1's 60 bytes at 128 are written, nothing more.
  EXPECT_EQ(
      f.Commands(),
      Cat({{0xAA, 1}, Repeat(3, 2), Repeat(7, 3), {2, 0xAA}, Repeat(3, 2), {0xAA, 1, 0xAA}, Repeat(9, 3), {0xAA, 2}}));
  auto after = f.device->key_memory(0, 4096);
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 128, after.begin() + 143),
            Cat({{0x10, 2, 0, 0x10, 2, 0, 0x10, 2, 0, 0x10, 2, 0, 0x10, 2, 0}}));
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 143, after.begin() + 188), std::vector<uint8_t>(45, 0x77));
  std::copy_n(before.begin() + 128, 15, after.begin() + 128);
  EXPECT_EQ(after, before) << "the other profiles' tables are unchanged";

  // Tables that cannot be read at all: nothing is written.
  MouseFixture g("receiver", true);
  g.device->InjectFault(FaultKind::kStatusFF, 3);
  const auto untouched = g.device->key_memory(0, 4096);
  EXPECT_EQ(g.mouse.WriteKeyAssignments(1, 0, list), 0);
  EXPECT_EQ(g.device->key_memory(0, 4096), untouched);
  g.ExpectAllRequestsValid();
}

}  // namespace
}  // namespace kavulo

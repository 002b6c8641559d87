#include "device/keyboard_protocol.h"

#include <gtest/gtest.h>

#include "tests/device/sim_fixture.h"
#include "tests/support/temp_dir.h"

namespace kavulo {
namespace {

using sim::FaultKind;
using test::Cat;
using test::RecordsFixture;
using test::Repeat;

struct KeyboardFixture : RecordsFixture {
  explicit KeyboardFixture(const std::string& model, bool onboard = true)
      : RecordsFixture(model, RecordKind::kKeyboard, onboard), keyboard(channel, io) {}
  // The device's factory key table of profile q.
  std::vector<uint8_t> Factory(int q = 0) { return device->key_memory(512u * q, 3u * device->model().key_positions); }
  KeyboardProtocol keyboard;
};

// Every keyboard model of the tables: the emulated bus holds the 104-key keyboard and the two
// 126-key models; each reads its tables and maps the keys it has onto its LEDs.
TEST(KeyboardProtocol, EveryModelReadsAndMapsItsTables) {
  for (const char* model : {"keyboard", "T607", "V25QN"}) {
    SCOPED_TRACE(model);
    KeyboardFixture f(model);
    const int n = f.device->model().key_positions;
    ASSERT_EQ(f.keyboard.ReadDeviceTables(), 1);
    EXPECT_EQ(f.Commands(), Cat({{1, 3}, Repeat(7, (3 * n + 55) / 56), Repeat(27, (n + 55) / 56), {2}}));
    f.ExpectAllRequestsValid();
    EXPECT_EQ(f.keyboard.table_positions(), n);
    const KeyLedMaps& m = f.keyboard.maps();
    int mapped = 0;
    for (int k = 0; k < kLogicalKeyCount; ++k) {
      if (m.key_position[k] == kNoKeySlot) continue;
      ++mapped;
      const uint8_t p = m.key_position[k];
      // The position holds the key's code, and the key's LED is the one the light map gives it.
      EXPECT_EQ(f.keyboard.key_map()[3 * p + 2], KeyboardKeyCodes[k].b2) << k;
      EXPECT_EQ(m.key_led[k], f.device->light_map()[p]) << k;
    }
    // The empty codes share a position, and every one of the 104 standard keys has its LED,
    // right Win (logical key 125) too, which sits past the 104th position.
    EXPECT_EQ(mapped, n == 104 ? 104 : 126);
    EXPECT_EQ(m.key_position[125], 96);
    EXPECT_EQ(m.key_led[125], n - 1 - 96);
  }
}

TEST(KeyboardProtocol, TablesPastTheTransferSizeAreNotMapped) {
  KeyboardFixture f("T607");
  ASSERT_EQ(f.keyboard.ReadDeviceTables(), 1);
  f.Commands();
  const KeyLedMaps before = f.keyboard.maps();
  auto block = f.device->config_block();
  block[5] = 171;  // 513 bytes: refused
  f.device->set_config_block(block);
  EXPECT_EQ(f.keyboard.ReadDeviceTables(), -201);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{1, 3, 2}));
  EXPECT_EQ(f.keyboard.maps().key_position, before.key_position);
  EXPECT_EQ(f.keyboard.table_positions(), 126);
}

TEST(KeyboardProtocol, ProfileBlockWriteAndReadBack) {
  KeyboardFixture f("T607");
  LightSettings light{9, 2, 0, 1, 1, 50, 60, 70};
  const KeyboardKeySettings keys{30, 1, 1, 3, 1, 1};
  ASSERT_EQ(f.keyboard.WriteProfileBlock(2, KeyboardProfileBlock::Build(2, light, keys)), 1);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{28, 1, 6, 2}));
  const std::vector<uint8_t> expected = {2, 9, 2, 2, 1, 1, 50, 60, 70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 3, 0, 0};
  EXPECT_EQ(f.device->memory(50, 25), expected);

  // The device switches to profile 2 and marks byte 16: the stored copy has it cleared.
  f.device->set_memory(0, std::vector<uint8_t>{2});
  f.device->set_memory(66, std::vector<uint8_t>{0xEE});
  KeyboardProfileBlock block;
  uint8_t p = 0;
  ASSERT_EQ(f.keyboard.ReadProfileBlock(&block, &p), 1);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{5, 5}));
  EXPECT_EQ(p, 2);
  EXPECT_EQ(block.bytes[16], 0);
  EXPECT_EQ(block.Light({}), light);
  EXPECT_EQ(block.KeyFlags({}), (KeyboardKeySettings{0, 0, 1, 0, 1, 1}));
  EXPECT_TRUE(f.messages.empty());  // the keyboard reports it once it has taken it over

  // Without on-board profiles the block lives at 0 and the profile is 0.
  KeyboardFixture single("keyboard", false);
  ASSERT_EQ(single.keyboard.WriteProfileBlock(4, KeyboardProfileBlock::Build(4, light, keys)), 1);
  EXPECT_EQ(single.device->memory(0, 2), (std::vector<uint8_t>{4, 9}));
  ASSERT_EQ(single.keyboard.ReadProfileBlock(&block, &p), 1);
  EXPECT_EQ(single.Commands(), (std::vector<uint8_t>{28, 1, 6, 2, 5}));
  EXPECT_EQ(p, 0);
}

TEST(KeyboardProtocol, KeyAssignmentsGoToTheProfileKeyTable) {
  KeyboardFixture f("T607");
  ASSERT_EQ(f.keyboard.ReadDeviceTables(), 1);
  f.Commands();
  std::vector<KeyListRecord> list = test::FactoryKeyList();
  list[64] = {64, {0x70, 2, 0}};  // A plays macro 2
  const uint8_t a = f.keyboard.maps().key_position[64];
  std::vector<uint8_t> expected = f.Factory();
  expected[3 * a] = 0x70;
  expected[3 * a + 1] = 2;
  expected[3 * a + 2] = 0;

  ASSERT_EQ(f.keyboard.WriteKeyAssignments(2, list), 1);
  EXPECT_EQ(f.Commands(), Cat({{28, 3, 1}, Repeat(9, 7), {2}}));
  EXPECT_EQ(f.device->key_memory(1024, 378), expected);
  EXPECT_EQ(f.Factory(1), f.Factory(0));  // the neighbours are untouched
  EXPECT_EQ(f.Factory(3), f.Factory(0));
  f.ExpectAllRequestsValid();

  // Profile 10 has no key table: the channel refuses it and the caller learns so.
  EXPECT_EQ(f.keyboard.WriteKeyAssignments(10, list), -201);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{28, 3, 1, 2}));
}

TEST(KeyboardProtocol, RefusedChunksReachTheCallerAsFailures) {
  KeyboardFixture f("T607");
  ASSERT_EQ(f.keyboard.ReadDeviceTables(), 1);
  f.Commands();
  std::vector<KeyListRecord> list(kLogicalKeyCount);
  // The profile block: Prepare, Begin, then the write is refused.
  f.device->InjectFault(FaultKind::kStatusFF, 3);
  EXPECT_EQ(f.keyboard.WriteProfileBlock(1, {}), -102);
  EXPECT_FALSE(f.device->in_transaction());
  f.Commands();
  // The third key-table chunk is refused.
  f.device->InjectFault(FaultKind::kStatusFE, 6);
  EXPECT_EQ(f.keyboard.WriteKeyAssignments(1, list), -103);
  EXPECT_FALSE(f.device->in_transaction());
}

// A write the device took is done whatever it answers to the closing End.
TEST(KeyboardProtocol, AWriteTheDeviceTookIsDoneWhateverItsEndAnswers) {
  KeyboardFixture f("T607");
  ASSERT_EQ(f.keyboard.ReadDeviceTables(), 1);
  f.Commands();
  KeyboardProfileBlock block;
  block.bytes[1] = 3;
  f.device->InjectFault(FaultKind::kStatusFF, 4);  // Prepare, Begin, the 25 bytes, End
  EXPECT_EQ(f.keyboard.WriteProfileBlock(1, block), 1);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{28, 1, 6, 2}));
  EXPECT_EQ(f.device->memory(25, 2), (std::vector<uint8_t>{0, 3}));

  std::vector<KeyListRecord> list = test::FactoryKeyList();
  list[0] = {0, {0x55, 0, 0}};
  f.device->InjectFault(FaultKind::kStatusFE, 11);  // Prepare, the block, Begin, 7 chunks, End
  EXPECT_EQ(f.keyboard.WriteKeyAssignments(1, list), 1);
  EXPECT_EQ(f.Commands(), Cat({{28, 3, 1}, Repeat(9, 7), {2}}));
  EXPECT_EQ(f.device->key_memory(512 + 3 * f.keyboard.maps().key_position[0], 1), (std::vector<uint8_t>{0x55}));
}

TEST(KeyboardProtocol, AFailedAttachReadStillLetsAKeyWriteReachTheDeviceWhole) {
  for (int nth : {2, 3}) {  // the configuration block, then the key map
    SCOPED_TRACE(nth);
    KeyboardFixture f("V25QN");
    f.device->InjectFault(FaultKind::kStatusFF, nth);
    EXPECT_NE(f.keyboard.ReadDeviceTables(), 1);
    EXPECT_FALSE(f.keyboard.tables_read());
    f.Commands();

    std::vector<KeyListRecord> list = test::FactoryKeyList();
    list[0] = {0, {0x55, 0, 0}};
    ASSERT_EQ(f.keyboard.WriteKeyAssignments(3, list), 1);
    std::vector<uint8_t> expected = f.Factory();
    expected[3 * f.keyboard.maps().key_position[0]] = 0x55;
    expected[3 * f.keyboard.maps().key_position[0] + 2] = 0;
    EXPECT_EQ(f.device->key_memory(1536, 378), expected);
    EXPECT_EQ(f.device->key_memory(1536 + 378, 134), std::vector<uint8_t>(134, 0));
  }
}

class KeyboardMacros : public ::testing::Test {
 protected:
  KeyboardMacros() : f("T607") {
    dir.Write("krevo_macro.config", R"({"MacroInfo": [{"Guid": "a"}, {"Guid": "b"}]})");
    Macro("a", 3);
    Macro("b", 5);
    f.Commands();
  }
  void Macro(const std::string& guid, int events) {
    std::string json = R"({"Events": [)";
    for (int i = 0; i < events; ++i) json += std::string(i ? "," : "") + R"({"Action": "up", "Delay": "1"})";
    dir.Write(guid + ".mac", json + "]}");
  }
  void SetMacroUnits(uint8_t units) {
    auto block = f.device->config_block();
    block[6] = units;
    f.device->set_config_block(block);
  }
  std::string folder() const { return dir.path().string() + "/"; }
  test::TempDir dir;
  KeyboardFixture f;
};

TEST_F(KeyboardMacros, UploadSendsTheImageAfterAFreshSizeCheck) {
  const int list[] = {0, 1};
  EXPECT_EQ(f.keyboard.UploadMacros(list, folder()), 0);
  EXPECT_EQ(f.Commands(), Cat({{28, 3, 1}, Repeat(21, 2), {2}}));
  const auto image = f.device->macro_image();
  ASSERT_EQ(image.size(), 60u);
  EXPECT_EQ(image[16], 20);
  EXPECT_EQ(image[18], 36);
  f.ExpectAllRequestsValid();

  // No macro memory: 60 bytes are 60 too many, (60 / 4) + 1 = 16, nothing sent.
  SetMacroUnits(0);
  EXPECT_EQ(f.keyboard.UploadMacros(list, folder()), 16);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{28, 3}));

  // Nothing to send: an empty list, an unreadable library.
  SetMacroUnits(16);
  EXPECT_EQ(f.keyboard.UploadMacros({}, folder()), 0);
  EXPECT_EQ(f.keyboard.UploadMacros(list, folder() + "missing/"), 0);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{28, 3, 28, 3}));

  // A refused chunk is no success.
  f.device->InjectFault(FaultKind::kStatusFE, 4);
  EXPECT_EQ(f.keyboard.UploadMacros(list, folder()), -103);
  EXPECT_FALSE(f.device->in_transaction());
}

TEST_F(KeyboardMacros, FitBoundary) {
  // One unit is 128 bytes: two macros with 25 events fill it exactly (16 + 12 + 100).
  SetMacroUnits(1);
  Macro("a", 20);
  const int list[] = {0, 1};
  EXPECT_EQ(f.keyboard.MacrosFit(list, folder()), 1);
  EXPECT_EQ(f.Commands(), (std::vector<uint8_t>{28, 3}));
  Macro("a", 21);
  EXPECT_EQ(f.keyboard.MacrosFit(list, folder()), 0);
  EXPECT_EQ(f.keyboard.UploadMacros(list, folder()), 2);  // 4 bytes too many
  EXPECT_EQ(f.keyboard.MacrosFit({}, folder()), 0);
  EXPECT_EQ(f.keyboard.MacrosFit(list, folder() + "missing/"), 0);
  EXPECT_TRUE(f.device->macro_image().empty());
}

TEST(KeyboardProtocol, ClosedChannelSendsNothing) {
  KeyboardFixture f("T607");
  ASSERT_EQ(f.keyboard.ReadDeviceTables(), 1);
  f.channel.ClosePath();
  f.Commands();
  std::vector<KeyListRecord> list(kLogicalKeyCount);
  EXPECT_EQ(f.keyboard.ReadDeviceTables(), 0);
  EXPECT_EQ(f.keyboard.WriteKeyAssignments(0, list), 0);
  EXPECT_EQ(f.keyboard.WriteProfileBlock(0, {}), 0);
  KeyboardProfileBlock block;
  uint8_t p = 9;
  EXPECT_EQ(f.keyboard.ReadProfileBlock(&block, &p), 1);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(block.bytes, KeyboardProfileBlock{}.bytes);
  EXPECT_EQ(f.device->request_count(), 0u);
}

}  // namespace
}  // namespace kavulo

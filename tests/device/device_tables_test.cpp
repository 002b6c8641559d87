#include "device/device_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "device/device_identity.h"
#include "device/device_path.h"
#include "device/usb_ids.h"

namespace kavulo {
namespace {

TEST(DeviceTablesTest, RowCounts) {
  EXPECT_EQ(HidInterfaceTable.size(), 27u);
  EXPECT_EQ(DeviceOptionTable.size(), 14u);
  EXPECT_EQ(DeviceKindTable.size(), 14u);
  EXPECT_EQ(FirmwareCatalogue.size(), 15u);
}

// Option row i and kind row i describe the same model: checked against a second, independent
// list of what each row is.
TEST(DeviceTablesTest, OptionRowAndKindRowBelongTogether) {
  struct Expect {
    const char* name;
    int type, sub_type;
    const char* layout;
    int profile_section;
  } rows[] = {
      {"Vorgan 410", 2, 0, "mousedevice.xml", 1},
      {"Telmar 200", 1, 0, "keyboarddevice.xml", 0},
      {" ", 3, 1, "mousepaddevice.xml", 2},
      {" ", 4, 0, "hddevice.xml", 3},
      {" ", 5, 0, "hubdevice.xml", 4},
      {" EZ9", 3, 0, "mousepaddevice.xml", 5},
      {"V21QN", 2, 254, "RMV.xml", 6},
      {"V22QN", 2, 254, "RLV.xml", 7},
      {"T52", 1, 0, "T52.xml", 8},
      {"T607", 1, 0, "TQH.xml", 9},
      {"RLM", 2, 254, "RLM.xml", 10},
      {" V25QN", 1, 0, "T41-US.xml", 11},
      {"V23QN", 2, 254, "RLN.xml", 12},
      {"V24QN", 2, 254, "RLS.xml", 13},
  };
  for (size_t i = 0; i < DeviceOptionTable.size(); ++i) {
    SCOPED_TRACE(i);
    const DeviceOptionRow& o = DeviceOptionTable[i];
    const DeviceKindRow& k = DeviceKindTable[i];
    EXPECT_STREQ(o.model_name, rows[i].name);  // leading blanks kept
    EXPECT_EQ(o.device_type, rows[i].type);
    EXPECT_EQ(o.sub_type, rows[i].sub_type);
    EXPECT_EQ(o.profile_section, rows[i].profile_section);
    EXPECT_EQ(o.tab_page, static_cast<int>(i));
    EXPECT_EQ(std::string(k.page_layout), std::string("XML\\DeviceXml\\") + rows[i].layout);
    EXPECT_STREQ(k.config_name, "krevo_light");
    EXPECT_STREQ(o.option_layout, "XML\\CustomControlXML\\DeviceOption.xml");
    EXPECT_STREQ(o.option_group, "tab_header_device");
    EXPECT_STREQ(o.power_page_name, "krevo_device_power_switch");
    // Kinds agree with their model: keyboards have 104 or 126 keys, mice with their own page have
    // 20 keys and a selected LED, only the headset shows power.
    if (o.device_type == DeviceTypeKeyboard) {
      EXPECT_TRUE(k.key_count == 104 || k.key_count == 126);
    }
    if (o.device_type == DeviceTypeMouse && o.sub_type == kSubTypeModelCommand) {
      EXPECT_EQ(k.key_count, 20);
      EXPECT_GE(k.selected_led, 0);
    } else {
      EXPECT_EQ(k.selected_led, -1);
    }
    EXPECT_EQ(k.show_power, o.device_type == DeviceTypeHeadset ? 1 : 0);
  }
  EXPECT_EQ(DeviceOptionTable[0].power_page, 0);
  EXPECT_EQ(DeviceOptionTable[2].power_page, 1);
  EXPECT_EQ(DeviceOptionTable[5].power_page, -2);
}

bool IsModelRow(const DeviceIdentity& row) { return row.vendor_id != 0; }

TEST(DeviceTablesTest, EveryModelHasCommandAndNotifyCollectionsAndAnOptionRow) {
  std::set<std::pair<int, int>> models;
  for (size_t i = 0; i < HidInterfaceTable.size(); ++i) {
    const DeviceIdentity& row = HidInterfaceTable[i];
    SCOPED_TRACE(i);
    EXPECT_TRUE(row.path.empty());
    EXPECT_EQ(row.present, 0);
    EXPECT_EQ(row.interface, 1);
    if (row.sub_type == kSubTypeNotify) {
      EXPECT_EQ(row.collection, 3);
      EXPECT_EQ(row.usage_page, kUsagePageNotify);
      EXPECT_EQ(row.usage, 1);
    } else {
      EXPECT_TRUE((row.usage_page == kUsagePageCommand && row.usage == kUsageCommand && row.collection == 4) ||
                  (row.usage_page == kUsagePageGameModeCommand && row.usage == 1 && row.collection == 1));
    }
    // Either both ids are set or neither: the zero rows are the virtual device.
    EXPECT_EQ(row.vendor_id == 0, row.product_id == 0);
    if (!IsModelRow(row)) continue;
    EXPECT_EQ(row.vendor_id, kBrandVendorId);
    EXPECT_GT(i, 8u);
    models.insert({row.vendor_id, row.product_id});
    if (row.sub_type == kSubTypeNotify) continue;
    int option = FindOptionRow(row.vendor_id, row.product_id, row.device_type, row.sub_type);
    ASSERT_GE(option, 0);
    // Mice with on-board game modes are the ones whose commands go through page 0xFF00.
    if (row.device_type == DeviceTypeMouse) {
      EXPECT_EQ(DeviceKindTable[static_cast<size_t>(option)].onboard_game_modes == 1,
                row.usage_page == kUsagePageGameModeCommand);
    }
  }
  EXPECT_EQ(models.size(), 6u);
  for (const auto& [vid, pid] : models) {
    int command = 0, notify = 0;
    for (const DeviceIdentity& row : HidInterfaceTable) {
      if (row.vendor_id != vid || row.product_id != pid) continue;
      (row.sub_type == kSubTypeNotify ? notify : command)++;
    }
    EXPECT_EQ(command, 1) << pid;
    EXPECT_EQ(notify, 1) << pid;
  }
  // And every option row with ids has its collections.
  for (const DeviceOptionRow& o : DeviceOptionTable) {
    if (o.vendor_id != 0) {
      EXPECT_EQ(models.count({o.vendor_id, o.product_id}), 1u) << o.model_name;
    }
  }
}

TEST(DeviceTablesTest, ProductIdsAreDistinct) {
  std::set<uint16_t> ids = {kProductIdV21QN, kProductIdV22QN, kProductIdV23QN,
                            kProductIdV24QN, kProductIdV25QN, kProductIdT607};
  EXPECT_EQ(ids.size(), 6u);
  EXPECT_EQ(ids.count(0), 0u);
}

// The first row whose (vendor, product, interface, collection) and usage match, as discovery
// takes it.
int FirstHidRow(const std::string& path, uint16_t usage_page, uint16_t usage) {
  for (size_t i = 0; i < HidInterfaceTable.size(); ++i) {
    const DeviceIdentity& row = HidInterfaceTable[i];
    if (row.vendor_id == ParseVid(path) && row.product_id == ParsePid(path) && row.interface == ParseInterface(path) &&
        row.collection == ParseCollection(path) && row.usage_page == usage_page && row.usage == usage)
      return static_cast<int>(i);
  }
  return -1;
}

TEST(DeviceTablesTest, FirstMatchWinsWhereRowsRepeat) {
  // Rows 4, 5 and 15 repeat row 0; row 16 repeats row 6.
  for (size_t i : {4u, 5u, 15u}) EXPECT_TRUE(DeviceIdentityEquals(HidInterfaceTable[i], HidInterfaceTable[0])) << i;
  EXPECT_TRUE(DeviceIdentityEquals(HidInterfaceTable[16], HidInterfaceTable[6]));
  EXPECT_EQ(FirstHidRow("hid#virtual&mi_01&col04", kUsagePageCommand, kUsageCommand), 0);
  EXPECT_EQ(FirstHidRow("hid#virtual&mi_01&col03", kUsagePageNotify, 1), 6);
  // Zero-id rows take only paths without ids: a foreign device never matches them.
  EXPECT_EQ(FirstHidRow("hid#vid_046d&pid_c077&mi_01&col04", kUsagePageCommand, kUsageCommand), -1);
  EXPECT_EQ(FirstHidRow("hid#vid_dc5a&pid_2101&mi_01&col01", kUsagePageGameModeCommand, 1), 11);
  EXPECT_EQ(FirstHidRow("hid#VID_DC5A&PID_2501&MI_01&COL03", kUsagePageNotify, 1), 22);

  // Options: "Telmar 200" (row 1) and "T52" (row 8) share their key; row 1 wins.
  EXPECT_EQ(FindOptionRow(0, 0, DeviceTypeKeyboard, 0), 1);
  EXPECT_EQ(FindOptionRow(0, 0, DeviceTypeMouse, 0), 0);
  EXPECT_EQ(FindOptionRow(0, 0, DeviceTypePad, kSubTypeSoftPad), 2);
  EXPECT_EQ(FindOptionRow(0, 0, DeviceTypePad, 0), 5);
  EXPECT_EQ(FindOptionRow(kBrandVendorId, kProductIdV24QN, DeviceTypeMouse, kSubTypeModelCommand), 13);
  // A (type, sub type) without a row gets no entry.
  EXPECT_EQ(FindOptionRow(0, 0, DeviceTypeReceiverMouse, 0), -1);
  EXPECT_EQ(FindOptionRow(kBrandVendorId, kProductIdV21QN, DeviceTypeMouse, kSubTypeNotify), -1);
}

TEST(DeviceTablesTest, ReceiverRowsLinkEachOther) {
  EXPECT_EQ(HidInterfaceTable[1].link_flag, 1);
  EXPECT_EQ(HidInterfaceTable[1].linked_row, 2);
  EXPECT_EQ(HidInterfaceTable[2].link_flag, 1);
  EXPECT_EQ(HidInterfaceTable[2].linked_row, 1);
  EXPECT_EQ(HidInterfaceTable[2].device_type, DeviceTypeReceiverMouse);
  int linked = 0;
  for (const DeviceIdentity& row : HidInterfaceTable) linked += row.link_flag;
  EXPECT_EQ(linked, 2);
}

// The columns the checks above leave open, transcribed a second time: a slip in one row shows.
TEST(DeviceTablesTest, EveryRowHoldsItsTypeLinksAndKindValues) {
  // type, sub type, collection, link flag, linked row
  const int hid[27][5] = {
      {1, 0, 4, 0, 0},    {2, 0, 4, 1, 2},    {6, 0, 4, 1, 1},    {3, 1, 4, 0, 0},    {1, 0, 4, 0, 0},
      {1, 0, 4, 0, 0},    {1, 255, 3, 0, 0},  {2, 255, 3, 0, 0},  {6, 255, 3, 0, 0},  {3, 0, 4, 0, 0},
      {3, 255, 3, 0, 0},  {2, 254, 1, 0, 12}, {2, 255, 3, 0, 13}, {2, 254, 4, 0, 10}, {2, 255, 3, 0, 11},
      {1, 0, 4, 0, 0},    {1, 255, 3, 0, 0},  {1, 0, 4, 0, 0},    {1, 255, 3, 0, 0},  {2, 254, 4, 0, 0},
      {2, 255, 3, 0, 0},  {1, 0, 4, 0, 0},    {1, 255, 3, 0, 0},  {2, 254, 1, 0, 12}, {2, 255, 3, 0, 13},
      {2, 254, 1, 0, 12}, {2, 255, 3, 0, 13},
  };
  const uint16_t pid[27] = {0,
                            0,
                            0,
                            0,
                            0,
                            0,
                            0,
                            0,
                            0,
                            0,
                            0,
                            kProductIdV21QN,
                            kProductIdV21QN,
                            kProductIdV22QN,
                            kProductIdV22QN,
                            0,
                            0,
                            kProductIdT607,
                            kProductIdT607,
                            0,
                            0,
                            kProductIdV25QN,
                            kProductIdV25QN,
                            kProductIdV23QN,
                            kProductIdV23QN,
                            kProductIdV24QN,
                            kProductIdV24QN};
  for (size_t i = 0; i < HidInterfaceTable.size(); ++i) {
    SCOPED_TRACE(i);
    const DeviceIdentity& r = HidInterfaceTable[i];
    EXPECT_EQ(r.device_type, hid[i][0]);
    EXPECT_EQ(r.sub_type, hid[i][1]);
    EXPECT_EQ(r.collection, hid[i][2]);
    EXPECT_EQ(r.link_flag, hid[i][3]);
    EXPECT_EQ(r.linked_row, hid[i][4]);
    EXPECT_EQ(r.product_id, pid[i]);
  }
  // power page; LED count, key count, on-board profiles, on-board game modes, selected LED
  const int kind[14][6] = {
      {0, 1, 6, 1, 0, -1},      {-1, 1, 104, 1, 1, -1},   {1, 15, 0, 1, 0, -1},  {-1, 1, 0, 1, 0, -1},
      {-1, 12, 0, 1, 0, -1},    {-2, 15, 0, 0, 0, -1},    {-1, 19, 20, 0, 1, 9}, {-1, 12, 20, 1, 0, 0},
      {-1, 126, 126, 0, 0, -1}, {-1, 126, 126, 1, 0, -1}, {-1, 15, 20, 1, 0, 9}, {-1, 126, 126, 1, 0, -1},
      {-1, 19, 20, 0, 1, 9},    {-1, 19, 20, 0, 1, 9},
  };
  for (size_t i = 0; i < DeviceKindTable.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(DeviceOptionTable[i].power_page, kind[i][0]);
    EXPECT_EQ(DeviceKindTable[i].led_count, kind[i][1]);
    EXPECT_EQ(DeviceKindTable[i].key_count, kind[i][2]);
    EXPECT_EQ(DeviceKindTable[i].onboard_profiles, kind[i][3]);
    EXPECT_EQ(DeviceKindTable[i].onboard_game_modes, kind[i][4]);
    EXPECT_EQ(DeviceKindTable[i].selected_led, kind[i][5]);
  }
}

TEST(DeviceTablesTest, FirmwareCatalogue) {
  for (size_t i = 0; i < FirmwareCatalogue.size(); ++i) {
    const UpdateInfo& u = FirmwareCatalogue[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(u.brand, "KREVO");
    EXPECT_EQ(u.sub_id, 1);
    EXPECT_EQ(u.current_version, 0);
    if (i < 6) {
      EXPECT_EQ(u.firmware_id, "test");
      EXPECT_EQ(u.model_code, "test");
      EXPECT_EQ(u.product_name, "test");
    }
    if (i >= 6 && i < 14) {  // the model rows follow the option rows and their kinds
      const DeviceOptionRow& o = DeviceOptionTable[i];
      std::string name = o.model_name;
      EXPECT_EQ(u.product_name, name.substr(name.find_first_not_of(' ')));
      EXPECT_EQ(u.kind, o.device_type == DeviceTypeMouse ? 1 : 2);
      EXPECT_TRUE(u.version_text.empty());
    }
  }
  const int kinds[] = {1, 2, 3, 4, 5, 3};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(FirmwareCatalogue[i].kind, kinds[i]);
  const UpdateInfo& app = FirmwareCatalogue[14];
  EXPECT_EQ(app.kind, 0);
  EXPECT_EQ(app.firmware_id, "ALL");
  EXPECT_EQ(app.model_code, "TQH_RMW_RMX_Q851");
  EXPECT_EQ(app.version_text, "V1000.7");
  EXPECT_EQ(FirmwareCatalogue[6].model_code, "RLT");
  EXPECT_EQ(FirmwareCatalogue[7].firmware_id, "PX40R21B");
  EXPECT_EQ(FirmwareCatalogue[10].firmware_id, "PX38N22B");
}

}  // namespace
}  // namespace kavulo

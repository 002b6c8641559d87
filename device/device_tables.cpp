#include "device/device_tables.h"

#include "device/usb_ids.h"

namespace kavulo {
namespace {

constexpr uint16_t V = kBrandVendorId;
constexpr uint16_t kCmdPage = kUsagePageCommand, kGmPage = kUsagePageGameModeCommand, kNotifyPage = kUsagePageNotify;

constexpr DeviceIdentity Row(uint16_t vid, uint16_t pid, uint16_t interface, uint16_t collection, uint16_t type,
                             uint16_t sub_type, uint16_t usage_page, uint16_t usage, uint16_t link_flag,
                             uint16_t linked_row) {
  DeviceIdentity r;
  r.vendor_id = vid;
  r.product_id = pid;
  r.interface = interface;
  r.collection = collection;
  r.device_type = type;
  r.sub_type = sub_type;
  r.usage_page = usage_page;
  r.usage = usage;
  r.link_flag = link_flag;
  r.linked_row = linked_row;
  return r;
}

constexpr const char* kOptionLayout = "XML\\CustomControlXML\\DeviceOption.xml";
constexpr const char* kOptionGroup = "tab_header_device";
constexpr const char* kPowerPageName = "krevo_device_power_switch";

constexpr DeviceOptionRow Option(const char* name, int tab_page, int power_page, int profile_section, int vid, int pid,
                                 int type, int sub_type) {
  return {kOptionLayout, kOptionGroup, kPowerPageName, name,    tab_page, power_page, profile_section,
          vid,           pid,          type,           sub_type};
}

constexpr const char* kLightConfig = "krevo_light";

}  // namespace

const std::array<DeviceIdentity, kHidInterfaceCount> HidInterfaceTable = {
    Row(0, 0, 1, 4, 1, 0, kCmdPage, 0x92, 0, 0),
    Row(0, 0, 1, 4, 2, 0, kCmdPage, 0x92, 1, 2),
    Row(0, 0, 1, 4, 6, 0, kCmdPage, 0x92, 1, 1),
    Row(0, 0, 1, 4, 3, 1, kCmdPage, 0x92, 0, 0),
    Row(0, 0, 1, 4, 1, 0, kCmdPage, 0x92, 0, 0),
    Row(0, 0, 1, 4, 1, 0, kCmdPage, 0x92, 0, 0),
    Row(0, 0, 1, 3, 1, 255, kNotifyPage, 0x01, 0, 0),
    Row(0, 0, 1, 3, 2, 255, kNotifyPage, 0x01, 0, 0),
    Row(0, 0, 1, 3, 6, 255, kNotifyPage, 0x01, 0, 0),
    Row(0, 0, 1, 4, 3, 0, kCmdPage, 0x92, 0, 0),
    Row(0, 0, 1, 3, 3, 255, kNotifyPage, 0x01, 0, 0),
    Row(V, kProductIdV21QN, 1, 1, 2, 254, kGmPage, 0x01, 0, 12),
    Row(V, kProductIdV21QN, 1, 3, 2, 255, kNotifyPage, 0x01, 0, 13),
    Row(V, kProductIdV22QN, 1, 4, 2, 254, kCmdPage, 0x92, 0, 10),
    Row(V, kProductIdV22QN, 1, 3, 2, 255, kNotifyPage, 0x01, 0, 11),
    Row(0, 0, 1, 4, 1, 0, kCmdPage, 0x92, 0, 0),
    Row(0, 0, 1, 3, 1, 255, kNotifyPage, 0x01, 0, 0),
    Row(V, kProductIdT607, 1, 4, 1, 0, kCmdPage, 0x92, 0, 0),
    Row(V, kProductIdT607, 1, 3, 1, 255, kNotifyPage, 0x01, 0, 0),
    Row(0, 0, 1, 4, 2, 254, kCmdPage, 0x92, 0, 0),
    Row(0, 0, 1, 3, 2, 255, kNotifyPage, 0x01, 0, 0),
    Row(V, kProductIdV25QN, 1, 4, 1, 0, kCmdPage, 0x92, 0, 0),
    Row(V, kProductIdV25QN, 1, 3, 1, 255, kNotifyPage, 0x01, 0, 0),
    Row(V, kProductIdV23QN, 1, 1, 2, 254, kGmPage, 0x01, 0, 12),
    Row(V, kProductIdV23QN, 1, 3, 2, 255, kNotifyPage, 0x01, 0, 13),
    Row(V, kProductIdV24QN, 1, 1, 2, 254, kGmPage, 0x01, 0, 12),
    Row(V, kProductIdV24QN, 1, 3, 2, 255, kNotifyPage, 0x01, 0, 13),
};

const std::array<DeviceOptionRow, kDeviceOptionCount> DeviceOptionTable = {
    Option("Vorgan 410", 0, 0, 1, 0, 0, 2, 0),
    Option("Telmar 200", 1, -1, 0, 0, 0, 1, 0),
    Option(" ", 2, 1, 2, 0, 0, 3, 1),
    Option(" ", 3, -1, 3, 0, 0, 4, 0),
    Option(" ", 4, -1, 4, 0, 0, 5, 0),
    Option(" EZ9", 5, -2, 5, 0, 0, 3, 0),
    Option("V21QN", 6, -1, 6, V, kProductIdV21QN, 2, 254),
    Option("V22QN", 7, -1, 7, V, kProductIdV22QN, 2, 254),
    Option("T52", 8, -1, 8, 0, 0, 1, 0),
    Option("T607", 9, -1, 9, V, kProductIdT607, 1, 0),
    Option("RLM", 10, -1, 10, 0, 0, 2, 254),
    Option(" V25QN", 11, -1, 11, V, kProductIdV25QN, 1, 0),
    Option("V23QN", 12, -1, 12, V, kProductIdV23QN, 2, 254),
    Option("V24QN", 13, -1, 13, V, kProductIdV24QN, 2, 254),
};

const std::array<DeviceKindRow, kDeviceOptionCount> DeviceKindTable = {{
    {1, 6, 0, -1, 1, 0, "XML\\DeviceXml\\mousedevice.xml", kLightConfig},
    {1, 104, 0, -1, 1, 1, "XML\\DeviceXml\\keyboarddevice.xml", kLightConfig},
    {15, 0, 0, -1, 1, 0, "XML\\DeviceXml\\mousepaddevice.xml", kLightConfig},
    {1, 0, 1, -1, 1, 0, "XML\\DeviceXml\\hddevice.xml", kLightConfig},
    {12, 0, 0, -1, 1, 0, "XML\\DeviceXml\\hubdevice.xml", kLightConfig},
    {15, 0, 0, -1, 0, 0, "XML\\DeviceXml\\mousepaddevice.xml", kLightConfig},
    {19, 20, 0, 9, 0, 1, "XML\\DeviceXml\\RMV.xml", kLightConfig},
    {12, 20, 0, 0, 1, 0, "XML\\DeviceXml\\RLV.xml", kLightConfig},
    {126, 126, 0, -1, 0, 0, "XML\\DeviceXml\\T52.xml", kLightConfig},
    {126, 126, 0, -1, 1, 0, "XML\\DeviceXml\\TQH.xml", kLightConfig},
    {15, 20, 0, 9, 1, 0, "XML\\DeviceXml\\RLM.xml", kLightConfig},
    {126, 126, 0, -1, 1, 0, "XML\\DeviceXml\\T41-US.xml", kLightConfig},
    {19, 20, 0, 9, 0, 1, "XML\\DeviceXml\\RLN.xml", kLightConfig},
    {19, 20, 0, 9, 0, 1, "XML\\DeviceXml\\RLS.xml", kLightConfig},
}};

const std::array<UpdateInfo, kFirmwareCatalogueCount> FirmwareCatalogue = {{
    {1, 1, 0, "KREVO", "test", "test", "test", ""},
    {2, 1, 0, "KREVO", "test", "test", "test", ""},
    {3, 1, 0, "KREVO", "test", "test", "test", ""},
    {4, 1, 0, "KREVO", "test", "test", "test", ""},
    {5, 1, 0, "KREVO", "test", "test", "test", ""},
    {3, 1, 0, "KREVO", "test", "test", "test", ""},
    {1, 1, 0, "KREVO", "PX40R22B", "RLT", "V21QN", ""},
    {1, 1, 0, "KREVO", "PX40R21B", "RLV", "V22QN", ""},
    {2, 1, 0, "KREVO", "PX40R14B_1", "T52", "T52", ""},
    {2, 1, 0, "KREVO", "PX40R14B_1", "T607", "T607", ""},
    {1, 1, 0, "KREVO", "PX38N22B", "RLM", "RLM", ""},
    {2, 1, 0, "KREVO", "PX40R14B_1", "V25QN", "V25QN", ""},
    {1, 1, 0, "KREVO", "PX40R22B", "RLN", "V23QN", ""},
    {1, 1, 0, "KREVO", "PX40R22B", "RLS", "V24QN", ""},
    {0, 1, 0, "KREVO", "ALL", "TQH_RMW_RMX_Q851", "Dovra", "V1000.7"},
}};

int FindOptionRow(int vendor_id, int product_id, int device_type, int sub_type) {
  for (size_t i = 0; i < DeviceOptionTable.size(); ++i) {
    const DeviceOptionRow& row = DeviceOptionTable[i];
    if (row.vendor_id == vendor_id && row.product_id == product_id && row.device_type == device_type &&
        row.sub_type == sub_type)
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace kavulo

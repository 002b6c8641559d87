#pragma once
// The identity of one HID collection: the key of the device tables and the record that travels
// with every attached device.
#include <cstdint>
#include <string>

namespace kavulo {

enum DeviceType : uint16_t {
  DeviceTypeNone = 0,
  DeviceTypeKeyboard = 1,
  DeviceTypeMouse = 2,
  DeviceTypePad = 3,
  DeviceTypeHeadset = 4,
  DeviceTypeHub = 5,
  DeviceTypeReceiverMouse = 6,  // a mouse reached through the 2.4 GHz receiver
};

// The type whose page, list and device class a device gets: a mouse behind the 2.4 GHz receiver
// is a mouse.
constexpr uint16_t PageDeviceType(uint16_t type) {
  return type == DeviceTypeReceiverMouse ? uint16_t{DeviceTypeMouse} : type;
}

// Sub types of a collection.
inline constexpr uint16_t kSubTypeCommand = 0;
inline constexpr uint16_t kSubTypeSoftPad = 1;
inline constexpr uint16_t kSubTypeModelCommand = 254;
inline constexpr uint16_t kSubTypeNotify = 255;

// Usage pages and usages of the collections we open.
inline constexpr uint16_t kUsagePageCommand = 0xFF1C;
inline constexpr uint16_t kUsageCommand = 0x92;
inline constexpr uint16_t kUsagePageGameModeCommand = 0xFF00;
inline constexpr uint16_t kUsagePageNotify = 0x000C;
inline constexpr uint16_t kUsageOther = 0x01;  // the usage with every other page

struct DeviceIdentity {
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  uint16_t interface = 0;
  uint16_t collection = 0;
  uint16_t device_type = DeviceTypeNone;
  uint16_t sub_type = 0;
  uint16_t present = 0;
  uint16_t usage_page = 0;
  uint16_t usage = 0;
  uint16_t link_flag = 0;
  uint16_t linked_row = 0;
  std::string path;  // set when the collection is opened
};

// Equal by ids, interface, collection, type, sub type and usage; presence, link and path do not
// take part.
constexpr bool DeviceIdentityEquals(const DeviceIdentity& a, const DeviceIdentity& b) {
  return a.vendor_id == b.vendor_id && a.product_id == b.product_id && a.interface == b.interface &&
         a.collection == b.collection && a.device_type == b.device_type && a.sub_type == b.sub_type &&
         a.usage_page == b.usage_page && a.usage == b.usage;
}

}  // namespace kavulo

#ifndef MOUFILTR_INTERFACE_H
#define MOUFILTR_INTERFACE_H
/*
 * The mouse filter's control interface as user mode and the driver share it: the control
 * device's names, the I/O control codes and the records they carry. Plain C and C++, no
 * dependencies beyond <stdint.h>, little-endian layouts checked below.
 */
#include <stddef.h>
#include <stdint.h>

#define MOUFILTR_USER_DEVICE_NAME "\\\\.\\MouFiltr_Zol"
#define MOUFILTR_KERNEL_DEVICE_NAME "\\Device\\MouFiltr_Zol"
#define MOUFILTR_LINK_NAME "\\DosDevices\\MouFiltr_Zol"

/* FILE_DEVICE_UNKNOWN, METHOD_BUFFERED, FILE_ANY_ACCESS. */
#define IOCTL_MOUFILTER_NOP 0x222004u
#define IOCTL_MOUFILTER_INJECT_PACKET 0x222008u
#define IOCTL_MOUFILTER_SET_NOTIFY_EVENT1 0x222110u
#define IOCTL_MOUFILTER_SET_BUTTON_MAP 0x222114u
#define IOCTL_MOUFILTER_SET_NOTIFY_EVENT2 0x222124u
#define IOCTL_MOUFILTER_SELECT_DEVICE 0x222128u
#define IOCTL_MOUFILTER_SET_SPEED_FACTOR 0x22228Cu
#define IOCTL_MOUFILTER_GET_SPEED_FACTOR 0x222290u
#define IOCTL_MOUFILTER_SET_RATE_FACTOR 0x222294u
#define IOCTL_MOUFILTER_GET_RATE_FACTOR 0x222298u

/* ButtonMapAction: any value other than replace and drop keeps. */
#define ButtonMapActionKeep 0
#define ButtonMapActionReplace 1
#define ButtonMapActionDrop 2

/* UnitId of a packet built from an InjectedMousePacket. */
#define InjectedUnitId 251

/* Bus values of a DeviceKey. */
#define DeviceKeyBusNone 0u
#define DeviceKeyBusUsb 1u
#define DeviceKeyBusHid 2u
#define DeviceKeyBusOther 0xFFFFFFFFu

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ButtonMapEntry {
  uint8_t hasEvent;
  uint8_t action;
  uint16_t reserved;
  uint16_t matchMask;
  uint16_t keepButtonData;
  uint16_t replaceFlags;
  uint16_t replaceButtonData;
  int32_t status;
  uint64_t event;
} ButtonMapEntry;

typedef struct DeviceKey {
  uint32_t bus;
  uint32_t VID;
  uint32_t PID;
  uint16_t REV;
  uint16_t range;
} DeviceKey;

typedef struct InjectedMousePacket {
  uint16_t ignored;
  uint16_t Flags;
  uint16_t ButtonFlags;
  uint16_t ButtonData;
  int32_t LastX;
  int32_t LastY;
} InjectedMousePacket;

#ifdef __cplusplus
}
#define MOUFILTR_LAYOUT_CHECK(cond, what) static_assert(cond, what)
#else
#define MOUFILTR_LAYOUT_CHECK(cond, what) _Static_assert(cond, what)
#endif

MOUFILTR_LAYOUT_CHECK(sizeof(ButtonMapEntry) == 24, "ButtonMapEntry is 24 bytes");
MOUFILTR_LAYOUT_CHECK(offsetof(ButtonMapEntry, action) == 1, "action at 1");
MOUFILTR_LAYOUT_CHECK(offsetof(ButtonMapEntry, matchMask) == 4, "matchMask at 4");
MOUFILTR_LAYOUT_CHECK(offsetof(ButtonMapEntry, keepButtonData) == 6, "keepButtonData at 6");
MOUFILTR_LAYOUT_CHECK(offsetof(ButtonMapEntry, replaceFlags) == 8, "replaceFlags at 8");
MOUFILTR_LAYOUT_CHECK(offsetof(ButtonMapEntry, replaceButtonData) == 10, "replaceButtonData at 10");
MOUFILTR_LAYOUT_CHECK(offsetof(ButtonMapEntry, status) == 12, "status at 12");
MOUFILTR_LAYOUT_CHECK(offsetof(ButtonMapEntry, event) == 16, "event at 16");
MOUFILTR_LAYOUT_CHECK(sizeof(DeviceKey) == 16, "DeviceKey is 16 bytes");
MOUFILTR_LAYOUT_CHECK(offsetof(DeviceKey, VID) == 4, "VID at 4");
MOUFILTR_LAYOUT_CHECK(offsetof(DeviceKey, PID) == 8, "PID at 8");
MOUFILTR_LAYOUT_CHECK(offsetof(DeviceKey, REV) == 12, "REV at 12");
MOUFILTR_LAYOUT_CHECK(offsetof(DeviceKey, range) == 14, "range at 14");
MOUFILTR_LAYOUT_CHECK(sizeof(InjectedMousePacket) == 16, "InjectedMousePacket is 16 bytes");
MOUFILTR_LAYOUT_CHECK(offsetof(InjectedMousePacket, Flags) == 2, "Flags at 2");
MOUFILTR_LAYOUT_CHECK(offsetof(InjectedMousePacket, ButtonFlags) == 4, "ButtonFlags at 4");
MOUFILTR_LAYOUT_CHECK(offsetof(InjectedMousePacket, ButtonData) == 6, "ButtonData at 6");
MOUFILTR_LAYOUT_CHECK(offsetof(InjectedMousePacket, LastX) == 8, "LastX at 8");
MOUFILTR_LAYOUT_CHECK(offsetof(InjectedMousePacket, LastY) == 12, "LastY at 12");

#endif

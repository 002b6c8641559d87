#pragma once
// The mouse filter core: global state, key nodes, packet records and the routines of the device
// stack, the control interface and the packet path. Freestanding C++: no exceptions, no RTTI, no
// library beyond the compiler's own headers, no allocation outside the kernel interface's pool.
#include <stddef.h>
#include <stdint.h>

#include "driver/moufiltr/moufiltr_core.h"

namespace moufiltr {

inline constexpr int32_t STATUS_SUCCESS = 0;
inline constexpr int32_t STATUS_PENDING = 0x00000103;
inline constexpr int32_t STATUS_UNSUCCESSFUL = static_cast<int32_t>(0xC0000001);
inline constexpr int32_t STATUS_NOT_IMPLEMENTED = static_cast<int32_t>(0xC0000002);
inline constexpr int32_t STATUS_INVALID_PARAMETER = static_cast<int32_t>(0xC000000D);
inline constexpr int32_t STATUS_INVALID_DEVICE_REQUEST = static_cast<int32_t>(0xC0000010);
inline constexpr int32_t STATUS_MORE_PROCESSING_REQUIRED = static_cast<int32_t>(0xC0000016);
inline constexpr int32_t STATUS_SHARING_VIOLATION = static_cast<int32_t>(0xC0000043);
inline constexpr int32_t STATUS_DEVICE_NOT_CONNECTED = static_cast<int32_t>(0xC000009D);

inline constexpr uint32_t IOCTL_INTERNAL_MOUSE_CONNECT = 0x0F0203;
inline constexpr uint32_t IOCTL_INTERNAL_MOUSE_DISCONNECT = 0x0F0403;
inline constexpr uint32_t IOCTL_INTERNAL_I8042_HOOK_MOUSE = 0x0F3FC3;

inline constexpr uint16_t MOUSE_MOVE_ABSOLUTE = 0x0001;
inline constexpr uint32_t kPoolTag = MOUFILTR_POOL_TAG;
// A caller may select any number of keys; each costs a node until unload, so their number is
// bounded.
inline constexpr uint32_t kMaxDeviceKeyNodes = 64;
// Every packet walks the button map at raised level under a spin lock, so a caller may not make
// it arbitrarily long; the program's maps hold a few dozen entries at most.
inline constexpr uint32_t kMaxButtonMapEntries = 256;

struct MOUSE_INPUT_DATA {
  uint16_t UnitId;
  uint16_t Flags;
  uint16_t ButtonFlags;
  uint16_t ButtonData;
  uint32_t RawButtons;
  int32_t LastX;
  int32_t LastY;
  uint32_t ExtraInformation;
};
static_assert(sizeof(MOUSE_INPUT_DATA) == MOUFILTR_MOUSE_RECORD_BYTES);
static_assert(offsetof(MOUSE_INPUT_DATA, ButtonFlags) == 4);
static_assert(offsetof(MOUSE_INPUT_DATA, RawButtons) == 8);
static_assert(offsetof(MOUSE_INPUT_DATA, LastX) == 12);
static_assert(offsetof(MOUSE_INPUT_DATA, LastY) == 16);
static_assert(offsetof(MOUSE_INPUT_DATA, ExtraInformation) == 20);

struct DeviceKeyNode {
  DeviceKeyNode* next;
  DeviceKeyNode* previous;
  DeviceKey key;
  ButtonMapEntry* table;
  uint32_t count;
  int32_t attachCount;
  void* notifyEvent1;
  void* notifyEvent2;
};

uint16_t ParseHex4(const uint16_t characters[4]);
void ParseHardwareId(const uint16_t* text, size_t chars, DeviceKey* key);
bool DeviceKeyMatches(const DeviceKey& concrete, const DeviceKey& node);
void UpdateKeyAttachCount(MouseFilterGlobals& g, const MfFilterDevice& device, bool attached);
int32_t SetButtonMap(MouseFilterGlobals& g, void* request, uint32_t count, const void* entries);
int32_t MouseFilterControlIoctl(MouseFilterGlobals& g, void* request, uint32_t code, const void* input,
                                uint32_t inputLength, void* output, uint32_t outputLength, uint32_t* information);
void MouseFilterServiceCallback(MouseFilterGlobals& g, MfFilterDevice& device, MOUSE_INPUT_DATA* first,
                                MOUSE_INPUT_DATA* end, uint32_t* consumed);
// True when the packet is withheld. Called with the global-map lock held.
bool RateReducer(MouseFilterGlobals& g, MOUSE_INPUT_DATA& packet);
// Called with the global-map lock held.
void SpeedScaler(MouseFilterGlobals& g, MOUSE_INPUT_DATA& packet);
void ApplyGlobalButtonMap(MouseFilterGlobals& g, MOUSE_INPUT_DATA& packet);
void ApplyDeviceButtonMap(MouseFilterGlobals& g, const MfFilterDevice& device, MOUSE_INPUT_DATA& packet);
void MouseFilterReadComplete(MouseFilterGlobals& g, const MfFilterDevice& device, void* records, uint64_t length);

}  // namespace moufiltr

// The driver's one global state. The reducer and scaler state is shared by every mouse; it is
// read and written under the global-map lock, which also serialises the factor updates.
struct MouseFilterGlobals {
  ButtonMapEntry* globalTable;
  uint32_t globalCount;
  const KernelInterface* kernel;
  uint32_t deviceCount;
  void* globalNotifyEvent1;
  void* globalNotifyEvent2;
  moufiltr::DeviceKeyNode* nodeHead;
  moufiltr::DeviceKeyNode* nodeTail;
  uint32_t nodeCount;
  MfFilterDevice* deviceHead;  // newest first, as a driver's device list
  DeviceKey selectedKey;
  double speedFactor;
  double speedRemainderX;
  double speedRemainderY;
  double rateFactor;
  double rateAccumulator;
  int32_t heldX;
  int32_t heldY;
  moufiltr::MOUSE_INPUT_DATA previousPacket;
};

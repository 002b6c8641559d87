#include "driver/moufiltr/moufiltr.h"

namespace moufiltr {
namespace {

void Copy(void* to, const void* from, size_t n) { __builtin_memcpy(to, from, n); }
void Zero(void* to, size_t n) { __builtin_memset(to, 0, n); }

// The two spin locks, held for the scope of one object.
class Lock {
 public:
  Lock(MouseFilterGlobals& g, int which) : g_(g), which_(which) {
    old_ = g.kernel->AcquireLock(g.kernel->context, which);
  }
  ~Lock() { g_.kernel->ReleaseLock(g_.kernel->context, which_, old_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  MouseFilterGlobals& g_;
  int which_;
  uint8_t old_;
};

int32_t SaturatedAdd(int32_t a, int32_t b) {
  int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

// Truncates toward zero, saturating at the 32-bit range; *exact is false when it saturated.
int32_t TruncateSaturated(double value, bool* exact) {
  *exact = true;
  if (value != value) {
    *exact = false;
    return 0;
  }
  if (value >= 2147483647.0) {
    *exact = false;
    return INT32_MAX;
  }
  if (value <= -2147483648.0) {
    *exact = false;
    return INT32_MIN;
  }
  return static_cast<int32_t>(value);
}

void Signal(MouseFilterGlobals& g, void* event) {
  if (event != nullptr) g.kernel->SignalEvent(g.kernel->context, event);
}

void Dereference(MouseFilterGlobals& g, void* event) {
  if (event != nullptr) g.kernel->DereferenceEvent(g.kernel->context, event);
}

void* EventObject(const ButtonMapEntry& e) { return reinterpret_cast<void*>(static_cast<uintptr_t>(e.event)); }

bool HoldsEvent(const ButtonMapEntry& e) { return e.hasEvent != 0 && e.status >= 0; }

void ReleaseTable(MouseFilterGlobals& g, ButtonMapEntry* table, uint32_t count) {
  if (count == 0 || table == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    if (HoldsEvent(table[i])) Dereference(g, EventObject(table[i]));
  }
  g.kernel->FreePool(g.kernel->context, table, kPoolTag);
}

// First node whose key covers `key`; key-list lock held.
DeviceKeyNode* FindNode(MouseFilterGlobals& g, const DeviceKey& key) {
  for (DeviceKeyNode* node = g.nodeHead; node != nullptr; node = node->next) {
    if (DeviceKeyMatches(key, node->key)) return node;
  }
  return nullptr;
}

// Key-list lock held.
void UpdateKeyAttachCountLocked(MouseFilterGlobals& g, const MfFilterDevice& device, bool attached) {
  DeviceKeyNode* node = FindNode(g, device.key);
  if (node == nullptr) return;
  node->attachCount += attached ? 1 : -1;
  Signal(g, node->notifyEvent1);
  Signal(g, node->notifyEvent2);
}

// Rewrites the packet's button fields through one table; the caller holds the table's lock.
void ApplyTable(MouseFilterGlobals& g, const ButtonMapEntry* table, uint32_t count, MOUSE_INPUT_DATA& p) {
  const uint16_t incoming = p.ButtonFlags;
  if (incoming == 0 || count == 0) return;
  uint16_t flags = 0;
  uint16_t data = 0;
  bool matched = false;
  for (uint32_t i = 0; i < count; ++i) {
    const ButtonMapEntry& e = table[i];
    if ((incoming & e.matchMask) == 0) continue;
    matched = true;
    switch (e.action) {
      case ButtonMapActionReplace:
        flags = static_cast<uint16_t>(flags | e.replaceFlags);
        data = e.replaceButtonData;
        break;
      case ButtonMapActionDrop:
        data = 0;
        break;
      default:
        flags = static_cast<uint16_t>(flags | e.matchMask);
        data = e.keepButtonData;
        break;
    }
    if (HoldsEvent(e)) Signal(g, EventObject(e));
  }
  if (matched) {
    p.ButtonFlags = flags;
    p.ButtonData = data;
  }
}

bool SameButtons(const MOUSE_INPUT_DATA& a, const MOUSE_INPUT_DATA& b) {
  return a.ButtonFlags == b.ButtonFlags && a.ButtonData == b.ButtonData;
}

bool SamePacket(const MOUSE_INPUT_DATA& a, const MOUSE_INPUT_DATA& b) {
  return a.UnitId == b.UnitId && a.Flags == b.Flags && SameButtons(a, b) && a.RawButtons == b.RawButtons &&
         a.LastX == b.LastX && a.LastY == b.LastY && a.ExtraInformation == b.ExtraInformation;
}

uint64_t ReadU64(const void* p) {
  uint64_t v;
  Copy(&v, p, sizeof v);
  return v;
}

double ReadDouble(const void* p) {
  double v;
  Copy(&v, p, sizeof v);
  return v;
}

int32_t SelectDevice(MouseFilterGlobals& g, const void* input, uint32_t inputLength) {
  if (inputLength < sizeof(DeviceKey)) return STATUS_INVALID_PARAMETER;
  DeviceKey key;
  Copy(&key, input, sizeof key);
  Lock lock(g, KERNEL_LOCK_KEY_LIST);
  g.selectedKey = key;  // the selection stands even if no node can be made
  if (FindNode(g, key) != nullptr) return STATUS_SUCCESS;
  if (g.nodeCount >= kMaxDeviceKeyNodes) return STATUS_UNSUCCESSFUL;
  auto* node = static_cast<DeviceKeyNode*>(g.kernel->AllocatePool(g.kernel->context, sizeof(DeviceKeyNode), kPoolTag));
  if (node == nullptr) return STATUS_UNSUCCESSFUL;
  Zero(node, sizeof *node);
  node->key = key;
  for (MfFilterDevice* d = g.deviceHead; d != nullptr; d = d->next) {
    if (DeviceKeyMatches(d->key, node->key)) ++node->attachCount;
  }
  node->previous = g.nodeTail;
  if (g.nodeTail != nullptr) {
    g.nodeTail->next = node;
  } else {
    g.nodeHead = node;
  }
  g.nodeTail = node;
  ++g.nodeCount;
  return STATUS_SUCCESS;
}

int32_t SetNotifyEvent(MouseFilterGlobals& g, void* request, int slot, const void* input, uint32_t inputLength,
                       void* output, uint32_t outputLength, uint32_t* information) {
  if (inputLength < 8 || outputLength < 4) return STATUS_INVALID_PARAMETER;
  uint64_t handle = ReadU64(input);
  void* event = nullptr;
  if (g.kernel->ReferenceEvent(g.kernel->context, request, handle, &event) < 0) event = nullptr;
  uint32_t count = 0;
  {
    Lock lock(g, KERNEL_LOCK_KEY_LIST);
    const DeviceKey key = g.selectedKey;
    void** place;
    if (key.bus == DeviceKeyBusNone) {
      place = slot == 1 ? &g.globalNotifyEvent1 : &g.globalNotifyEvent2;
      count = g.deviceCount;
    } else {
      DeviceKeyNode* node = FindNode(g, key);
      if (node == nullptr) {
        Dereference(g, event);
        return STATUS_UNSUCCESSFUL;
      }
      place = slot == 1 ? &node->notifyEvent1 : &node->notifyEvent2;
      count = static_cast<uint32_t>(node->attachCount);
    }
    Dereference(g, *place);
    *place = event;
  }
  Copy(output, &count, sizeof count);
  *information = 4;
  return STATUS_SUCCESS;
}

int32_t InjectPacket(MouseFilterGlobals& g, const void* input, uint32_t inputLength) {
  if (inputLength < sizeof(InjectedMousePacket)) return STATUS_INVALID_PARAMETER;
  InjectedMousePacket in;
  Copy(&in, input, sizeof in);
  MOUSE_INPUT_DATA packet{};
  packet.UnitId = InjectedUnitId;
  packet.Flags = in.Flags;
  packet.ButtonFlags = in.ButtonFlags;
  packet.ButtonData = in.ButtonData;
  packet.LastX = in.LastX;
  packet.LastY = in.LastY;
  MfFilterDevice* target = nullptr;
  {
    Lock lock(g, KERNEL_LOCK_KEY_LIST);
    for (MfFilterDevice* d = g.deviceHead; d != nullptr; d = d->next) {
      if (d->connected && g.kernel->AcquireRemoveLock(g.kernel->context, d->kernelDevice)) {
        target = d;
        break;
      }
    }
  }
  if (target == nullptr) return STATUS_UNSUCCESSFUL;
  uint32_t consumed = 0;
  uint8_t old = g.kernel->RaiseToDispatch(g.kernel->context);
  g.kernel->CallClassService(g.kernel->context, target->kernelDevice, &packet, &packet + 1, &consumed);
  g.kernel->LowerLevel(g.kernel->context, old);
  g.kernel->ReleaseRemoveLock(g.kernel->context, target->kernelDevice);
  return STATUS_SUCCESS;
}

bool IsUsableSpeedFactor(double v) { return __builtin_isfinite(v) && v > 0.0; }

}  // namespace

uint16_t ParseHex4(const uint16_t characters[4]) {
  uint16_t result = 0;
  for (int i = 0; i < 4; ++i) {
    uint16_t c = characters[i];
    uint16_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint16_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint16_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint16_t>(c - 'a' + 10);
    }
    result = static_cast<uint16_t>(result | digit << (12 - 4 * i));
  }
  return result;
}

void ParseHardwareId(const uint16_t* text, size_t chars, DeviceKey* key) {
  // Positions past the end of the first id read as zero: a short id must not pick digits out
  // of the next id of the list.
  size_t length = 0;
  while (length < chars && text[length] != 0) ++length;
  auto at = [&](size_t i) -> uint16_t { return i < length ? text[i] : 0; };
  auto lower = [](uint16_t c) -> uint16_t { return c >= 'A' && c <= 'Z' ? static_cast<uint16_t>(c + 32) : c; };
  auto begins = [&](const char* word) {
    return lower(at(0)) == word[0] && lower(at(1)) == word[1] && lower(at(2)) == word[2];
  };
  Zero(key, sizeof *key);
  if (begins("hid")) {
    key->bus = DeviceKeyBusHid;
  } else if (begins("usb")) {
    key->bus = DeviceKeyBusUsb;
  } else {
    key->bus = DeviceKeyBusOther;
    return;
  }
  auto hex = [&](size_t from) {
    const uint16_t c[4] = {at(from), at(from + 1), at(from + 2), at(from + 3)};
    return ParseHex4(c);
  };
  key->VID = hex(8);
  key->PID = hex(17);
  key->REV = hex(26);
  key->range = 0;
}

bool DeviceKeyMatches(const DeviceKey& concrete, const DeviceKey& node) {
  if (concrete.bus != node.bus || concrete.VID != node.VID || concrete.PID != node.PID) return false;
  const uint32_t low = node.REV;
  const uint32_t high = low + node.range;
  return low <= concrete.REV && concrete.REV <= high;
}

void UpdateKeyAttachCount(MouseFilterGlobals& g, const MfFilterDevice& device, bool attached) {
  Lock lock(g, KERNEL_LOCK_KEY_LIST);
  UpdateKeyAttachCountLocked(g, device, attached);
}

int32_t SetButtonMap(MouseFilterGlobals& g, void* request, uint32_t count, const void* entries) {
  if (count > kMaxButtonMapEntries) return STATUS_INVALID_PARAMETER;
  ButtonMapEntry* table = nullptr;
  if (count > 0) {
    table = static_cast<ButtonMapEntry*>(
        g.kernel->AllocatePool(g.kernel->context, static_cast<size_t>(count) * sizeof(ButtonMapEntry), kPoolTag));
    if (table == nullptr) return STATUS_UNSUCCESSFUL;
    Copy(table, entries, static_cast<size_t>(count) * sizeof(ButtonMapEntry));
    for (uint32_t i = 0; i < count; ++i) {
      ButtonMapEntry& e = table[i];
      if (e.hasEvent == 1) {
        void* object = nullptr;
        e.status = g.kernel->ReferenceEvent(g.kernel->context, request, e.event, &object);
        e.event = e.status >= 0 ? static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object)) : 0;
      } else {
        e.status = STATUS_UNSUCCESSFUL;
        e.event = 0;
      }
    }
  }
  DeviceKey key;
  {
    Lock lock(g, KERNEL_LOCK_KEY_LIST);
    key = g.selectedKey;
  }
  if (key.bus == DeviceKeyBusNone) {
    Lock lock(g, KERNEL_LOCK_GLOBAL_MAP);
    ReleaseTable(g, g.globalTable, g.globalCount);
    g.globalTable = table;
    g.globalCount = count;
    return STATUS_SUCCESS;
  }
  Lock lock(g, KERNEL_LOCK_KEY_LIST);
  DeviceKeyNode* node = FindNode(g, key);
  if (node == nullptr) {
    ReleaseTable(g, table, count);
    return STATUS_UNSUCCESSFUL;
  }
  ReleaseTable(g, node->table, node->count);
  node->table = table;
  node->count = count;
  return STATUS_SUCCESS;
}

int32_t MouseFilterControlIoctl(MouseFilterGlobals& g, void* request, uint32_t code, const void* input,
                                uint32_t inputLength, void* output, uint32_t outputLength, uint32_t* information) {
  *information = 0;
  switch (code) {
    case IOCTL_MOUFILTER_NOP:
      return STATUS_SUCCESS;
    case IOCTL_MOUFILTER_INJECT_PACKET:
      return InjectPacket(g, input, inputLength);
    case IOCTL_MOUFILTER_SET_NOTIFY_EVENT1:
      return SetNotifyEvent(g, request, 1, input, inputLength, output, outputLength, information);
    case IOCTL_MOUFILTER_SET_NOTIFY_EVENT2:
      return SetNotifyEvent(g, request, 2, input, inputLength, output, outputLength, information);
    case IOCTL_MOUFILTER_SET_BUTTON_MAP:
      return SetButtonMap(g, request, inputLength / static_cast<uint32_t>(sizeof(ButtonMapEntry)), input);
    case IOCTL_MOUFILTER_SELECT_DEVICE:
      return SelectDevice(g, input, inputLength);
    case IOCTL_MOUFILTER_SET_SPEED_FACTOR: {
      if (inputLength < 8) return STATUS_INVALID_PARAMETER;
      double v = ReadDouble(input);
      if (!IsUsableSpeedFactor(v)) return STATUS_INVALID_PARAMETER;
      Lock lock(g, KERNEL_LOCK_GLOBAL_MAP);
      g.speedFactor = v;
      g.speedRemainderX = 0.0;
      g.speedRemainderY = 0.0;
      return STATUS_SUCCESS;
    }
    case IOCTL_MOUFILTER_SET_RATE_FACTOR: {
      if (inputLength < 8) return STATUS_INVALID_PARAMETER;
      double v = ReadDouble(input);
      Lock lock(g, KERNEL_LOCK_GLOBAL_MAP);
      g.heldX = 0;
      g.heldY = 0;
      g.rateFactor = v;
      g.rateAccumulator = v;
      return STATUS_SUCCESS;
    }
    case IOCTL_MOUFILTER_GET_SPEED_FACTOR:
    case IOCTL_MOUFILTER_GET_RATE_FACTOR: {
      if (outputLength < 8) return STATUS_INVALID_PARAMETER;
      double v;
      {
        Lock lock(g, KERNEL_LOCK_GLOBAL_MAP);
        v = code == IOCTL_MOUFILTER_GET_SPEED_FACTOR ? g.speedFactor : g.rateFactor;
      }
      Copy(output, &v, sizeof v);
      *information = 8;
      return STATUS_SUCCESS;
    }
    default:
      return STATUS_INVALID_DEVICE_REQUEST;
  }
}

bool RateReducer(MouseFilterGlobals& g, MOUSE_INPUT_DATA& p) {
  const double r = g.rateFactor;
  if ((p.Flags & MOUSE_MOVE_ABSOLUTE) != 0 || p.UnitId != g.previousPacket.UnitId ||
      !SameButtons(p, g.previousPacket) || !(r > 0.0 && r < 1.0)) {
    return false;
  }
  g.rateAccumulator += r;
  if (g.rateAccumulator >= 1.0) {
    g.rateAccumulator -= 1.0;
    if (g.heldX != 0 || g.heldY != 0) {
      p.LastX = SaturatedAdd(p.LastX, g.heldX);
      p.LastY = SaturatedAdd(p.LastY, g.heldY);
      g.heldX = 0;
      g.heldY = 0;
    }
    return false;
  }
  g.heldX = SaturatedAdd(g.heldX, p.LastX);
  g.heldY = SaturatedAdd(g.heldY, p.LastY);
  return true;
}

void SpeedScaler(MouseFilterGlobals& g, MOUSE_INPUT_DATA& p) {
  const double s = g.speedFactor;
  if ((p.Flags & MOUSE_MOVE_ABSOLUTE) != 0 || s == 1.0) return;
  const double x = p.LastX * s + g.speedRemainderX;
  const double y = p.LastY * s + g.speedRemainderY;
  bool exact_x;
  bool exact_y;
  p.LastX = TruncateSaturated(x, &exact_x);
  p.LastY = TruncateSaturated(y, &exact_y);
  g.speedRemainderX = exact_x ? x - p.LastX : 0.0;
  g.speedRemainderY = exact_y ? y - p.LastY : 0.0;
}

void ApplyGlobalButtonMap(MouseFilterGlobals& g, MOUSE_INPUT_DATA& p) {
  Lock lock(g, KERNEL_LOCK_GLOBAL_MAP);
  ApplyTable(g, g.globalTable, g.globalCount, p);
}

void ApplyDeviceButtonMap(MouseFilterGlobals& g, const MfFilterDevice& device, MOUSE_INPUT_DATA& p) {
  Lock lock(g, KERNEL_LOCK_KEY_LIST);
  DeviceKeyNode* node = FindNode(g, device.key);
  if (node != nullptr) ApplyTable(g, node->table, node->count, p);
}

void MouseFilterServiceCallback(MouseFilterGlobals& g, MfFilterDevice& device, MOUSE_INPUT_DATA* first,
                                MOUSE_INPUT_DATA* end, uint32_t* consumed) {
  *consumed = 0;
  if (first == nullptr || end <= first) return;
  const uint32_t n = static_cast<uint32_t>(end - first);
  if (!g.kernel->AcquireRemoveLock(g.kernel->context, device.kernelDevice)) {
    // The stack is going away: the packets have nowhere to go and must not come back.
    *consumed = n;
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    // Worked on a copy: a packet the class does not take stays as the port delivered it.
    MOUSE_INPUT_DATA p = first[i];
    bool withheld;
    int32_t releasedX;
    int32_t releasedY;
    MOUSE_INPUT_DATA before;
    MOUSE_INPUT_DATA seen;
    {
      Lock lock(g, KERNEL_LOCK_GLOBAL_MAP);
      const int32_t heldX = g.heldX;
      const int32_t heldY = g.heldY;
      before = g.previousPacket;
      withheld = RateReducer(g, p);
      // A packet that goes on either left the held motion alone or took all of it.
      releasedX = withheld || g.heldX != 0 ? 0 : heldX;
      releasedY = withheld || g.heldY != 0 ? 0 : heldY;
      g.previousPacket = p;
      seen = p;
      if (!withheld) {
        SpeedScaler(g, p);
        ApplyTable(g, g.globalTable, g.globalCount, p);
      }
    }
    if (withheld) {
      // Its motion now travels with a later packet; the port must not deliver it again.
      ++*consumed;
      continue;
    }
    ApplyDeviceButtonMap(g, device, p);
    uint32_t taken = 0;
    g.kernel->CallClassService(g.kernel->context, device.kernelDevice, &p, &p + 1, &taken);
    if (taken == 0) {
      // Class queue full: the port keeps this packet and the rest and delivers them again as
      // they came. The held motion this packet took waits for the next pass, and the packet
      // must not count as already seen: a button change coming back would otherwise look
      // unchanged and could be withheld, and the change lost.
      Lock lock(g, KERNEL_LOCK_GLOBAL_MAP);
      g.heldX = SaturatedAdd(g.heldX, releasedX);
      g.heldY = SaturatedAdd(g.heldY, releasedY);
      if (SamePacket(g.previousPacket, seen)) g.previousPacket = before;
      break;
    }
    *consumed += 1;
  }
  g.kernel->ReleaseRemoveLock(g.kernel->context, device.kernelDevice);
}

void MouseFilterReadComplete(MouseFilterGlobals& g, const MfFilterDevice& device, void* records, uint64_t length) {
  if (records == nullptr) return;
  auto* p = static_cast<MOUSE_INPUT_DATA*>(records);
  const uint64_t n = length / sizeof(MOUSE_INPUT_DATA);
  for (uint64_t i = 0; i < n; ++i) {
    ApplyGlobalButtonMap(g, p[i]);
    ApplyDeviceButtonMap(g, device, p[i]);
  }
}

}  // namespace moufiltr

using namespace moufiltr;

extern "C" {

MouseFilterGlobals* MfCoreInitialize(const KernelInterface* kernel) {
  auto* g =
      static_cast<MouseFilterGlobals*>(kernel->AllocatePool(kernel->context, sizeof(MouseFilterGlobals), kPoolTag));
  if (g == nullptr) return nullptr;
  Zero(g, sizeof *g);
  g->kernel = kernel;
  g->speedFactor = 1.0;
  g->rateFactor = 1.0;
  g->rateAccumulator = 1.0;
  return g;
}

void MfCoreUnload(MouseFilterGlobals* g) {
  if (g == nullptr) return;
  {
    Lock lock(*g, KERNEL_LOCK_GLOBAL_MAP);
    ReleaseTable(*g, g->globalTable, g->globalCount);
    g->globalTable = nullptr;
    g->globalCount = 0;
  }
  {
    Lock lock(*g, KERNEL_LOCK_KEY_LIST);
    Dereference(*g, g->globalNotifyEvent1);
    Dereference(*g, g->globalNotifyEvent2);
    g->globalNotifyEvent1 = g->globalNotifyEvent2 = nullptr;
    DeviceKeyNode* node = g->nodeHead;
    while (node != nullptr) {
      ReleaseTable(*g, node->table, node->count);
      Dereference(*g, node->notifyEvent1);
      Dereference(*g, node->notifyEvent2);
      DeviceKeyNode* next = node->next;
      g->kernel->FreePool(g->kernel->context, node, kPoolTag);
      node = next;
    }
    g->nodeHead = g->nodeTail = nullptr;
    g->nodeCount = 0;
  }
  const KernelInterface* kernel = g->kernel;
  kernel->FreePool(kernel->context, g, kPoolTag);
}

void MfCoreParseHardwareId(const uint16_t* text, size_t chars, DeviceKey* key) { ParseHardwareId(text, chars, key); }

void MfCoreDeviceAdded(MouseFilterGlobals* g, MfFilterDevice* device) {
  Lock lock(*g, KERNEL_LOCK_KEY_LIST);
  if (!device->listed) {
    device->previous = nullptr;
    device->next = g->deviceHead;
    if (g->deviceHead != nullptr) g->deviceHead->previous = device;
    g->deviceHead = device;
    device->listed = 1;
  }
  ++g->deviceCount;
  Signal(*g, g->globalNotifyEvent1);
  Signal(*g, g->globalNotifyEvent2);
  UpdateKeyAttachCountLocked(*g, *device, true);
}

void MfCoreDeviceRemoved(MouseFilterGlobals* g, MfFilterDevice* device) {
  Lock lock(*g, KERNEL_LOCK_KEY_LIST);
  if (!device->listed) return;
  if (device->previous != nullptr) {
    device->previous->next = device->next;
  } else {
    g->deviceHead = device->next;
  }
  if (device->next != nullptr) device->next->previous = device->previous;
  device->next = device->previous = nullptr;
  device->listed = 0;
  device->connected = 0;
  --g->deviceCount;
  Signal(*g, g->globalNotifyEvent1);
  Signal(*g, g->globalNotifyEvent2);
  UpdateKeyAttachCountLocked(*g, *device, false);
}

int32_t MfCoreConnect(MouseFilterGlobals* g, MfFilterDevice* device, uint32_t length) {
  Lock lock(*g, KERNEL_LOCK_KEY_LIST);
  if (device->connected) return STATUS_SHARING_VIOLATION;
  if (length < MOUFILTR_CONNECT_DATA_BYTES) return STATUS_INVALID_PARAMETER;
  return STATUS_SUCCESS;
}

void MfCoreConnected(MouseFilterGlobals* g, MfFilterDevice* device) {
  Lock lock(*g, KERNEL_LOCK_KEY_LIST);
  device->connected = 1;
}

int32_t MfCoreControl(MouseFilterGlobals* g, void* request, uint32_t code, const void* input, uint32_t inputLength,
                      void* output, uint32_t outputLength, uint32_t* information) {
  return MouseFilterControlIoctl(*g, request, code, input, inputLength, output, outputLength, information);
}

void MfCoreServiceCallback(MouseFilterGlobals* g, MfFilterDevice* device, void* first, void* end, uint32_t* consumed) {
  MouseFilterServiceCallback(*g, *device, static_cast<MOUSE_INPUT_DATA*>(first), static_cast<MOUSE_INPUT_DATA*>(end),
                             consumed);
}

void MfCoreReadComplete(MouseFilterGlobals* g, MfFilterDevice* device, void* records, uint64_t length) {
  MouseFilterReadComplete(*g, *device, records, length);
}

}  // extern "C"

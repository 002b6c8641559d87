// Cost of the mouse filter's service callback per packet, for a burst as a port driver delivers
// it, with the configuration program's ten-entry button map, a per-device map, the rate reducer
// and the speed scaler all on.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "driver/moufiltr/moufiltr.h"
#include "platform/kernel/standin.h"

namespace {

using kavulo::kernel::RequestEvents;
using kavulo::kernel::StandInKernel;
using moufiltr::MOUSE_INPUT_DATA;

class CountingClass : public kavulo::kernel::KernelDevice {
 public:
  uint64_t packets = 0;
  void CallClassService(void* first, void* end, uint32_t* consumed) override {
    auto n = static_cast<uint32_t>(static_cast<MOUSE_INPUT_DATA*>(end) - static_cast<MOUSE_INPUT_DATA*>(first));
    packets += n;
    *consumed = n;
  }
};

uint32_t Control(MouseFilterGlobals* g, RequestEvents* events, uint32_t code, const void* in, uint32_t size) {
  uint32_t info = 0;
  return static_cast<uint32_t>(MfCoreControl(g, events, code, in, size, nullptr, 0, &info));
}

void BM_ServiceCallbackBurst(benchmark::State& state) {
  const auto burst = static_cast<size_t>(state.range(0));
  StandInKernel kernel;
  MouseFilterGlobals* g = MfCoreInitialize(kernel.interface());
  RequestEvents events;
  auto button4 = std::make_shared<kavulo::Event>(kavulo::Event::Reset::Auto);
  events.events.push_back({4, button4});

  CountingClass cls;
  MfFilterDevice device{};
  device.kernelDevice = &cls;
  const char16_t id[] = u"HID\\VID_1A2B&PID_3C4D&REV_0100";
  uint16_t text[64] = {};
  for (size_t i = 0; id[i] != 0; ++i) text[i] = id[i];
  MfCoreParseHardwareId(text, 64, &device.key);
  MfCoreDeviceAdded(g, &device);
  MfCoreConnect(g, &device, 16);
  MfCoreConnected(g, &device);

  // The configuration program's table: left and right kept, button 4 dropped with an event.
  const uint16_t masks[10] = {0x0001, 0x0004, 0x0010, 0x0040, 0x0100, 0x0002, 0x0008, 0x0020, 0x0080, 0x0200};
  ButtonMapEntry table[10] = {};
  for (int i = 0; i < 10; ++i) {
    table[i].matchMask = masks[i];
    if (masks[i] & 0x00C0) {
      table[i].action = ButtonMapActionDrop;
      table[i].hasEvent = 1;
      table[i].event = 4;
    }
  }
  Control(g, &events, IOCTL_MOUFILTER_SET_BUTTON_MAP, table, sizeof table);
  DeviceKey key = device.key;
  Control(g, &events, IOCTL_MOUFILTER_SELECT_DEVICE, &key, sizeof key);
  ButtonMapEntry node_entry{};
  node_entry.action = ButtonMapActionReplace;
  node_entry.matchMask = 0x0010;
  node_entry.replaceFlags = 0x0001;
  Control(g, &events, IOCTL_MOUFILTER_SET_BUTTON_MAP, &node_entry, sizeof node_entry);
  double rate = 0.5, speed = 1.5;
  Control(g, &events, IOCTL_MOUFILTER_SET_RATE_FACTOR, &rate, 8);
  Control(g, &events, IOCTL_MOUFILTER_SET_SPEED_FACTOR, &speed, 8);

  std::vector<MOUSE_INPUT_DATA> packets(burst);
  for (size_t i = 0; i < burst; ++i) {
    MOUSE_INPUT_DATA& p = packets[i];
    std::memset(&p, 0, sizeof p);
    p.LastX = static_cast<int32_t>(i % 7) - 3;
    p.LastY = static_cast<int32_t>(i % 5) - 2;
    if (i % 16 == 4) p.ButtonFlags = 0x0001;
    if (i % 16 == 12) p.ButtonFlags = 0x0002;
    if (i % 64 == 32) p.ButtonFlags = 0x0040;
  }
  std::vector<MOUSE_INPUT_DATA> work(burst);
  uint8_t old = kavulo::kernel::RaiseLevel(kavulo::kernel::DISPATCH_LEVEL);
  for (auto _ : state) {
    work = packets;
    uint32_t consumed = 0;
    MfCoreServiceCallback(g, &device, work.data(), work.data() + work.size(), &consumed);
    benchmark::DoNotOptimize(consumed);
  }
  kavulo::kernel::LowerLevel(old);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * burst));
  state.counters["delivered"] =
      benchmark::Counter(static_cast<double>(cls.packets), benchmark::Counter::kAvgIterations);
  MfCoreDeviceRemoved(g, &device);
  MfCoreUnload(g);
}
BENCHMARK(BM_ServiceCallbackBurst)->Arg(8)->Arg(64)->Arg(256);

}  // namespace

#pragma once
// A simulated mouse device stack for an upper filter driver: the physical device with its
// hardware ids, the port driver below (a mouse that produces packets, keeps what the class did
// not consume and delivers it again, answers start, read, power and remove), and the mouse class
// driver above (connects with its service callback and records every packet it receives).
// Requests travel top-down: class → filter (when one is attached) → port.
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/standin.h"

namespace kavulo::kernel {

// The mouse record of the class interface (24 bytes).
struct MouseInputData {
  uint16_t UnitId;
  uint16_t Flags;
  uint16_t ButtonFlags;
  uint16_t ButtonData;
  uint32_t RawButtons;
  int32_t LastX;
  int32_t LastY;
  uint32_t ExtraInformation;
};
static_assert(sizeof(MouseInputData) == 24);

using ClassServiceRoutine = void (*)(void* class_device, MouseInputData* start, MouseInputData* end,
                                     uint32_t* consumed);
struct ConnectData {
  void* ClassDeviceObject;
  ClassServiceRoutine ClassService;
};
static_assert(sizeof(ConnectData) == 16);

// The port's interrupt hook: returns whether the byte was handled; *continue_processing tells
// the port whether to go on with its own processing.
using IsrHookRoutine = bool (*)(void* context, MouseInputData* current, void* output, uint8_t status_byte,
                                uint8_t* byte, bool* continue_processing, void* state, void* reset_substate);
struct MouseHook {
  void* Context;
  IsrHookRoutine IsrRoutine;
  void* IsrWritePort;
  void* QueueMousePacket;
  void* CallContext;
};
static_assert(sizeof(MouseHook) == 40);

inline constexpr uint32_t IOCTL_INTERNAL_MOUSE_CONNECT = 0x0F0203;
inline constexpr uint32_t IOCTL_INTERNAL_MOUSE_DISCONNECT = 0x0F0403;
inline constexpr uint32_t IOCTL_INTERNAL_I8042_HOOK_MOUSE = 0x0F3FC3;

inline constexpr int32_t STATUS_SUCCESS = 0;
inline constexpr int32_t STATUS_PENDING = 0x103;
inline constexpr int32_t STATUS_BUFFER_TOO_SMALL = static_cast<int32_t>(0xC0000023);
inline constexpr int32_t STATUS_DEVICE_NOT_CONNECTED = static_cast<int32_t>(0xC000009D);

enum class Major { Create, Close, Cleanup, Read, DeviceControl, InternalDeviceControl, Power, Pnp };
inline constexpr uint8_t IRP_MN_START_DEVICE = 0x00;
inline constexpr uint8_t IRP_MN_REMOVE_DEVICE = 0x02;
inline constexpr uint8_t IRP_MN_SURPRISE_REMOVAL = 0x17;

// One request on its way down the stack.
struct StackRequest {
  Major major = Major::Create;
  uint8_t minor = 0;
  uint32_t code = 0;
  void* buffer = nullptr;
  uint32_t length = 0;
  // False when the request has no stack location left below the filter.
  bool lower_location = true;
  int32_t status = 0;
  uint64_t information = 0;
  bool pending_returned = false;
  // Set by the filter before it passes the request down; the port calls it on completion
  // (possibly on another thread), with the request's final status and information.
  std::function<void(StackRequest&)> completion;
};

class MouseStack;

class UpperFilterDriver {
 public:
  virtual ~UpperFilterDriver() = default;
  // Called when the stack arrives; the filter attaches with MouseStack::Attach. A failure keeps
  // the filter out of this stack.
  virtual int32_t AddDevice(MouseStack& stack) = 0;
  // Every request sent to the filter device of `stack`.
  virtual int32_t Dispatch(MouseStack& stack, StackRequest& request) = 0;
};

class MouseStack {
 public:
  // `hardware_ids`: the physical device's hardware-id list, first id first.
  MouseStack(StandInKernel& kernel, std::vector<std::u16string> hardware_ids, UpperFilterDriver* filter);
  ~MouseStack();
  MouseStack(const MouseStack&) = delete;
  MouseStack& operator=(const MouseStack&) = delete;

  // --- what the I/O manager and the class driver do ---
  int32_t Add();  // the filter's AddDevice (success when there is no filter)
  int32_t Start();
  int32_t ConnectClass();
  int32_t Send(StackRequest& request);  // to the top of the stack
  // The class reads: returns the status; the records it got (after the filter) go to read_records().
  int32_t ClassRead(uint32_t record_capacity);
  int32_t Remove();

  // --- the simulated mouse ---
  // The port delivers its kept packets and these through the connected service callback at
  // dispatch level; returns the number the service reported consumed. What is not consumed stays
  // with the port and is delivered first next time.
  uint32_t Produce(std::span<const MouseInputData> packets);
  size_t KeptPackets() const;
  // Records the port returns on the next read.
  void QueueReadRecords(std::vector<MouseInputData> records) { read_queue_ = std::move(records); }
  // Runs the port's interrupt handling for one byte through the hook in force.
  bool Interrupt(uint8_t byte, bool* continue_processing);

  // --- the class driver's side ---
  std::vector<MouseInputData> received() const;
  std::vector<MouseInputData> read_records() const { return read_records_; }
  int service_calls() const;
  // At most this many packets are taken per service call (a full class queue); -1 all.
  void set_class_capacity(int packets) { class_capacity_ = packets; }

  // --- port behaviour for tests ---
  void set_start_status(int32_t status, bool pend) { start_status_ = status, pend_start_ = pend; }
  void set_hardware_id_status(int32_t status) { hardware_id_status_ = status; }
  void set_attach_fails(bool fails) { attach_fails_ = fails; }
  int power_requests() const { return power_requests_; }
  bool removed() const { return removed_; }

  // --- what the filter uses ---
  // IoAttachDeviceToDeviceStack / IoDetachDevice.
  bool Attach(KernelDevice* filter_device);
  void Detach();
  KernelDevice* filter_device() const { return filter_device_; }
  // IoGetDeviceProperty(DevicePropertyHardwareID): the list as UTF-16 strings, each ended by a
  // zero, the list ended by one more.
  int32_t QueryHardwareId(void* buffer, uint32_t size, uint32_t* result_length) const;
  // IoCallDriver to the port.
  int32_t CallLower(StackRequest& request);
  StandInKernel& kernel() { return kernel_; }

 private:
  static void ClassServiceThunk(void* class_device, MouseInputData* start, MouseInputData* end, uint32_t* consumed);
  StandInKernel& kernel_;
  std::vector<std::u16string> hardware_ids_;
  UpperFilterDriver* filter_;
  KernelDevice* filter_device_ = nullptr;
  bool attach_fails_ = false;
  int32_t hardware_id_status_ = STATUS_SUCCESS;
  int32_t start_status_ = STATUS_SUCCESS;
  bool pend_start_ = false;
  std::thread completer_;
  ConnectData port_connect_{};
  MouseHook port_hook_{};
  bool connected_ = false;
  bool removed_ = false;
  int power_requests_ = 0;
  std::vector<MouseInputData> kept_;
  std::vector<MouseInputData> read_queue_;
  std::vector<MouseInputData> read_records_;
  mutable std::mutex class_mu_;
  std::vector<MouseInputData> received_;
  int service_calls_ = 0;
  int class_capacity_ = -1;
};

}  // namespace kavulo::kernel

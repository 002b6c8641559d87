#include "platform/kernel/mouse_stack.h"

#include <algorithm>
#include <cstring>

namespace kavulo::kernel {

MouseStack::MouseStack(StandInKernel& kernel, std::vector<std::u16string> hardware_ids, UpperFilterDriver* filter)
    : kernel_(kernel), hardware_ids_(std::move(hardware_ids)), filter_(filter) {}

MouseStack::~MouseStack() {
  if (completer_.joinable()) completer_.join();
}

int32_t MouseStack::Add() { return filter_ == nullptr ? STATUS_SUCCESS : filter_->AddDevice(*this); }

int32_t MouseStack::Send(StackRequest& request) {
  if (filter_device_ != nullptr) return filter_->Dispatch(*this, request);
  return CallLower(request);
}

int32_t MouseStack::Start() {
  StackRequest request;
  request.major = Major::Pnp;
  request.minor = IRP_MN_START_DEVICE;
  int32_t status = Send(request);
  // The PnP manager waits for a pended start; the port's completer writes into this request.
  if (status == STATUS_PENDING) {
    if (completer_.joinable()) completer_.join();
    status = request.status;
  }
  return status;
}

int32_t MouseStack::ConnectClass() {
  ConnectData data{this, &MouseStack::ClassServiceThunk};
  StackRequest request;
  request.major = Major::InternalDeviceControl;
  request.code = IOCTL_INTERNAL_MOUSE_CONNECT;
  request.buffer = &data;
  request.length = sizeof data;
  return Send(request);
}

int32_t MouseStack::ClassRead(uint32_t record_capacity) {
  std::vector<MouseInputData> buffer(record_capacity);
  StackRequest request;
  request.major = Major::Read;
  request.buffer = buffer.data();
  request.length = static_cast<uint32_t>(buffer.size() * sizeof(MouseInputData));
  int32_t status = Send(request);
  size_t n = std::min<size_t>(request.information / sizeof(MouseInputData), buffer.size());
  read_records_.assign(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(n));
  return status;
}

int32_t MouseStack::Remove() {
  StackRequest request;
  request.major = Major::Pnp;
  request.minor = IRP_MN_REMOVE_DEVICE;
  return Send(request);
}

uint32_t MouseStack::Produce(std::span<const MouseInputData> packets) {
  kept_.insert(kept_.end(), packets.begin(), packets.end());
  if (!connected_ || kept_.empty()) return 0;
  uint32_t consumed = 0;
  uint8_t old = RaiseLevel(DISPATCH_LEVEL);
  port_connect_.ClassService(port_connect_.ClassDeviceObject, kept_.data(), kept_.data() + kept_.size(), &consumed);
  LowerLevel(old);
  if (consumed > kept_.size()) KernelFault("service callback consumed more packets than it was given");
  kept_.erase(kept_.begin(), kept_.begin() + consumed);
  return consumed;
}

size_t MouseStack::KeptPackets() const { return kept_.size(); }

bool MouseStack::Interrupt(uint8_t byte, bool* continue_processing) {
  *continue_processing = true;
  if (port_hook_.IsrRoutine == nullptr) return false;
  MouseInputData current{};
  return port_hook_.IsrRoutine(port_hook_.Context, &current, nullptr, 0, &byte, continue_processing, nullptr, nullptr);
}

std::vector<MouseInputData> MouseStack::received() const {
  std::lock_guard lock(class_mu_);
  return received_;
}

int MouseStack::service_calls() const {
  std::lock_guard lock(class_mu_);
  return service_calls_;
}

void MouseStack::ClassServiceThunk(void* class_device, MouseInputData* start, MouseInputData* end, uint32_t* consumed) {
  auto* self = static_cast<MouseStack*>(class_device);
  if (CurrentLevel() != DISPATCH_LEVEL) KernelFault("class service entered below dispatch level");
  std::lock_guard lock(self->class_mu_);
  ++self->service_calls_;
  size_t n = static_cast<size_t>(end - start);
  if (self->class_capacity_ >= 0) n = std::min(n, static_cast<size_t>(self->class_capacity_));
  self->received_.insert(self->received_.end(), start, start + n);
  *consumed = static_cast<uint32_t>(n);
}

bool MouseStack::Attach(KernelDevice* filter_device) {
  if (attach_fails_) return false;
  filter_device_ = filter_device;
  return true;
}

void MouseStack::Detach() { filter_device_ = nullptr; }

int32_t MouseStack::QueryHardwareId(void* buffer, uint32_t size, uint32_t* result_length) const {
  if (hardware_id_status_ != STATUS_SUCCESS) return hardware_id_status_;
  std::u16string list;
  for (const auto& id : hardware_ids_) {
    list += id;
    list.push_back(u'\0');
  }
  list.push_back(u'\0');
  uint32_t bytes = static_cast<uint32_t>(list.size() * sizeof(char16_t));
  *result_length = bytes;
  if (bytes > size) return STATUS_BUFFER_TOO_SMALL;
  std::memcpy(buffer, list.data(), bytes);
  return STATUS_SUCCESS;
}

int32_t MouseStack::CallLower(StackRequest& request) {
  auto complete = [](StackRequest& r) {
    if (r.completion) r.completion(r);
  };
  switch (request.major) {
    case Major::Pnp:
      if (request.minor == IRP_MN_START_DEVICE) {
        if (pend_start_) {
          if (completer_.joinable()) completer_.join();
          // The completion is copied here: the filter may drop the request's own copy as soon
          // as it has been told, while this thread is still returning from the call.
          completer_ = std::thread([this, &request, done = request.completion] {
            request.status = start_status_;
            if (done) done(request);
          });
          return STATUS_PENDING;
        }
        request.status = start_status_;
        complete(request);
        return request.status;
      }
      if (request.minor == IRP_MN_REMOVE_DEVICE) {
        removed_ = true;
        connected_ = false;
      }
      request.status = STATUS_SUCCESS;
      complete(request);
      return STATUS_SUCCESS;
    case Major::Power:
      ++power_requests_;
      request.status = STATUS_SUCCESS;
      complete(request);
      return STATUS_SUCCESS;
    case Major::Read: {
      size_t n = std::min<size_t>(read_queue_.size(), request.length / sizeof(MouseInputData));
      if (n > 0) std::memcpy(request.buffer, read_queue_.data(), n * sizeof(MouseInputData));
      read_queue_.clear();
      request.status = STATUS_SUCCESS;
      request.information = n * sizeof(MouseInputData);
      complete(request);
      return STATUS_SUCCESS;
    }
    case Major::InternalDeviceControl:
      if (request.code == IOCTL_INTERNAL_MOUSE_CONNECT && request.length >= sizeof(ConnectData)) {
        std::memcpy(&port_connect_, request.buffer, sizeof port_connect_);
        connected_ = true;
      } else if (request.code == IOCTL_INTERNAL_I8042_HOOK_MOUSE && request.length >= sizeof(MouseHook)) {
        std::memcpy(&port_hook_, request.buffer, sizeof port_hook_);
      }
      request.status = STATUS_SUCCESS;
      complete(request);
      return STATUS_SUCCESS;
    default:
      request.status = STATUS_SUCCESS;
      complete(request);
      return STATUS_SUCCESS;
  }
}

}  // namespace kavulo::kernel

#include "platform/kernel/standin.h"

#include <gtest/gtest.h>

#include <thread>

namespace kavulo::kernel {
namespace {

constexpr uint32_t kTag = StandInKernel::Tag("MFlt");
constexpr uint32_t kOther = StandInKernel::Tag("Othr");

TEST(KernelPool, LedgerCountsBlocksByTagAndFailsOnRequest) {
  StandInKernel k;
  const KernelInterface* ki = k.interface();
  void* a = ki->AllocatePool(ki->context, 24, kTag);
  void* b = ki->AllocatePool(ki->context, 48, kTag);
  void* c = ki->AllocatePool(ki->context, 8, kOther);
  EXPECT_EQ(k.OutstandingBlocks(kTag), 2u);
  EXPECT_EQ(k.OutstandingBlocks(kOther), 1u);
  ki->FreePool(ki->context, a, kTag);
  ki->FreePool(ki->context, b, kTag);
  EXPECT_EQ(k.OutstandingBlocks(kTag), 0u);

  k.FailAllocations(1, 2);  // one succeeds, then two fail, then they succeed again
  void* ok = ki->AllocatePool(ki->context, 8, kTag);
  EXPECT_NE(ok, nullptr);
  EXPECT_EQ(ki->AllocatePool(ki->context, 8, kTag), nullptr);
  EXPECT_EQ(ki->AllocatePool(ki->context, 8, kTag), nullptr);
  void* again = ki->AllocatePool(ki->context, 8, kTag);
  EXPECT_NE(again, nullptr);
  ki->FreePool(ki->context, ok, kTag);
  ki->FreePool(ki->context, again, kTag);
  ki->FreePool(ki->context, c, kOther);
}

TEST(KernelPool, FreeWithWrongTagIsAFault) {
  EXPECT_DEATH(
      {
        StandInKernel k;
        void* a = k.AllocatePool(8, kTag);
        k.FreePool(a, kOther);
      },
      "another tag");
}

TEST(KernelLocks, RaiseToDispatchAndRestore) {
  StandInKernel k;
  const KernelInterface* ki = k.interface();
  EXPECT_EQ(CurrentLevel(), PASSIVE_LEVEL);
  uint8_t old = ki->AcquireLock(ki->context, KERNEL_LOCK_KEY_LIST);
  EXPECT_EQ(CurrentLevel(), DISPATCH_LEVEL);
  ki->ReleaseLock(ki->context, KERNEL_LOCK_KEY_LIST, old);
  EXPECT_EQ(CurrentLevel(), PASSIVE_LEVEL);
  old = ki->AcquireLock(ki->context, KERNEL_LOCK_GLOBAL_MAP);
  ki->ReleaseLock(ki->context, KERNEL_LOCK_GLOBAL_MAP, old);
}

TEST(KernelLocks, HoldingBothLocksIsAFault) {
  EXPECT_DEATH(
      {
        StandInKernel k;
        const KernelInterface* ki = k.interface();
        ki->AcquireLock(ki->context, KERNEL_LOCK_GLOBAL_MAP);
        ki->AcquireLock(ki->context, KERNEL_LOCK_KEY_LIST);
      },
      "key-list lock taken while global-map lock is held");
}

TEST(KernelLocks, CallingTheClassUnderASpinLockIsAFault) {
  struct Class : KernelDevice {
    void CallClassService(void*, void*, uint32_t* consumed) override { *consumed = 1; }
  } device;
  StandInKernel k;
  const KernelInterface* ki = k.interface();
  uint8_t record[24] = {};
  uint32_t consumed = 0;
  uint8_t old = ki->RaiseToDispatch(ki->context);
  ki->CallClassService(ki->context, &device, record, record + 24, &consumed);
  EXPECT_EQ(consumed, 1u);
  ki->LowerLevel(ki->context, old);
  EXPECT_DEATH(
      {
        ki->AcquireLock(ki->context, KERNEL_LOCK_KEY_LIST);
        ki->CallClassService(ki->context, &device, record, record + 24, &consumed);
      },
      "class service called with a spin lock held");
}

TEST(KernelLocks, LockExcludesOtherThreads) {
  StandInKernel k;
  const KernelInterface* ki = k.interface();
  int counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      uint8_t old = ki->AcquireLock(ki->context, KERNEL_LOCK_KEY_LIST);
      ++counter;
      ki->ReleaseLock(ki->context, KERNEL_LOCK_KEY_LIST, old);
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 40000);
}

TEST(KernelEvents, ReferencesResolveOnlyTheRequestsHandles) {
  StandInKernel k;
  const KernelInterface* ki = k.interface();
  auto event = std::make_shared<kavulo::Event>(kavulo::Event::Reset::Auto);
  RequestEvents request;
  request.events.push_back({0x40, event});
  void* object = nullptr;
  EXPECT_EQ(ki->ReferenceEvent(ki->context, &request, 0x44, &object), STATUS_INVALID_HANDLE);
  EXPECT_EQ(ki->ReferenceEvent(ki->context, nullptr, 0x40, &object), STATUS_INVALID_HANDLE);
  EXPECT_EQ(object, nullptr);
  ASSERT_EQ(ki->ReferenceEvent(ki->context, &request, 0x40, &object), 0);
  void* second = nullptr;
  ASSERT_EQ(ki->ReferenceEvent(ki->context, &request, 0x40, &second), 0);
  EXPECT_EQ(object, second);
  EXPECT_EQ(k.ReferencedEvents(), 2u);
  ki->SignalEvent(ki->context, object);
  EXPECT_TRUE(event->Wait(0));
  ki->DereferenceEvent(ki->context, object);
  ki->DereferenceEvent(ki->context, second);
  EXPECT_EQ(k.ReferencedEvents(), 0u);
}

TEST(KernelEvents, HandlesAreReferencedAtPassiveLevelOnly) {
  EXPECT_DEATH(
      {
        StandInKernel k;
        RequestEvents request;
        void* object = nullptr;
        RaiseLevel(DISPATCH_LEVEL);
        k.ReferenceEvent(&request, 1, &object);
      },
      "above passive level");
}

TEST(KernelRemoveLock, RemovalWaitsForHoldersAndRefusesNewOnes) {
  RemoveLock lock;
  ASSERT_TRUE(lock.Acquire());  // the remove request's own hold
  ASSERT_TRUE(lock.Acquire());  // a packet in flight
  std::atomic<bool> removed{false};
  std::thread remover([&] {
    lock.ReleaseAndWait();
    removed = true;
  });
  while (lock.Acquire()) lock.Release();  // until removal has begun
  EXPECT_FALSE(removed.load());
  lock.Release();
  remover.join();
  EXPECT_TRUE(removed.load());
  EXPECT_FALSE(lock.Acquire());
}

}  // namespace
}  // namespace kavulo::kernel

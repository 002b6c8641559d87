#ifndef KAVULO_PLATFORM_KERNEL_KERNEL_INTERFACE_H
#define KAVULO_PLATFORM_KERNEL_KERNEL_INTERFACE_H
/*
 * The narrow kernel interface a filter-driver core is written against. It is plain C and
 * freestanding so that the same core links into the Windows kernel image and into the Linux
 * stand-in (platform/kernel/standin.h). Every call takes the `context` of the table it came from.
 *
 * Levels follow the processor levels of the kernel: 0 passive, 2 dispatch.
 * Devices are the kernel layer's own filter devices, handed through as opaque pointers.
 */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KERNEL_LEVEL_PASSIVE 0
#define KERNEL_LEVEL_DISPATCH 2

/* The two spin locks of a filter driver; a core never holds both at once. */
#define KERNEL_LOCK_GLOBAL_MAP 0
#define KERNEL_LOCK_KEY_LIST 1

typedef struct KernelInterface {
  void* context;

  /* Non-paged pool, tagged. Free must be given the tag the block was allocated with. */
  void* (*AllocatePool)(void* context, size_t size, uint32_t tag);
  void (*FreePool)(void* context, void* block, uint32_t tag);

  /* Takes a reference on the event that `handle` names for the sender of `request` (passive
   * level only). Returns a status (negative: no reference, *object untouched). */
  int32_t (*ReferenceEvent)(void* context, void* request, uint64_t handle, void** object);
  void (*DereferenceEvent)(void* context, void* object);
  /* Signals a referenced event: no priority boost, no wait. Callable up to dispatch level. */
  void (*SignalEvent)(void* context, void* object);

  /* Spin locks raise to dispatch level and return the level to restore. */
  uint8_t (*AcquireLock)(void* context, int which);
  void (*ReleaseLock)(void* context, int which, uint8_t old_level);
  uint8_t (*RaiseToDispatch)(void* context);
  void (*LowerLevel)(void* context, uint8_t old_level);

  /* Remove lock of a filter device: while held, the device and its class connection stay.
   * Acquire fails (returns 0) once removal has begun. */
  int (*AcquireRemoveLock)(void* context, void* device);
  void (*ReleaseRemoveLock)(void* context, void* device);

  /* Calls the class service saved from the device's class connection with the range
   * [first, end) of 24-byte mouse records; *consumed receives what the class took. */
  void (*CallClassService)(void* context, void* device, void* first, void* end, uint32_t* consumed);
} KernelInterface;

#ifdef __cplusplus
}
#endif

#endif

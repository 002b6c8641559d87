/*
 * The Windows kernel layer of Mou_Quendal3.sys: driver entry and unload, the filter devices in
 * the mouse stacks, request routing, and the kernel interface the core runs on. Every decision
 * about packets and control requests is the core's (moufiltr_core.h).
 */
#include <ntifs.h>
#include <kbdmou.h>
#include <ntddmou.h>
#include <ntdd8042.h>

#include "driver/moufiltr/moufiltr_core.h"

_Static_assert(sizeof(MOUSE_INPUT_DATA) == MOUFILTR_MOUSE_RECORD_BYTES, "mouse record layout");
_Static_assert(sizeof(CONNECT_DATA) == MOUFILTR_CONNECT_DATA_BYTES, "connect data layout");
_Static_assert(sizeof(INTERNAL_I8042_HOOK_MOUSE) == MOUFILTR_I8042_HOOK_BYTES, "hook layout");

typedef struct FILTER_DEVICE_EXTENSION {
  PDEVICE_OBJECT Self;
  PDEVICE_OBJECT Pdo;
  PDEVICE_OBJECT LowerDevice;
  CONNECT_DATA UpperConnectData;
  PVOID UpperContext;
  PI8042_MOUSE_ISR UpperIsrHook;
  PI8042_ISR_WRITE_PORT IsrWritePort;
  PI8042_QUEUE_PACKET QueueMousePacket;
  PVOID CallContext;
  IO_REMOVE_LOCK RemoveLock;
  MfFilterDevice Core; /* holds the device's key */
} FILTER_DEVICE_EXTENSION, *PFILTER_DEVICE_EXTENSION;

typedef VOID (*MOUSE_CLASS_SERVICE)(PVOID ClassDevice, PMOUSE_INPUT_DATA Start, PMOUSE_INPUT_DATA End,
                                    PULONG Consumed);

static MouseFilterGlobals* g_Core;
static PDRIVER_OBJECT g_DriverObject;
static PDEVICE_OBJECT g_ControlDevice;
static BOOLEAN g_LinkCreated;
static KSPIN_LOCK g_GlobalMapLock;
static KSPIN_LOCK g_KeyListLock;
static KernelInterface g_Kernel;

DRIVER_INITIALIZE DriverEntry;
static DRIVER_ADD_DEVICE MouseFilterAddDevice;
static DRIVER_UNLOAD MouseFilterUnload;
static DRIVER_DISPATCH MouseFilterPassThrough;
static DRIVER_DISPATCH MouseFilterCreateClose;
static DRIVER_DISPATCH MouseFilterRead;
static DRIVER_DISPATCH MouseFilterControlIoctl;
static DRIVER_DISPATCH MouseFilterInternalIoctl;
static DRIVER_DISPATCH MouseFilterPower;
static DRIVER_DISPATCH MouseFilterPnp;
static IO_COMPLETION_ROUTINE MouseFilterStartComplete;
static IO_COMPLETION_ROUTINE MouseFilterReadComplete;

/* --- the kernel interface of the core --- */

static void* KiAllocatePool(void* context, size_t size, uint32_t tag) {
  (void)context;
  return ExAllocatePoolWithTag(NonPagedPoolNx, size, tag);
}

static void KiFreePool(void* context, void* block, uint32_t tag) {
  (void)context;
  ExFreePoolWithTag(block, tag);
}

static int32_t KiReferenceEvent(void* context, void* request, uint64_t handle, void** object) {
  PIRP irp = (PIRP)request;
  (void)context;
  return ObReferenceObjectByHandle((HANDLE)(ULONG_PTR)handle, EVENT_ALL_ACCESS, *ExEventObjectType, irp->RequestorMode,
                                   object, NULL);
}

static void KiDereferenceEvent(void* context, void* object) {
  (void)context;
  ObDereferenceObject(object);
}

static void KiSignalEvent(void* context, void* object) {
  (void)context;
  KeSetEvent((PKEVENT)object, IO_NO_INCREMENT, FALSE);
}

static PKSPIN_LOCK KiLock(int which) { return which == KERNEL_LOCK_GLOBAL_MAP ? &g_GlobalMapLock : &g_KeyListLock; }

static uint8_t KiAcquireLock(void* context, int which) {
  (void)context;
  return KeAcquireSpinLockRaiseToDpc(KiLock(which));
}

static void KiReleaseLock(void* context, int which, uint8_t old_level) {
  (void)context;
  KeReleaseSpinLock(KiLock(which), old_level);
}

static uint8_t KiRaiseToDispatch(void* context) {
  (void)context;
  return KeRaiseIrqlToDpcLevel();
}

static void KiLowerLevel(void* context, uint8_t old_level) {
  (void)context;
  KeLowerIrql(old_level);
}

static int KiAcquireRemoveLock(void* context, void* device) {
  (void)context;
  return NT_SUCCESS(IoAcquireRemoveLock(&((PFILTER_DEVICE_EXTENSION)device)->RemoveLock, NULL)) ? 1 : 0;
}

static void KiReleaseRemoveLock(void* context, void* device) {
  (void)context;
  IoReleaseRemoveLock(&((PFILTER_DEVICE_EXTENSION)device)->RemoveLock, NULL);
}

static void KiCallClassService(void* context, void* device, void* first, void* end, uint32_t* consumed) {
  PFILTER_DEVICE_EXTENSION ext = (PFILTER_DEVICE_EXTENSION)device;
  ULONG taken = 0;
  (void)context;
  ((MOUSE_CLASS_SERVICE)ext->UpperConnectData.ClassService)(ext->UpperConnectData.ClassDeviceObject,
                                                            (PMOUSE_INPUT_DATA)first, (PMOUSE_INPUT_DATA)end, &taken);
  *consumed = taken;
}

/* --- helpers --- */

static NTSTATUS CompleteRequest(PIRP Irp, NTSTATUS status) {
  Irp->IoStatus.Status = status;
  Irp->IoStatus.Information = 0;
  IoCompleteRequest(Irp, IO_NO_INCREMENT);
  return status;
}

/* Only the system and administrators get full access; interactive users may read and write
 * (send control codes); nobody else may open the device. */
static NTSTATUS SecureControlDevice(PDEVICE_OBJECT device) {
  SECURITY_DESCRIPTOR sd;
  HANDLE handle = NULL;
  NTSTATUS status;
  PSID system_sid = SeExports->SeLocalSystemSid;
  PSID admins_sid = SeExports->SeAliasAdminsSid;
  PSID interactive_sid = SeExports->SeInteractiveSid;
  ULONG acl_size = sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(ULONG)) + RtlLengthSid(system_sid) +
                   RtlLengthSid(admins_sid) + RtlLengthSid(interactive_sid);
  PACL acl = (PACL)ExAllocatePoolWithTag(NonPagedPoolNx, acl_size, MOUFILTR_POOL_TAG);
  if (acl == NULL) return STATUS_INSUFFICIENT_RESOURCES;
  status = RtlCreateAcl(acl, acl_size, ACL_REVISION);
  if (NT_SUCCESS(status)) status = RtlAddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, system_sid);
  if (NT_SUCCESS(status)) status = RtlAddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, admins_sid);
  if (NT_SUCCESS(status)) {
    status = RtlAddAccessAllowedAce(acl, ACL_REVISION, FILE_GENERIC_READ | FILE_GENERIC_WRITE, interactive_sid);
  }
  if (NT_SUCCESS(status)) status = RtlCreateSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  if (NT_SUCCESS(status)) status = RtlSetDaclSecurityDescriptor(&sd, TRUE, acl, FALSE);
  if (NT_SUCCESS(status)) {
    status = ObOpenObjectByPointer(device, OBJ_KERNEL_HANDLE, NULL, WRITE_DAC, NULL, KernelMode, &handle);
  }
  if (NT_SUCCESS(status)) {
    status = ZwSetSecurityObject(handle, DACL_SECURITY_INFORMATION, &sd);
    ZwClose(handle);
  }
  ExFreePoolWithTag(acl, MOUFILTR_POOL_TAG);
  return status;
}

/* --- entry and unload --- */

NTSTATUS DriverEntry(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPath) {
  UNICODE_STRING device_name;
  UNICODE_STRING link_name;
  PDEVICE_OBJECT control = NULL;
  NTSTATUS status;
  ULONG i;
  (void)RegistryPath;

  KeInitializeSpinLock(&g_GlobalMapLock);
  KeInitializeSpinLock(&g_KeyListLock);
  g_Kernel.context = NULL;
  g_Kernel.AllocatePool = KiAllocatePool;
  g_Kernel.FreePool = KiFreePool;
  g_Kernel.ReferenceEvent = KiReferenceEvent;
  g_Kernel.DereferenceEvent = KiDereferenceEvent;
  g_Kernel.SignalEvent = KiSignalEvent;
  g_Kernel.AcquireLock = KiAcquireLock;
  g_Kernel.ReleaseLock = KiReleaseLock;
  g_Kernel.RaiseToDispatch = KiRaiseToDispatch;
  g_Kernel.LowerLevel = KiLowerLevel;
  g_Kernel.AcquireRemoveLock = KiAcquireRemoveLock;
  g_Kernel.ReleaseRemoveLock = KiReleaseRemoveLock;
  g_Kernel.CallClassService = KiCallClassService;
  g_Core = MfCoreInitialize(&g_Kernel);
  if (g_Core == NULL) return STATUS_INSUFFICIENT_RESOURCES;
  g_DriverObject = DriverObject;
  g_ControlDevice = NULL;
  g_LinkCreated = FALSE;

  for (i = 0; i <= IRP_MJ_MAXIMUM_FUNCTION; ++i) DriverObject->MajorFunction[i] = MouseFilterPassThrough;
  DriverObject->MajorFunction[IRP_MJ_CREATE] = MouseFilterCreateClose;
  DriverObject->MajorFunction[IRP_MJ_CLOSE] = MouseFilterCreateClose;
  DriverObject->MajorFunction[IRP_MJ_READ] = MouseFilterRead;
  DriverObject->MajorFunction[IRP_MJ_DEVICE_CONTROL] = MouseFilterControlIoctl;
  DriverObject->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = MouseFilterInternalIoctl;
  DriverObject->MajorFunction[IRP_MJ_POWER] = MouseFilterPower;
  DriverObject->MajorFunction[IRP_MJ_PNP] = MouseFilterPnp;
  DriverObject->DriverUnload = MouseFilterUnload;
  DriverObject->DriverExtension->AddDevice = MouseFilterAddDevice;

  /* Without a control device the driver still filters, with the defaults. */
  RtlInitUnicodeString(&device_name, L"\\Device\\MouFiltr_Zol");
  status = IoCreateDevice(DriverObject, 0, &device_name, FILE_DEVICE_UNKNOWN, FILE_DEVICE_SECURE_OPEN, FALSE, &control);
  if (!NT_SUCCESS(status)) return STATUS_SUCCESS;
  if (!NT_SUCCESS(SecureControlDevice(control))) {
    IoDeleteDevice(control);
    return STATUS_SUCCESS;
  }
  g_ControlDevice = control;
  RtlInitUnicodeString(&link_name, L"\\DosDevices\\MouFiltr_Zol");
  status = IoCreateSymbolicLink(&link_name, &device_name);
  if (!NT_SUCCESS(status)) {
    IoDeleteDevice(control);
    g_ControlDevice = NULL;
    return STATUS_SUCCESS;
  }
  g_LinkCreated = TRUE;
  control->Flags |= DO_BUFFERED_IO;
  control->Flags &= ~DO_DEVICE_INITIALIZING;
  return STATUS_SUCCESS;
}

static VOID MouseFilterUnload(PDRIVER_OBJECT DriverObject) {
  UNICODE_STRING link_name;
  (void)DriverObject;
  if (g_LinkCreated) {
    RtlInitUnicodeString(&link_name, L"\\DosDevices\\MouFiltr_Zol");
    IoDeleteSymbolicLink(&link_name);
    g_LinkCreated = FALSE;
  }
  if (g_ControlDevice != NULL) {
    IoDeleteDevice(g_ControlDevice);
    g_ControlDevice = NULL;
  }
  MfCoreUnload(g_Core);
  g_Core = NULL;
}

/* --- filter devices --- */

static NTSTATUS MouseFilterAddDevice(PDRIVER_OBJECT DriverObject, PDEVICE_OBJECT Pdo) {
  PDEVICE_OBJECT device = NULL;
  PFILTER_DEVICE_EXTENSION ext;
  WCHAR ids[MOUFILTR_HARDWARE_ID_BYTES / sizeof(WCHAR)];
  ULONG length = 0;
  NTSTATUS status;

  status = IoCreateDevice(DriverObject, sizeof(FILTER_DEVICE_EXTENSION), NULL, FILE_DEVICE_MOUSE, 0, FALSE, &device);
  if (!NT_SUCCESS(status)) return status;
  ext = (PFILTER_DEVICE_EXTENSION)device->DeviceExtension;
  RtlZeroMemory(ext, sizeof *ext);
  ext->LowerDevice = IoAttachDeviceToDeviceStack(device, Pdo);
  if (ext->LowerDevice == NULL) {
    IoDeleteDevice(device);
    return STATUS_DEVICE_NOT_CONNECTED;
  }
  ext->Self = device;
  ext->Pdo = Pdo;
  ext->Core.kernelDevice = ext;
  IoInitializeRemoveLock(&ext->RemoveLock, MOUFILTR_POOL_TAG, 0, 0);
  device->Flags |= DO_BUFFERED_IO | DO_POWER_PAGABLE;
  device->Flags &= ~DO_DEVICE_INITIALIZING;

  RtlZeroMemory(ids, sizeof ids);
  status = IoGetDeviceProperty(Pdo, DevicePropertyHardwareID, sizeof ids, ids, &length);
  if (!NT_SUCCESS(status)) {
    IoDetachDevice(ext->LowerDevice);
    IoDeleteDevice(device);
    return status;
  }
  MfCoreParseHardwareId((const uint16_t*)ids, sizeof ids / sizeof ids[0], &ext->Core.key);
  MfCoreDeviceAdded(g_Core, &ext->Core);
  return status;
}

static NTSTATUS MouseFilterPassThrough(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  PFILTER_DEVICE_EXTENSION ext;
  if (DeviceObject == g_ControlDevice) return CompleteRequest(Irp, STATUS_SUCCESS);
  ext = (PFILTER_DEVICE_EXTENSION)DeviceObject->DeviceExtension;
  IoSkipCurrentIrpStackLocation(Irp);
  return IoCallDriver(ext->LowerDevice, Irp);
}

static NTSTATUS MouseFilterCreateClose(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  return MouseFilterPassThrough(DeviceObject, Irp);
}

static NTSTATUS MouseFilterControlIoctl(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  PIO_STACK_LOCATION stack;
  uint32_t information = 0;
  NTSTATUS status;
  if (DeviceObject != g_ControlDevice) return MouseFilterPassThrough(DeviceObject, Irp);
  stack = IoGetCurrentIrpStackLocation(Irp);
  status = MfCoreControl(g_Core, Irp, stack->Parameters.DeviceIoControl.IoControlCode, Irp->AssociatedIrp.SystemBuffer,
                         stack->Parameters.DeviceIoControl.InputBufferLength, Irp->AssociatedIrp.SystemBuffer,
                         stack->Parameters.DeviceIoControl.OutputBufferLength, &information);
  Irp->IoStatus.Status = status;
  Irp->IoStatus.Information = information;
  IoCompleteRequest(Irp, IO_NO_INCREMENT);
  return status;
}

static VOID MouseFilterServiceCallback(PDEVICE_OBJECT DeviceObject, PMOUSE_INPUT_DATA InputDataStart,
                                       PMOUSE_INPUT_DATA InputDataEnd, PULONG InputDataConsumed) {
  PFILTER_DEVICE_EXTENSION ext = (PFILTER_DEVICE_EXTENSION)DeviceObject->DeviceExtension;
  uint32_t consumed = 0;
  MfCoreServiceCallback(g_Core, &ext->Core, InputDataStart, InputDataEnd, &consumed);
  *InputDataConsumed = consumed;
}

static BOOLEAN NTAPI MouseFilterIsrHook(PVOID IsrContext, PMOUSE_INPUT_DATA CurrentInput, POUTPUT_PACKET CurrentOutput,
                                        UCHAR StatusByte, PUCHAR Byte, PBOOLEAN ContinueProcessing,
                                        PMOUSE_STATE MouseState, PMOUSE_RESET_SUBSTATE ResetSubState) {
  PFILTER_DEVICE_EXTENSION ext = (PFILTER_DEVICE_EXTENSION)((PDEVICE_OBJECT)IsrContext)->DeviceExtension;
  if (ext->UpperIsrHook != NULL) {
    BOOLEAN handled = ext->UpperIsrHook(ext->UpperContext, CurrentInput, CurrentOutput, StatusByte, Byte,
                                        ContinueProcessing, MouseState, ResetSubState);
    if (!handled || !*ContinueProcessing) return handled;
  }
  *ContinueProcessing = TRUE;
  return TRUE;
}

static NTSTATUS MouseFilterInternalIoctl(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  PFILTER_DEVICE_EXTENSION ext;
  PIO_STACK_LOCATION stack;
  NTSTATUS status;
  if (DeviceObject == g_ControlDevice) return CompleteRequest(Irp, STATUS_SUCCESS);
  ext = (PFILTER_DEVICE_EXTENSION)DeviceObject->DeviceExtension;
  stack = IoGetCurrentIrpStackLocation(Irp);
  Irp->IoStatus.Information = 0;
  switch (stack->Parameters.DeviceIoControl.IoControlCode) {
    case IOCTL_INTERNAL_MOUSE_CONNECT: {
      PCONNECT_DATA data;
      status = MfCoreConnect(g_Core, &ext->Core, stack->Parameters.DeviceIoControl.InputBufferLength);
      if (!NT_SUCCESS(status)) return CompleteRequest(Irp, status);
      data = (PCONNECT_DATA)stack->Parameters.DeviceIoControl.Type3InputBuffer;
      ext->UpperConnectData = *data;
      data->ClassDeviceObject = DeviceObject;
      data->ClassService = (PVOID)MouseFilterServiceCallback;
      MfCoreConnected(g_Core, &ext->Core);
      break;
    }
    case IOCTL_INTERNAL_MOUSE_DISCONNECT:
      return CompleteRequest(Irp, STATUS_NOT_IMPLEMENTED);
    case IOCTL_INTERNAL_I8042_HOOK_MOUSE: {
      PINTERNAL_I8042_HOOK_MOUSE hook;
      if (stack->Parameters.DeviceIoControl.InputBufferLength < MOUFILTR_I8042_HOOK_BYTES) {
        return CompleteRequest(Irp, STATUS_INVALID_PARAMETER);
      }
      hook = (PINTERNAL_I8042_HOOK_MOUSE)stack->Parameters.DeviceIoControl.Type3InputBuffer;
      ext->UpperContext = hook->Context;
      hook->Context = DeviceObject;
      if (hook->IsrRoutine != NULL) ext->UpperIsrHook = hook->IsrRoutine;
      hook->IsrRoutine = MouseFilterIsrHook;
      ext->IsrWritePort = hook->IsrWritePort;
      ext->QueueMousePacket = hook->QueueMousePacket;
      ext->CallContext = hook->CallContext;
      break;
    }
    default:
      break;
  }
  IoSkipCurrentIrpStackLocation(Irp);
  return IoCallDriver(ext->LowerDevice, Irp);
}

static NTSTATUS MouseFilterStartComplete(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context) {
  (void)DeviceObject;
  (void)Irp;
  KeSetEvent((PKEVENT)Context, IO_NO_INCREMENT, FALSE);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

static NTSTATUS MouseFilterPnp(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  PFILTER_DEVICE_EXTENSION ext;
  PIO_STACK_LOCATION stack;
  NTSTATUS status;
  if (DeviceObject == g_ControlDevice) return CompleteRequest(Irp, STATUS_SUCCESS);
  ext = (PFILTER_DEVICE_EXTENSION)DeviceObject->DeviceExtension;
  stack = IoGetCurrentIrpStackLocation(Irp);
  status = IoAcquireRemoveLock(&ext->RemoveLock, Irp);
  if (!NT_SUCCESS(status)) return CompleteRequest(Irp, status);
  switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE: {
      KEVENT started;
      KeInitializeEvent(&started, NotificationEvent, FALSE);
      IoCopyCurrentIrpStackLocationToNext(Irp);
      IoSetCompletionRoutine(Irp, MouseFilterStartComplete, &started, TRUE, TRUE, TRUE);
      status = IoCallDriver(ext->LowerDevice, Irp);
      if (status == STATUS_PENDING) {
        KeWaitForSingleObject(&started, Executive, KernelMode, FALSE, NULL);
        status = Irp->IoStatus.Status;
      }
      CompleteRequest(Irp, status);
      IoReleaseRemoveLock(&ext->RemoveLock, Irp);
      return status;
    }
    case IRP_MN_REMOVE_DEVICE: {
      PDEVICE_OBJECT lower = ext->LowerDevice;
      Irp->IoStatus.Status = STATUS_SUCCESS;
      IoSkipCurrentIrpStackLocation(Irp);
      status = IoCallDriver(lower, Irp);
      MfCoreDeviceRemoved(g_Core, &ext->Core);
      /* Packets and injections in flight hold the remove lock. */
      IoReleaseRemoveLockAndWait(&ext->RemoveLock, Irp);
      IoDetachDevice(lower);
      IoDeleteDevice(DeviceObject);
      return status;
    }
    default:
      IoSkipCurrentIrpStackLocation(Irp);
      status = IoCallDriver(ext->LowerDevice, Irp);
      IoReleaseRemoveLock(&ext->RemoveLock, Irp);
      return status;
  }
}

static NTSTATUS MouseFilterPower(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  PFILTER_DEVICE_EXTENSION ext;
  PoStartNextPowerIrp(Irp);
  if (DeviceObject == g_ControlDevice) return CompleteRequest(Irp, STATUS_SUCCESS);
  ext = (PFILTER_DEVICE_EXTENSION)DeviceObject->DeviceExtension;
  IoSkipCurrentIrpStackLocation(Irp);
  return PoCallDriver(ext->LowerDevice, Irp);
}

static NTSTATUS MouseFilterRead(PDEVICE_OBJECT DeviceObject, PIRP Irp) {
  PFILTER_DEVICE_EXTENSION ext;
  if (DeviceObject == g_ControlDevice) return CompleteRequest(Irp, STATUS_SUCCESS);
  if (Irp->CurrentLocation == 1) return CompleteRequest(Irp, STATUS_INVALID_DEVICE_REQUEST);
  ext = (PFILTER_DEVICE_EXTENSION)DeviceObject->DeviceExtension;
  IoCopyCurrentIrpStackLocationToNext(Irp);
  IoSetCompletionRoutine(Irp, MouseFilterReadComplete, DeviceObject, TRUE, TRUE, TRUE);
  return IoCallDriver(ext->LowerDevice, Irp);
}

static NTSTATUS MouseFilterReadComplete(PDEVICE_OBJECT DeviceObject, PIRP Irp, PVOID Context) {
  PFILTER_DEVICE_EXTENSION ext = (PFILTER_DEVICE_EXTENSION)((PDEVICE_OBJECT)Context)->DeviceExtension;
  (void)DeviceObject;
  if (NT_SUCCESS(Irp->IoStatus.Status) && Irp->AssociatedIrp.SystemBuffer != NULL) {
    /* Never past the buffer the reader supplied, whatever length the lower driver reports. */
    ULONG_PTR length = Irp->IoStatus.Information;
    ULONG capacity = IoGetCurrentIrpStackLocation(Irp)->Parameters.Read.Length;
    if (length > capacity) length = capacity;
    MfCoreReadComplete(g_Core, &ext->Core, Irp->AssociatedIrp.SystemBuffer, length);
  }
  if (Irp->PendingReturned) IoMarkIrpPending(Irp);
  return STATUS_SUCCESS;
}

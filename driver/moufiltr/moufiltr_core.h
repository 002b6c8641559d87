#ifndef MOUFILTR_CORE_H
#define MOUFILTR_CORE_H
/*
 * The mouse filter's logic as the kernel layers call it (the Windows layer in C, the stand-in
 * layer in C++). The layer owns the device objects and the requests; the core owns the global
 * state, the key nodes, the tables and every decision about packets and control requests.
 */
#include "interface/moufiltr_interface.h"
#include "platform/kernel/kernel_interface.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MouseFilterGlobals MouseFilterGlobals;

/* The core's part of a filter device; the layer embeds it in its device extension and zeroes
 * it before use. */
typedef struct MfFilterDevice {
  struct MfFilterDevice* next;
  struct MfFilterDevice* previous;
  void* kernelDevice; /* handed back to the kernel interface's device calls */
  DeviceKey key;
  int32_t connected;
  int32_t listed;
} MfFilterDevice;

/* Pool tag of every allocation. */
#define MOUFILTR_POOL_TAG 0x746C464Du /* "MFlt" */
/* Length of the buffer the hardware-id list is read into. */
#define MOUFILTR_HARDWARE_ID_BYTES 512u
/* Size of the connect and hook records the layer checks against. */
#define MOUFILTR_CONNECT_DATA_BYTES 16u
#define MOUFILTR_I8042_HOOK_BYTES 40u
#define MOUFILTR_MOUSE_RECORD_BYTES 24u

/* Zeroed, initialised state in pool; NULL when the pool is exhausted. The interface table must
 * outlive the state. */
MouseFilterGlobals* MfCoreInitialize(const KernelInterface* kernel);
/* Releases every table, event reference and node, then the state itself. */
void MfCoreUnload(MouseFilterGlobals* globals);

/* Parses the first hardware id of a list read into `text` (`chars` UTF-16 units, the rest of a
 * short id counting as zero). */
void MfCoreParseHardwareId(const uint16_t* text, size_t chars, DeviceKey* key);

/* A filter device has joined a stack (counted, listed, events signalled) / is leaving it. */
void MfCoreDeviceAdded(MouseFilterGlobals* globals, MfFilterDevice* device);
void MfCoreDeviceRemoved(MouseFilterGlobals* globals, MfFilterDevice* device);

/* Class connection: MfCoreConnect says whether a connect request with `length` input bytes may
 * proceed (success) or how it completes; after the layer saved and rewrote the connect data it
 * calls MfCoreConnected. */
int32_t MfCoreConnect(MouseFilterGlobals* globals, MfFilterDevice* device, uint32_t length);
void MfCoreConnected(MouseFilterGlobals* globals, MfFilterDevice* device);

/* A control-device I/O control. `request` is passed to ReferenceEvent. Input and output may be
 * the same buffer. Returns the status; *information the bytes returned. */
int32_t MfCoreControl(MouseFilterGlobals* globals, void* request, uint32_t code, const void* input,
                      uint32_t inputLength, void* output, uint32_t outputLength, uint32_t* information);

/* The class service callback of a connected device: [first, end) are 24-byte mouse records. */
void MfCoreServiceCallback(MouseFilterGlobals* globals, MfFilterDevice* device, void* first, void* end,
                           uint32_t* consumed);

/* A completed read: `length` bytes of mouse records, changed in place by the button maps. */
void MfCoreReadComplete(MouseFilterGlobals* globals, MfFilterDevice* device, void* records, uint64_t length);

#ifdef __cplusplus
}
#endif

#endif

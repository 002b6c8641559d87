#include "platform/os/system_libraries.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>

#include "platform/core/trace.h"

namespace os {
namespace {

std::atomic<const char*> g_sd_bus_soname{"libsystemd.so.0"};
std::atomic<const char*> g_udev_soname{"libudev.so.1"};

// Opens `soname` and fills every function `Table` names; false (traced, with what goes without
// it) when the library or one function is missing. Nothing is kept of a failed load.
template <typename Table>
bool Bind(const char* soname, const char* lost, Table* table, void (*bind_all)(void* handle, Table*, const char**)) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    kavulo::DebugTrace("%s cannot be loaded (%s): %s", soname, why ? why : "unknown", lost);
    return false;
  }
  const char* missing = nullptr;
  bind_all(handle, table, &missing);
  if (missing) {
    kavulo::DebugTrace("%s lacks %s: %s", soname, missing, lost);
    *table = Table{};
    dlclose(handle);
    return false;
  }
  return true;
}

#define KAVULO_BIND_FUNCTION(name)                                             \
  table->name = reinterpret_cast<decltype(table->name)>(dlsym(handle, #name)); \
  if (!table->name && !*missing) *missing = #name;

void BindSdBus(void* handle, SdBusFunctions* table, const char** missing) {
  KAVULO_SD_BUS_FUNCTIONS(KAVULO_BIND_FUNCTION)
}

void BindUdev(void* handle, UdevFunctions* table, const char** missing) { KAVULO_UDEV_FUNCTIONS(KAVULO_BIND_FUNCTION) }

#undef KAVULO_BIND_FUNCTION

}  // namespace

const SdBusFunctions* LoadSdBus() {
  static SdBusFunctions table;
  static const bool loaded =
      Bind(g_sd_bus_soname.load(), "no tray icon, and the system's sleep is not followed", &table, BindSdBus);
  return loaded ? &table : nullptr;
}

const UdevFunctions* LoadUdev() {
  static UdevFunctions table;
  static const bool loaded =
      Bind(g_udev_soname.load(), "devices coming and going are found by looking again", &table, BindUdev);
  return loaded ? &table : nullptr;
}

int SdBusFunctions::sd_bus_call_method(sd_bus* bus, const char* destination, const char* path, const char* interface,
                                       const char* member, sd_bus_error* error, sd_bus_message** reply,
                                       const char* types, ...) const {
  va_list ap;
  va_start(ap, types);
  const int r = sd_bus_call_methodv(bus, destination, path, interface, member, error, reply, types, ap);
  va_end(ap);
  return r;
}

int SdBusFunctions::sd_bus_emit_signal(sd_bus* bus, const char* path, const char* interface, const char* member,
                                       const char* types, ...) const {
  va_list ap;
  va_start(ap, types);
  const int r = sd_bus_emit_signalv(bus, path, interface, member, types, ap);
  va_end(ap);
  return r;
}

int SdBusFunctions::sd_bus_error_setf(sd_bus_error* e, const char* name, const char* format, ...) const {
  va_list ap;
  va_start(ap, format);
  const int r = sd_bus_error_setfv(e, name, format, ap);
  va_end(ap);
  return r;
}

int SdBusFunctions::sd_bus_message_append(sd_bus_message* m, const char* types, ...) const {
  va_list ap;
  va_start(ap, types);
  const int r = sd_bus_message_appendv(m, types, ap);
  va_end(ap);
  return r;
}

int SdBusFunctions::sd_bus_message_read(sd_bus_message* m, const char* types, ...) const {
  va_list ap;
  va_start(ap, types);
  const int r = sd_bus_message_readv(m, types, ap);
  va_end(ap);
  return r;
}

int SdBusFunctions::sd_bus_reply_method_return(sd_bus_message* call, const char* types, ...) const {
  va_list ap;
  va_start(ap, types);
  const int r = sd_bus_reply_method_returnv(call, types, ap);
  va_end(ap);
  return r;
}

sd_bus_vtable SdBusFunctions::VtableStart(uint64_t flags) const {
  sd_bus_vtable start{};
  start.type = _SD_BUS_VTABLE_START;
  start.flags = flags;
  start.x.start.element_size = sizeof(sd_bus_vtable);
  start.x.start.features = _SD_BUS_VTABLE_PARAM_NAMES;
  start.x.start.vtable_format_reference = sd_bus_object_vtable_format;
  return start;
}

namespace testing {
void UseSystemLibrarySonames(const char* sd_bus_soname, const char* udev_soname) {
  g_sd_bus_soname = sd_bus_soname;
  g_udev_soname = udev_soname;
}
}  // namespace testing

}  // namespace os

#pragma once
// The system's bus and device-event libraries, loaded when a side path first needs them (the tray
// and the sleep watch: sd-bus; the hot-plug monitor: udev) rather than by the loader at every
// start: libsystemd alone brings half a dozen libraries of its own. Their headers still give the
// types; the functions come from the library found by its soname.
#include <libudev.h>
#include <systemd/sd-bus.h>

namespace os {

// Each function the programs call (and the variable a vtable refers to), typed as the header declares it.
#define KAVULO_SD_BUS_FUNCTIONS(F)    \
  F(sd_bus_add_filter)                \
  F(sd_bus_add_object_vtable)         \
  F(sd_bus_call)                      \
  F(sd_bus_call_async)                \
  F(sd_bus_call_methodv)              \
  F(sd_bus_emit_signalv)              \
  F(sd_bus_error_free)                \
  F(sd_bus_error_set)                 \
  F(sd_bus_error_setfv)               \
  F(sd_bus_flush_close_unref)         \
  F(sd_bus_get_events)                \
  F(sd_bus_get_fd)                    \
  F(sd_bus_get_timeout)               \
  F(sd_bus_match_signal)              \
  F(sd_bus_message_append_array)      \
  F(sd_bus_message_append_basic)      \
  F(sd_bus_message_appendv)           \
  F(sd_bus_message_close_container)   \
  F(sd_bus_message_enter_container)   \
  F(sd_bus_message_exit_container)    \
  F(sd_bus_message_get_sender)        \
  F(sd_bus_message_get_error)         \
  F(sd_bus_message_is_method_call)    \
  F(sd_bus_message_new_method_call)   \
  F(sd_bus_message_new_method_return) \
  F(sd_bus_message_open_container)    \
  F(sd_bus_message_read_array)        \
  F(sd_bus_message_read_strv)         \
  F(sd_bus_message_readv)             \
  F(sd_bus_message_skip)              \
  F(sd_bus_message_unref)             \
  F(sd_bus_object_vtable_format)      \
  F(sd_bus_new)                       \
  F(sd_bus_open_system)               \
  F(sd_bus_open_user)                 \
  F(sd_bus_process)                   \
  F(sd_bus_reply_method_returnv)      \
  F(sd_bus_request_name)              \
  F(sd_bus_send)                      \
  F(sd_bus_set_address)               \
  F(sd_bus_set_bus_client)            \
  F(sd_bus_set_method_call_timeout)   \
  F(sd_bus_slot_unref)                \
  F(sd_bus_start)

#define KAVULO_UDEV_FUNCTIONS(F)                     \
  F(udev_device_get_action)                          \
  F(udev_device_unref)                               \
  F(udev_monitor_enable_receiving)                   \
  F(udev_monitor_filter_add_match_subsystem_devtype) \
  F(udev_monitor_get_fd)                             \
  F(udev_monitor_new_from_netlink)                   \
  F(udev_monitor_receive_device)                     \
  F(udev_monitor_unref)                              \
  F(udev_new)                                        \
  F(udev_unref)

#define KAVULO_LOADED_FUNCTION(name) decltype(&::name) name = nullptr;

// sd-bus. Its variadic functions are offered under their own names, through their va_list forms.
struct SdBusFunctions {
  KAVULO_SD_BUS_FUNCTIONS(KAVULO_LOADED_FUNCTION)

  int sd_bus_call_method(sd_bus* bus, const char* destination, const char* path, const char* interface,
                         const char* member, sd_bus_error* error, sd_bus_message** reply, const char* types, ...) const;
  int sd_bus_emit_signal(sd_bus* bus, const char* path, const char* interface, const char* member, const char* types,
                         ...) const;
  int sd_bus_error_setf(sd_bus_error* e, const char* name, const char* format, ...) const
      __attribute__((format(printf, 4, 5)));
  int sd_bus_message_append(sd_bus_message* m, const char* types, ...) const;
  int sd_bus_message_read(sd_bus_message* m, const char* types, ...) const;
  int sd_bus_reply_method_return(sd_bus_message* call, const char* types, ...) const;
  // SD_BUS_VTABLE_START(flags), whose format reference is a variable of the library.
  sd_bus_vtable VtableStart(uint64_t flags) const;
};

struct UdevFunctions {
  KAVULO_UDEV_FUNCTIONS(KAVULO_LOADED_FUNCTION)
};

#undef KAVULO_LOADED_FUNCTION

// The library's functions, loaded by the first call from any thread (a call meanwhile waits for
// that load and finds it done); null when the library cannot be loaded or lacks one of them,
// which is traced once. A loaded library stays for the life of the process.
const SdBusFunctions* LoadSdBus();
const UdevFunctions* LoadUdev();

namespace testing {
// Loads these sonames in place of the system's; only before the first load of each.
void UseSystemLibrarySonames(const char* sd_bus_soname, const char* udev_soname);
}  // namespace testing

}  // namespace os

#include "platform/ui/status_notifier.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/trace.h"
#include "platform/os/system_libraries.h"
#include "platform/os/window.h"
#include "platform/ui/bus_callers.h"
#include "platform/ui/dbus_menu.h"
#include "platform/ui/icons.h"

namespace DuiLib {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr uint64_t kCallTimeoutUsec = 2'000'000;

std::atomic<bool> g_tray_on{false};
std::atomic<int> g_item_count{0};

// The item connects, offers itself and serves on a thread of its own: the window that makes it
// waits neither for the bus library nor for the bus.
class SdBusItem : public StatusNotifierItem {
 public:
  SdBusItem(HWND hwnd, UINT id, UINT message, std::string tooltip, std::optional<std::vector<MenuEntry>> menu)
      : hwnd_(hwnd),
        id_(id),
        message_(message),
        tooltip_(std::move(tooltip)),
        icon_(IconPictures(id)),
        callers_([this](const std::string& name) { return UidOf(name); }),
        pending_menu_(std::move(menu)) {
    service_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++g_item_count);
    thread_ = std::thread([this] {
      if (Connect()) Run();
    });
  }
  ~SdBusItem() override {
    stop_.Set();
    if (thread_.joinable()) thread_.join();
    if (!bus_) return;
    if (registering_) sd_->sd_bus_slot_unref(registering_);
    if (slot_) sd_->sd_bus_slot_unref(slot_);
    if (match_) sd_->sd_bus_slot_unref(match_);
    if (filter_) sd_->sd_bus_slot_unref(filter_);
    if (menu_) menu_->Stop();
    sd_->sd_bus_flush_close_unref(bus_);
  }

  // The window's changes are handed to the item's thread, which tells the panels.
  void SetToolTip(const std::string& tooltip) override {
    {
      std::lock_guard lock(mu_);
      tooltip_ = tooltip;
      tooltip_changed_ = true;
    }
    wake_.Set();
  }
  void SetMenu(std::vector<MenuEntry> entries) override {
    {
      std::lock_guard lock(mu_);
      pending_menu_ = std::move(entries);
    }
    wake_.Set();
  }
  uint32_t MenuRevision() const override { return menu_revision_; }
  std::string Service() const override { return service_; }
  bool Registered() const override { return registered_; }

 private:
  // On the item's thread: the library, the connection and the offer; false (traced) when there
  // is no tray icon to be had.
  bool Connect() {
    const os::SdBusFunctions* sd = os::LoadSdBus();
    sd_bus* bus = nullptr;
    int r = sd ? sd->sd_bus_open_user(&bus) : -ELIBACC;
    if (r < 0) {
      kavulo::DebugTrace("tray: no session bus (%d); no tray icon", r);
      return false;
    }
    sd_ = sd;
    bus_ = bus;
    menu_.emplace(*sd, bus, kMenuPath, [this](const MenuEntry& e) { Choose(e); });
    // Installed before any object, so no call is ever served unchecked.
    r = sd_->sd_bus_add_filter(bus_, &filter_, OnIncoming, this);
    if (r >= 0) r = sd_->sd_bus_add_object_vtable(bus_, &slot_, kItemPath, kItemInterface, Vtable(*sd_), this);
    if (r >= 0 && !menu_->Start()) r = -EIO;
    // The menu it was made with, or one set since, is there before the item is offered.
    if (r >= 0) ApplyChanges();
    if (r >= 0) r = sd_->sd_bus_request_name(bus_, service_.c_str(), 0);
    if (r < 0) {
      kavulo::DebugTrace("tray: the item cannot be offered on the session bus (%d)", r);
      return false;
    }
    // A watcher that starts later (the desktop's panel restarting) takes the item then.
    sd_->sd_bus_match_signal(bus_, &match_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "NameOwnerChanged", OnNameOwnerChanged, this);
    RegisterWithWatcher();
    return true;
  }

  // What the window changed since the last look, told on the bus.
  void ApplyChanges() {
    std::optional<std::vector<MenuEntry>> menu;
    bool tooltip = false;
    {
      std::lock_guard lock(mu_);
      menu.swap(pending_menu_);
      tooltip = std::exchange(tooltip_changed_, false);
    }
    if (menu) SetMenuEntries(std::move(*menu));
    if (tooltip) {
      sd_->sd_bus_emit_signal(bus_, kItemPath, kItemInterface, "NewToolTip", "");
      sd_->sd_bus_emit_signal(bus_, kItemPath, kItemInterface, "NewTitle", "");
    }
  }

  // The watcher's answer comes to the item's thread: nothing waits for the desktop's panel, the
  // window's start least of all.
  void RegisterWithWatcher() {
    sd_bus_message* call = nullptr;
    int r = sd_->sd_bus_message_new_method_call(bus_, &call, kWatcherName, "/StatusNotifierWatcher", kWatcherName,
                                                "RegisterStatusNotifierItem");
    if (r >= 0) r = sd_->sd_bus_message_append(call, "s", service_.c_str());
    if (registering_) registering_ = sd_->sd_bus_slot_unref(registering_);
    if (r >= 0) r = sd_->sd_bus_call_async(bus_, &registering_, call, OnRegistered, this, kCallTimeoutUsec);
    sd_->sd_bus_message_unref(call);
    awaiting_answer_ = r >= 0;
    if (r < 0) {
      registered_ = false;
      kavulo::DebugTrace("tray: the item cannot ask the watcher to take it (%d); no tray icon for now", r);
    }
  }
  static int OnRegistered(sd_bus_message* reply, void* data, sd_bus_error*) {
    auto* self = static_cast<SdBusItem*>(data);
    const sd_bus_error* error = self->sd_->sd_bus_message_get_error(reply);
    self->awaiting_answer_ = false;
    self->registered_ = error == nullptr;
    const char* watcher = error ? nullptr : self->sd_->sd_bus_message_get_sender(reply);
    self->registered_with_ = watcher ? watcher : "";
    if (error)
      kavulo::DebugTrace("tray: no watcher took the item (%s); no tray icon for now",
                         error->message ? error->message : "no answer");
    return 0;
  }

  void Run() {
    while (!stop_.IsSet()) {
      // Told to the panels as soon as it comes, call or no call.
      ApplyChanges();
      while (sd_->sd_bus_process(bus_, nullptr) > 0) {
      }
      // Once the call on its way is answered: a watcher that started while it was sent may have
      // taken the item already, and a second registration would show it twice in some panels.
      if (watcher_appeared_ && !awaiting_answer_) {
        watcher_appeared_ = false;
        if (registered_with_ != watcher_owner_) RegisterWithWatcher();
      }
      const int fd = sd_->sd_bus_get_fd(bus_);
      const int events = sd_->sd_bus_get_events(bus_);
      uint64_t timeout_usec = UINT64_MAX;
      sd_->sd_bus_get_timeout(bus_, &timeout_usec);
      if (fd < 0) return;
      // Wakes for the bus, for a change to send, and to stop; never sleeps past a second.
      int timeout_ms = 1000;
      if (timeout_usec != UINT64_MAX) {
        // The bus gives an absolute time on the monotonic clock.
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        const uint64_t now = static_cast<uint64_t>(ts.tv_sec) * 1000000 + static_cast<uint64_t>(ts.tv_nsec) / 1000;
        timeout_ms = timeout_usec <= now ? 0 : static_cast<int>(std::min<uint64_t>((timeout_usec - now) / 1000, 1000));
      }
      pollfd fds[3] = {
          {fd, static_cast<short>(events), 0}, {stop_.descriptor(), POLLIN, 0}, {wake_.descriptor(), POLLIN, 0}};
      poll(fds, 3, timeout_ms);
      // Taken back before the changes are looked at (top of the loop): a change made meanwhile
      // is seen there or wakes the next poll.
      if (fds[2].revents) wake_.ResetEvent();
    }
  }

  void SetMenuEntries(std::vector<MenuEntry> entries) {
    has_menu_ = true;
    menu_->SetEntries(std::move(entries));
    menu_revision_ = menu_->revision();
  }
  void Choose(const MenuEntry& e) {
    MenuCmd cmd;
    cmd.szName = e.name;
    cmd.szUserData = e.user_data;
    cmd.szText = e.text;
    cmd.bChecked = e.checked;
    PostMenuCommand(hwnd_, std::move(cmd));
  }
  // Asked on the bus thread while it serves a call.
  std::optional<uid_t> UidOf(const std::string& name) {
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    uint32_t uid = 0;
    int r = sd_->sd_bus_message_new_method_call(bus_, &call, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetConnectionUnixUser");
    if (r >= 0) r = sd_->sd_bus_message_append(call, "s", name.c_str());
    if (r >= 0) r = sd_->sd_bus_call(bus_, call, kCallTimeoutUsec, &error, &reply);
    if (r >= 0) r = sd_->sd_bus_message_read(reply, "u", &uid);
    if (r < 0)
      kavulo::DebugTrace("tray: the bus cannot say who %s is (%s)", name.c_str(),
                         error.message ? error.message : "no answer");
    sd_->sd_bus_error_free(&error);
    sd_->sd_bus_message_unref(reply);
    sd_->sd_bus_message_unref(call);
    if (r < 0) return std::nullopt;
    return static_cast<uid_t>(uid);
  }

  std::string ToolTip() {
    std::lock_guard lock(mu_);
    return tooltip_;
  }

  void Post(UINT mouse_message) { os::PostMessage(hwnd_, message_, id_, static_cast<LPARAM>(mouse_message)); }

  static int OnNameOwnerChanged(sd_bus_message* m, void* data, sd_bus_error*) {
    auto* self = static_cast<SdBusItem*>(data);
    const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
    if (self->sd_->sd_bus_message_read(m, "sss", &name, &old_owner, &new_owner) < 0) return 0;
    if (name && std::string(name) == kWatcherName && new_owner && *new_owner) {
      self->watcher_appeared_ = true;
      self->watcher_owner_ = new_owner;
    }
    if (name && name[0] == ':' && (!new_owner || !*new_owner)) self->callers_.Forget(name);
    return 0;
  }
  // Every call, to the item, its menu or the bus's standard interfaces, passes the caller check.
  static int OnIncoming(sd_bus_message* m, void* data, sd_bus_error* error) {
    auto* self = static_cast<SdBusItem*>(data);
    if (!self->sd_->sd_bus_message_is_method_call(m, nullptr, nullptr)) return 0;
    if (self->callers_.Admit(self->sd_->sd_bus_message_get_sender(m))) {
      // A call sent after a change is answered with it, even when it came in with others
      // while this thread was already serving the bus.
      self->ApplyChanges();
      return 0;
    }
    return self->sd_->sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "only the program's own user may call it");
  }
  static int GetProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* data,
                         sd_bus_error*) {
    auto* self = static_cast<SdBusItem*>(data);
    std::string p = property;
    if (p == "Category") return self->sd_->sd_bus_message_append(reply, "s", "Hardware");
    if (p == "Id") return self->sd_->sd_bus_message_append(reply, "s", "Kavulo");
    if (p == "Title") return self->sd_->sd_bus_message_append(reply, "s", self->ToolTip().c_str());
    if (p == "Status") return self->sd_->sd_bus_message_append(reply, "s", "Active");
    // The desktop's own icon stands in only when the program gave no pictures.
    if (p == "IconName") return self->sd_->sd_bus_message_append(reply, "s", self->icon_.empty() ? "input-mouse" : "");
    if (p == "IconPixmap") return AppendPixmaps(*self->sd_, reply, self->icon_);
    if (p == "ItemIsMenu") return self->sd_->sd_bus_message_append(reply, "b", 0);
    if (p == "WindowId") return self->sd_->sd_bus_message_append(reply, "i", 0);
    // Panels that find no menu here ask for ContextMenu instead.
    if (p == "Menu") return self->sd_->sd_bus_message_append(reply, "o", self->has_menu_ ? kMenuPath : "/");
    if (p == "ToolTip") {
      // (icon name, icon pixmaps, title, text)
      int r = self->sd_->sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
      if (r >= 0) r = self->sd_->sd_bus_message_append(reply, "s", "");
      if (r >= 0) r = self->sd_->sd_bus_message_open_container(reply, 'a', "(iiay)");
      if (r >= 0) r = self->sd_->sd_bus_message_close_container(reply);
      if (r >= 0) r = self->sd_->sd_bus_message_append(reply, "ss", self->ToolTip().c_str(), "");
      if (r >= 0) r = self->sd_->sd_bus_message_close_container(reply);
      return r;
    }
    return -ENOENT;
  }
  // Each size as (width, height, ARGB32 in network byte order).
  static int AppendPixmaps(const os::SdBusFunctions& sd, sd_bus_message* reply, const std::vector<UiImage>& sizes) {
    int r = sd.sd_bus_message_open_container(reply, 'a', "(iiay)");
    for (const UiImage& icon : sizes) {
      std::vector<uint8_t> bytes;
      bytes.reserve(icon.pixels.size() * 4);
      for (uint32_t p : StraightArgb(icon))
        for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<uint8_t>(p >> shift));
      if (r >= 0) r = sd.sd_bus_message_open_container(reply, 'r', "iiay");
      if (r >= 0) r = sd.sd_bus_message_append(reply, "ii", icon.width, icon.height);
      if (r >= 0) r = sd.sd_bus_message_append_array(reply, 'y', bytes.data(), bytes.size());
      if (r >= 0) r = sd.sd_bus_message_close_container(reply);
    }
    if (r >= 0) r = sd.sd_bus_message_close_container(reply);
    return r;
  }
  static int OnActivate(sd_bus_message* m, void* data, sd_bus_error*) {
    auto* self = static_cast<SdBusItem*>(data);
    self->Post(os::WM_LBUTTONUP);
    return self->sd_->sd_bus_reply_method_return(m, "");
  }
  static int OnContextMenu(sd_bus_message* m, void* data, sd_bus_error*) {
    auto* self = static_cast<SdBusItem*>(data);
    self->Post(os::WM_RBUTTONUP);
    return self->sd_->sd_bus_reply_method_return(m, "");
  }
  static int OnIgnored(sd_bus_message* m, void* data, sd_bus_error*) {
    return static_cast<SdBusItem*>(data)->sd_->sd_bus_reply_method_return(m, "");
  }

  static const sd_bus_vtable* Vtable(const os::SdBusFunctions& sd) {
    static const sd_bus_vtable vtable[] = {
        sd.VtableStart(0),
        SD_BUS_PROPERTY("Category", "s", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Id", "s", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Title", "s", GetProperty, 0, 0),
        SD_BUS_PROPERTY("Status", "s", GetProperty, 0, 0),
        SD_BUS_PROPERTY("IconName", "s", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("IconPixmap", "a(iiay)", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", GetProperty, 0, 0),
        SD_BUS_PROPERTY("ItemIsMenu", "b", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("WindowId", "i", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Menu", "o", GetProperty, 0, 0),
        SD_BUS_METHOD("Activate", "ii", "", OnActivate, 0),
        SD_BUS_METHOD("SecondaryActivate", "ii", "", OnIgnored, 0),
        SD_BUS_METHOD("ContextMenu", "ii", "", OnContextMenu, 0),
        SD_BUS_METHOD("Scroll", "is", "", OnIgnored, 0),
        SD_BUS_SIGNAL("NewTitle", "", 0),
        SD_BUS_SIGNAL("NewToolTip", "", 0),
        SD_BUS_SIGNAL("NewStatus", "s", 0),
        SD_BUS_VTABLE_END};
    return vtable;
  }

  // Set once the item's thread has connected; only that thread uses the bus until it ends.
  const os::SdBusFunctions* sd_ = nullptr;
  sd_bus* bus_ = nullptr;
  sd_bus_slot* slot_ = nullptr;
  sd_bus_slot* match_ = nullptr;
  sd_bus_slot* filter_ = nullptr;
  sd_bus_slot* registering_ = nullptr;  // the call to the watcher, until it is answered
  HWND hwnd_;
  UINT id_;
  UINT message_;
  std::string service_;
  std::string tooltip_;           // under mu_
  bool tooltip_changed_ = false;  // under mu_
  const std::vector<UiImage> icon_;
  std::atomic<bool> registered_{false};
  // Only the bus thread touches these: whether a watcher started since the last look and which
  // connection owns its name now, whether the registration sent is still unanswered, and the
  // watcher that took the item.
  bool watcher_appeared_ = false;
  std::string watcher_owner_;
  bool awaiting_answer_ = false;
  std::string registered_with_;
  bool has_menu_ = false;  // only the item's thread touches it
  std::atomic<uint32_t> menu_revision_{0};
  SameUserCallers callers_;
  std::optional<DbusMenu> menu_;                        // only the item's thread touches it
  std::optional<std::vector<MenuEntry>> pending_menu_;  // under mu_, until the menu is offered
  std::mutex mu_;
  kavulo::Event stop_{kavulo::Event::Reset::Manual};
  kavulo::Event wake_{kavulo::Event::Reset::Manual};
  std::thread thread_;
};

}  // namespace

namespace {

// Where the bus library would connect: the address given, else the user's runtime folder's socket.
bool SessionBusNamed() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

void UseStatusNotifierTray(bool on) { g_tray_on = on; }
bool IsStatusNotifierTrayOn() { return g_tray_on; }

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::Create(HWND hwnd, UINT id, UINT message,
                                                               const std::string& tooltip,
                                                               std::optional<std::vector<MenuEntry>> menu) {
  if (!SessionBusNamed()) {
    kavulo::DebugTrace("tray: no session bus; no tray icon");
    return nullptr;
  }
  return std::make_unique<SdBusItem>(hwnd, id, message, tooltip, std::move(menu));
}

}  // namespace DuiLib

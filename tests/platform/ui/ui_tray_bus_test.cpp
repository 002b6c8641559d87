// The tray icon on a session bus: a private dbus-daemon and a minimal watcher of the test's own
// stand in for the desktop; the test clicks the icon the way a panel does, by calling it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/test_driver.h"
#include "platform/os/window.h"
#include "platform/ui/icons.h"
#include "platform/ui/status_notifier.h"
#include "platform/ui/testing/service.h"
#include "platform/ui/testing/session_bus.h"
#include "platform/ui/tray.h"
#include "tests/support/temp_dir.h"

using namespace DuiLib;

namespace {

sd_bus* Connect() {
  sd_bus* bus = nullptr;
  return sd_bus_open_user(&bus) >= 0 ? bus : nullptr;
}

// The desktop's side: takes items and remembers them, on a thread of its own as a panel would.
class Watcher {
 public:
  Watcher() : bus_(Connect()) {
    if (!bus_) return;
    sd_bus_add_object_vtable(bus_, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher", kVtable, this);
    sd_bus_request_name(bus_, "org.kde.StatusNotifierWatcher", 0);
    thread_ = std::thread([this] {
      while (!stop_) {
        while (sd_bus_process(bus_, nullptr) > 0) {
        }
        sd_bus_wait(bus_, 20000);
      }
    });
  }
  ~Watcher() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (bus_) sd_bus_flush_close_unref(bus_);
  }
  std::vector<std::string> items() {
    std::lock_guard lock(mu_);
    return items_;
  }

 private:
  static int Register(sd_bus_message* m, void* data, sd_bus_error*) {
    const char* service = nullptr;
    if (sd_bus_message_read(m, "s", &service) < 0) return -EINVAL;
    auto* self = static_cast<Watcher*>(data);
    {
      std::lock_guard lock(self->mu_);
      self->items_.push_back(service);
    }
    return sd_bus_reply_method_return(m, "");
  }
  static constexpr sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0), SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", Register, 0), SD_BUS_VTABLE_END};

  sd_bus* bus_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::string> items_;
};

class TrayBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = std::make_unique<DuiLib::testing::PrivateBus>(dir_.path().string());
    ASSERT_TRUE(bus_->ok()) << "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
    UseStatusNotifierTray(true);
    os::CreateParams p;
    p.class_name = "TrayOwner";
    hwnd_ = os::CreateWindowObject(p, [this](HWND h, UINT m, WPARAM w, LPARAM l) {
      if (m == 0x401) calls_.push_back({w, l});
      return os::DefWindowProc(h, m, w, l);
    });
    // The socket appears a moment before the bus takes connections.
    for (int i = 0; i < 500 && !(client_ = Connect()); ++i) usleep(10000);
    ASSERT_NE(client_, nullptr);
  }
  void TearDown() override {
    UseStatusNotifierTray(false);
    if (client_) sd_bus_flush_close_unref(client_);
    os::DestroyWindow(hwnd_);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  // Calls a method of the item as a panel does.
  bool Call(const std::string& service, const char* method) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int r = sd_bus_call_method(client_, service.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", method,
                               &error, nullptr, "ii", 10, 20);
    sd_bus_error_free(&error);
    return r >= 0;
  }
  std::string ToolTipTitle(const std::string& service) {
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    std::string title = "<none>";
    if (sd_bus_get_property(client_, service.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "ToolTip",
                            &error, &reply, "(sa(iiay)ss)") >= 0) {
      const char *icon = nullptr, *t = nullptr, *text = nullptr;
      sd_bus_message_enter_container(reply, 'r', "sa(iiay)ss");
      sd_bus_message_read(reply, "s", &icon);
      sd_bus_message_skip(reply, "a(iiay)");
      if (sd_bus_message_read(reply, "ss", &t, &text) >= 0 && t) title = t;
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return title;
  }
  std::string IconName(const std::string& service) {
    char* name = nullptr;
    sd_bus_get_property_string(client_, service.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                               "IconName", nullptr, &name);
    std::string out = name ? name : "<none>";
    free(name);
    return out;
  }
  struct Pixmap {
    int width, height;
    std::vector<uint8_t> bytes;
    bool operator==(const Pixmap&) const = default;
  };
  std::vector<Pixmap> IconPixmaps(const std::string& service) {
    sd_bus_message* reply = nullptr;
    std::vector<Pixmap> out;
    if (sd_bus_get_property(client_, service.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "IconPixmap",
                            nullptr, &reply, "a(iiay)") >= 0 &&
        sd_bus_message_enter_container(reply, 'a', "(iiay)") >= 0) {
      while (sd_bus_message_enter_container(reply, 'r', "iiay") > 0) {
        Pixmap p{};
        const void* data = nullptr;
        size_t size = 0;
        sd_bus_message_read(reply, "ii", &p.width, &p.height);
        sd_bus_message_read_array(reply, 'y', &data, &size);
        p.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        sd_bus_message_exit_container(reply);
        out.push_back(p);
      }
    }
    sd_bus_message_unref(reply);
    return out;
  }
  bool HasOwner(const std::string& name) {
    int has = 0;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(client_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", nullptr, &reply, "s", name.c_str()) >= 0)
      sd_bus_message_read(reply, "b", &has);
    sd_bus_message_unref(reply);
    return has != 0;
  }

  kavulo::test::TempDir dir_;
  std::unique_ptr<DuiLib::testing::PrivateBus> bus_;
  HWND hwnd_ = nullptr;
  sd_bus* client_ = nullptr;
  std::vector<std::pair<WPARAM, LPARAM>> calls_;
};

TEST_F(TrayBusTest, TheWatcherTakesTheIconAndItsClicksArriveAsTheCallbackMessage) {
  Watcher watcher;
  CTrayIcon tray;
  tray.CreateTrayIcon(hwnd_, 107, "Dovra", 0);
  ASSERT_NE(tray.GetBusItem(), nullptr);
  EXPECT_TRUE(tray.GetBusItem()->Registered());
  const std::string service = tray.GetBusItem()->Service();
  EXPECT_EQ(watcher.items(), std::vector<std::string>{service});
  EXPECT_EQ(ToolTipTitle(service), "Dovra");
  tray.SetTooltipText("Dovra: 2 devices");
  EXPECT_EQ(ToolTipTitle(service), "Dovra: 2 devices");

  ASSERT_TRUE(Call(service, "Activate"));
  ASSERT_TRUE(Call(service, "ContextMenu"));
  ASSERT_TRUE(os::test::RunUntil([&] { return calls_.size() == 2; }));
  EXPECT_EQ(calls_[0], (std::pair<WPARAM, LPARAM>{107, os::WM_LBUTTONUP}));
  EXPECT_EQ(calls_[1], (std::pair<WPARAM, LPARAM>{107, os::WM_RBUTTONUP}));

  tray.DeleteTrayIcon();
  EXPECT_EQ(tray.GetBusItem(), nullptr);
  EXPECT_FALSE(HasOwner(service));
}

// The panel shows the program's own pictures, in each size given; the desktop's stand-in icon
// only where the program has none for the id.
TEST_F(TrayBusTest, TheIconIsTheProgramsOwnPicturesInEachSize) {
  UiImage small, large;
  small.width = small.height = 1;
  small.pixels = {0xFF102030};
  large.width = 2;
  large.height = 1;
  large.pixels = {0x00000000, 0x80800000};  // premultiplied: half-transparent full red
  SetIconPictures(107, {small, large});
  CTrayIcon own, other;
  own.CreateTrayIcon(hwnd_, 107, "Dovra", 0);
  other.CreateTrayIcon(hwnd_, 108, "Dovra", 0);
  SetIconPictures(107, {});
  ASSERT_NE(own.GetBusItem(), nullptr);
  ASSERT_NE(other.GetBusItem(), nullptr);
  const std::string service = own.GetBusItem()->Service();
  EXPECT_EQ(IconName(service), "");
  // ARGB32 in network byte order, not premultiplied.
  EXPECT_EQ(IconPixmaps(service),
            (std::vector<Pixmap>{{1, 1, {0xFF, 0x10, 0x20, 0x30}}, {2, 1, {0, 0, 0, 0, 0x80, 0xFF, 0x00, 0x00}}}));
  EXPECT_EQ(IconName(other.GetBusItem()->Service()), "input-mouse");
  EXPECT_TRUE(IconPixmaps(other.GetBusItem()->Service()).empty());
}

TEST_F(TrayBusTest, WithoutAWatcherThereIsNoTrayUntilOneStarts) {
  CTrayIcon tray;
  tray.CreateTrayIcon(hwnd_, 107, "Dovra", 0);
  ASSERT_NE(tray.GetBusItem(), nullptr);
  EXPECT_FALSE(tray.GetBusItem()->Registered());
  // The record still serves the program as before.
  EXPECT_TRUE(tray.RaiseMouseEvent(os::WM_LBUTTONUP));
  ASSERT_TRUE(os::test::RunUntil([&] { return calls_.size() == 1; }));
  // The desktop's panel starts: it gets the icon.
  Watcher watcher;
  ASSERT_TRUE(os::test::RunUntil([&] { return tray.GetBusItem()->Registered(); }));
  EXPECT_EQ(watcher.items().size(), 1u);
}

TEST_F(TrayBusTest, HeadlessRunsNeverReachTheSessionBus) {
  UseStatusNotifierTray(false);
  CTrayIcon tray;
  tray.CreateTrayIcon(hwnd_, 107, "Dovra", 0);
  EXPECT_EQ(tray.GetBusItem(), nullptr);
  EXPECT_TRUE(tray.IsVisible());
}

}  // namespace

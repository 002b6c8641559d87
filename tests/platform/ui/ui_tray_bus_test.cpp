// The tray icon on a session bus: a private dbus-daemon and a minimal watcher of the test's own
// stand in for the desktop; the test clicks the icon the way a panel does, by calling it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/trace.h"
#include "platform/os/instance.h"
#include "platform/os/test_driver.h"
#include "platform/os/window.h"
#include "platform/ui/bus_callers.h"
#include "platform/ui/icons.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/resource.h"
#include "platform/ui/status_notifier.h"
#include "platform/ui/testing/panel.h"
#include "platform/ui/testing/service.h"
#include "platform/ui/testing/session_bus.h"
#include "platform/ui/tray.h"
#include "tests/support/temp_dir.h"

using namespace DuiLib;
using DuiLib::testing::MenuLayout;
using DuiLib::testing::MenuNode;
using DuiLib::testing::ReadMenuLayout;
using DuiLib::testing::SendMenuEvent;

namespace {

sd_bus* Connect() {
  sd_bus* bus = nullptr;
  return sd_bus_open_user(&bus) >= 0 ? bus : nullptr;
}

// The desktop's side: takes items and remembers them, on a thread of its own as a panel would.
// A held watcher answers only once released, as a busy panel would late.
class Watcher {
 public:
  explicit Watcher(bool held = false) : bus_(Connect()), held_(held) {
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
    Release();
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (bus_) sd_bus_flush_close_unref(bus_);
  }
  std::vector<std::string> items() {
    std::lock_guard lock(mu_);
    return items_;
  }
  void Release() {
    std::lock_guard lock(mu_);
    held_ = false;
    released_.notify_all();
  }

 private:
  static int Register(sd_bus_message* m, void* data, sd_bus_error*) {
    const char* service = nullptr;
    if (sd_bus_message_read(m, "s", &service) < 0) return -EINVAL;
    auto* self = static_cast<Watcher*>(data);
    {
      std::unique_lock lock(self->mu_);
      self->items_.push_back(service);
      self->released_.wait(lock, [self] { return !self->held_; });
    }
    return sd_bus_reply_method_return(m, "");
  }
  static constexpr sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0), SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", Register, 0), SD_BUS_VTABLE_END};

  sd_bus* bus_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  bool held_;  // under mu_
  std::condition_variable released_;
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
      if (m == UIMSG_MENUCLICK) {
        auto* cmd = reinterpret_cast<MenuCmd*>(w);
        chosen_.push_back(cmd->szName.str() + (cmd->bChecked ? " checked" : ""));
        CPaintManagerUI::DeletePtr(cmd);
        return LRESULT{0};
      }
      return os::DefWindowProc(h, m, w, l);
    });
    // The socket appears a moment before the bus takes connections.
    for (int i = 0; i < 500 && !(client_ = Connect()); ++i) usleep(10000);
    ASSERT_NE(client_, nullptr);
  }
  void TearDown() override {
    os::SetAcceptedPeerUidForTest(std::nullopt);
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
  // The item connects on its own thread: its name is on the bus once it serves.
  std::string Offered(const CTrayIcon& tray) {
    if (!tray.GetBusItem()) return "";
    const std::string service = tray.GetBusItem()->Service();
    return os::test::RunUntil([&] { return HasOwner(service); }) ? service : "";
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

  MenuLayout Layout(const std::string& service, int32_t parent = 0, int32_t depth = -1,
                    std::string* error_name = nullptr) {
    return ReadMenuLayout(client_, service, parent, depth, error_name);
  }
  std::string SendEvent(const std::string& service, int32_t id, const char* event = "clicked") {
    return SendMenuEvent(client_, service, id, event);
  }
  std::string MenuPathOf(const std::string& service) { return DuiLib::testing::MenuPathOf(client_, service); }

  kavulo::test::TempDir dir_;
  std::unique_ptr<DuiLib::testing::PrivateBus> bus_;
  HWND hwnd_ = nullptr;
  sd_bus* client_ = nullptr;
  std::vector<std::pair<WPARAM, LPARAM>> calls_;
  std::vector<std::string> chosen_;  // menu items that reached the window, as the menu window sends them
};

TEST_F(TrayBusTest, TheWatcherTakesTheIconAndItsClicksArriveAsTheCallbackMessage) {
  Watcher watcher;
  CTrayIcon tray;
  tray.CreateTrayIcon(hwnd_, 107, "Dovra", 0);
  ASSERT_NE(tray.GetBusItem(), nullptr);
  // Asked without waiting: the window goes on while the panel answers.
  ASSERT_TRUE(os::test::RunUntil([&] { return tray.GetBusItem()->Registered(); }));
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
  const std::string service = Offered(own), other_service = Offered(other);
  ASSERT_FALSE(service.empty());
  ASSERT_FALSE(other_service.empty());
  EXPECT_EQ(IconName(service), "");
  // ARGB32 in network byte order, not premultiplied.
  EXPECT_EQ(IconPixmaps(service),
            (std::vector<Pixmap>{{1, 1, {0xFF, 0x10, 0x20, 0x30}}, {2, 1, {0, 0, 0, 0, 0x80, 0xFF, 0x00, 0x00}}}));
  EXPECT_EQ(IconName(other_service), "input-mouse");
  EXPECT_TRUE(IconPixmaps(other_service).empty());
}

TEST_F(TrayBusTest, APanelSlowToAnswerDoesNotHoldUpTheWindow) {
  Watcher watcher(true);
  CTrayIcon tray;
  tray.CreateTrayIcon(hwnd_, 107, "Dovra", 0);
  ASSERT_NE(tray.GetBusItem(), nullptr);
  // Made while the panel has not answered yet; it takes the icon when it does.
  ASSERT_TRUE(os::test::RunUntil([&] { return watcher.items().size() == 1; }));
  EXPECT_FALSE(tray.GetBusItem()->Registered());
  watcher.Release();
  ASSERT_TRUE(os::test::RunUntil([&] { return tray.GetBusItem()->Registered(); }));
}

// The icon is made without waiting for the bus: a bus that does not answer for now holds up
// neither the window that makes the icon nor a change of its texts; the item is offered, with
// the change, once the bus answers.
TEST_F(TrayBusTest, ABusSlowToAnswerDoesNotHoldUpTheWindowThatMakesTheIcon) {
  Watcher watcher;
  ASSERT_EQ(kill(bus_->pid(), SIGSTOP), 0);
  CTrayIcon tray;
  const auto start = std::chrono::steady_clock::now();
  tray.CreateTrayIcon(hwnd_, 107, "Dovra", 0);
  tray.SetTooltipText("Dovra: 1 device");
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(kill(bus_->pid(), SIGCONT), 0);
  EXPECT_LT(took, std::chrono::seconds(5)) << "a call on the bus waits 25 s for its answer";
  ASSERT_NE(tray.GetBusItem(), nullptr);
  ASSERT_TRUE(os::test::RunUntil([&] { return tray.GetBusItem()->Registered(); }));
  EXPECT_EQ(ToolTipTitle(tray.GetBusItem()->Service()), "Dovra: 1 device");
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

// A tray menu of every kind of item: a text from the language table, a text with the panels'
// access-key mark in it, a disabled and a hidden item, a check item on and one off, a name
// given twice (both show, as in the menu window).
constexpr const char* kMenu =
    "<Menu>"
    "<MenuElement name=\"open\" text=\"menu_open\" resourcetext=\"true\"/>"
    "<MenuElement name=\"raw\" text=\"snake_case_text\"/>"
    "<MenuElement name=\"off\" text=\"Off\" enabled=\"false\"/>"
    "<MenuElement name=\"hidden\" text=\"Hidden\" visible=\"false\"/>"
    "<MenuElement name=\"lit\" text=\"Lit\" checkbox=\"true\"/>"
    "<MenuElement name=\"dark\" text=\"Dark\" checkbox=\"true\"/>"
    "<MenuElement name=\"open\" text=\"Again\"/>"
    "<MenuElement name=\"exit\" text=\"menu_exit\" resourcetext=\"true\"/>"
    "</Menu>";

class TrayMenuBusTest : public TrayBusTest {
 protected:
  void SetUp() override {
    TrayBusTest::SetUp();
    Language("menu_open", "Open", "menu_exit", "Exit");
  }
  void TearDown() override {
    CResourceManager::GetInstance().Release();
    TrayBusTest::TearDown();
  }
  void Language(const char* k1, const char* v1, const char* k2, const char* v2) {
    const std::string file = (dir_.path() / "lang.xml").string();
    std::ofstream(file) << "<Language><Text id=\"" << k1 << "\" value=\"" << v1 << "\"/><Text id=\"" << k2
                        << "\" value=\"" << v2 << "\"/></Language>";
    ASSERT_TRUE(CResourceManager::GetInstance().LoadLanguage(file.c_str()));
  }
  std::string Open(CTrayIcon& tray) {
    tray.SetMenuLayout(kMenu, {{"lit", true}});
    tray.CreateTrayIcon(hwnd_, 107, "Dovra", 0);
    return Offered(tray);
  }
  static std::map<std::string, int32_t> IdsByLabel(const MenuLayout& layout) {
    std::map<std::string, int32_t> ids;
    for (const MenuNode& n : layout.items) ids[n.props.at("label")] = n.id;
    return ids;
  }
};

TEST_F(TrayMenuBusTest, APanelReadsTheMenuWithItsTextsAndStates) {
  CTrayIcon tray;
  const std::string service = Open(tray);
  ASSERT_FALSE(service.empty());
  EXPECT_EQ(MenuPathOf(service), StatusNotifierItem::kMenuPath);
  const MenuLayout layout = Layout(service);
  ASSERT_TRUE(layout.ok);
  EXPECT_EQ(layout.root.id, 0);
  EXPECT_EQ(layout.root.props, (std::map<std::string, std::string>{{"children-display", "submenu"}}));
  using Props = std::map<std::string, std::string>;
  const std::vector<Props> want = {
      {{"label", "Open"}, {"enabled", "true"}, {"visible", "true"}},
      {{"label", "snake__case__text"}, {"enabled", "true"}, {"visible", "true"}},
      {{"label", "Off"}, {"enabled", "false"}, {"visible", "true"}},
      {{"label", "Hidden"}, {"enabled", "true"}, {"visible", "false"}},
      {{"label", "Lit"}, {"enabled", "true"}, {"visible", "true"}, {"toggle-type", "checkmark"}, {"toggle-state", "1"}},
      {{"label", "Dark"},
       {"enabled", "true"},
       {"visible", "true"},
       {"toggle-type", "checkmark"},
       {"toggle-state", "0"}},
      {{"label", "Again"}, {"enabled", "true"}, {"visible", "true"}},
      {{"label", "Exit"}, {"enabled", "true"}, {"visible", "true"}},
  };
  ASSERT_EQ(layout.items.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(layout.items[i].props, want[i]) << i;
    EXPECT_GT(layout.items[i].id, 0) << i;
  }
  // One item alone, and the root without its children.
  std::set<int32_t> ids;
  for (const MenuNode& n : layout.items) ids.insert(n.id);
  EXPECT_EQ(ids.size(), want.size());
  const MenuLayout one = Layout(service, layout.items[7].id);
  ASSERT_TRUE(one.ok);
  EXPECT_EQ(one.root.props.at("label"), "Exit");
  EXPECT_TRUE(one.items.empty());
  const MenuLayout shallow = Layout(service, 0, 0);
  ASSERT_TRUE(shallow.ok);
  EXPECT_TRUE(shallow.items.empty());
  std::string error;
  EXPECT_FALSE(Layout(service, 999, -1, &error).ok);
  EXPECT_EQ(error, SD_BUS_ERROR_INVALID_ARGS);
}

// A click goes to the window as the menu window's own choice does; what cannot be chosen there
// cannot be chosen from the panel.
TEST_F(TrayMenuBusTest, ClicksReachTheWindowAsTheMenuWindowSendsThem) {
  CTrayIcon tray;
  const std::string service = Open(tray);
  const MenuLayout layout = Layout(service);
  ASSERT_EQ(layout.items.size(), 8u);
  for (const MenuNode& n : layout.items) {
    EXPECT_EQ(SendEvent(service, n.id, "opened"), "") << n.id;
    EXPECT_EQ(SendEvent(service, n.id), "") << n.id;
  }
  const std::vector<std::string> want = {"open", "raw", "lit", "dark checked", "open", "exit"};
  ASSERT_TRUE(os::test::RunUntil([&] { return chosen_.size() >= want.size(); }));
  os::test::PumpUntilIdle(100);
  EXPECT_EQ(chosen_, want);
  EXPECT_EQ(SendEvent(service, 999), SD_BUS_ERROR_INVALID_ARGS);

  // A group of events answers the ids it does not know.
  sd_bus_message* reply = nullptr;
  ASSERT_GE(sd_bus_call_method(client_, service.c_str(), StatusNotifierItem::kMenuPath, "com.canonical.dbusmenu",
                               "EventGroup", nullptr, &reply, "a(isvu)", 2, layout.items[0].id, "clicked", "s", "", 0u,
                               777, "clicked", "s", "", 0u),
            0);
  const void* ids = nullptr;
  size_t size = 0;
  ASSERT_GE(sd_bus_message_read_array(reply, 'i', &ids, &size), 0);
  ASSERT_EQ(size, sizeof(int32_t));
  EXPECT_EQ(*static_cast<const int32_t*>(ids), 777);
  sd_bus_message_unref(reply);
  ASSERT_TRUE(os::test::RunUntil([&] { return chosen_.size() == want.size() + 1; }));
  EXPECT_EQ(chosen_.back(), "open");
}

// A new language reaches the panel: the revision rises, LayoutUpdated says so, the items keep
// their ids. Reading the same texts again tells the panel nothing.
TEST_F(TrayMenuBusTest, ALanguageChangeUpdatesThePanelsMenu) {
  CTrayIcon tray;
  const std::string service = Open(tray);
  std::vector<uint32_t> announced;
  sd_bus_slot* match = nullptr;
  ASSERT_GE(
      sd_bus_match_signal(
          client_, &match, service.c_str(), StatusNotifierItem::kMenuPath, "com.canonical.dbusmenu", "LayoutUpdated",
          [](sd_bus_message* m, void* data, sd_bus_error*) {
            uint32_t revision = 0;
            int32_t parent = -1;
            if (sd_bus_message_read(m, "ui", &revision, &parent) >= 0 && parent == 0)
              static_cast<std::vector<uint32_t>*>(data)->push_back(revision);
            return 0;
          },
          &announced),
      0);
  const MenuLayout before = Layout(service);
  ASSERT_TRUE(before.ok);

  Language("menu_open", "打开", "menu_exit", "退出");
  CResourceManager::GetInstance().ReloadText();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (announced.empty() && std::chrono::steady_clock::now() < deadline) {
    while (sd_bus_process(client_, nullptr) > 0) {
    }
    sd_bus_wait(client_, 50000);
  }
  ASSERT_EQ(announced, std::vector<uint32_t>{before.revision + 1});
  const MenuLayout after = Layout(service);
  ASSERT_TRUE(after.ok);
  EXPECT_EQ(after.revision, before.revision + 1);
  EXPECT_EQ(IdsByLabel(after).at("打开"), IdsByLabel(before).at("Open"));
  EXPECT_EQ(IdsByLabel(after).at("退出"), IdsByLabel(before).at("Exit"));

  CResourceManager::GetInstance().ReloadText();
  EXPECT_EQ(tray.GetBusItem()->MenuRevision(), after.revision);
  // An item the layout drops keeps its id out of use: a late click on it chooses nothing.
  tray.SetMenuLayout("<Menu><MenuElement name=\"exit\" text=\"menu_exit\" resourcetext=\"true\"/></Menu>");
  const MenuLayout smaller = Layout(service);
  ASSERT_EQ(smaller.items.size(), 1u);
  EXPECT_EQ(smaller.items[0].id, IdsByLabel(before).at("Exit"));
  EXPECT_EQ(SendEvent(service, IdsByLabel(before).at("Open")), SD_BUS_ERROR_INVALID_ARGS);
  sd_bus_slot_unref(match);
}

// Without a menu layout the item names no menu, so panels ask for ContextMenu instead.
TEST_F(TrayBusTest, AnIconWithoutAMenuNamesNone) {
  CTrayIcon tray;
  tray.CreateTrayIcon(hwnd_, 107, "Dovra", 0);
  ASSERT_NE(tray.GetBusItem(), nullptr);
  EXPECT_EQ(MenuPathOf(Offered(tray)), "/");
}

// The check runs on the real path: told that the program's user is another one, the item refuses
// the test's own connection on every interface, says why, and does nothing; told the truth
// again, it serves at once (the cache holds who a caller is, not the verdict).
TEST_F(TrayMenuBusTest, CallersOfAnotherUserAreRefusedOnEveryInterface) {
  CTrayIcon tray;
  const std::string service = Open(tray);
  const MenuLayout layout = Layout(service);
  ASSERT_TRUE(layout.ok);
  kavulo::TraceCapture trace;
  os::SetAcceptedPeerUidForTest(getuid() + 1);
  std::string error;
  EXPECT_FALSE(Layout(service, 0, -1, &error).ok);
  EXPECT_EQ(error, SD_BUS_ERROR_ACCESS_DENIED);
  EXPECT_EQ(SendEvent(service, layout.items[0].id), SD_BUS_ERROR_ACCESS_DENIED);
  EXPECT_FALSE(Call(service, "Activate"));
  EXPECT_FALSE(Call(service, "ContextMenu"));
  EXPECT_EQ(ToolTipTitle(service), "<none>");
  EXPECT_EQ(MenuPathOf(service), "<none>");
  EXPECT_TRUE(trace.Contains("is refused: only uid " + std::to_string(getuid() + 1) + " is served"));
  os::test::RunFor(50);
  EXPECT_TRUE(chosen_.empty());
  EXPECT_TRUE(calls_.empty());

  os::SetAcceptedPeerUidForTest(std::nullopt);
  EXPECT_EQ(SendEvent(service, layout.items[0].id), "");
  ASSERT_TRUE(os::test::RunUntil([&] { return chosen_.size() == 1; }));
}

// The decision itself, for callers a test cannot be: the bus's answer per unique name, asked
// once per name and forgotten with the name.
TEST(SameUserCallersTest, OnlyTheAcceptedUserIsServed) {
  const uid_t own = 1000;
  os::SetAcceptedPeerUidForTest(own);
  std::map<std::string, std::optional<uid_t>> bus = {
      {":1.1", own}, {":1.2", 1001}, {":1.3", 0}, {":1.4", std::nullopt}, {":1.5", static_cast<uid_t>(-1)}};
  std::map<std::string, int> asked;
  SameUserCallers callers([&](const std::string& name) {
    ++asked[name];
    auto it = bus.find(name);
    return it == bus.end() ? std::nullopt : it->second;
  });
  struct Case {
    const char* sender;
    bool admitted;
  } cases[] = {{":1.1", true},  {":1.2", false}, {":1.3", false},        {":1.4", false},
               {":1.5", false}, {":1.9", false}, {"org.example", false}, {"", false}};
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) EXPECT_EQ(callers.Admit(c.sender), c.admitted) << c.sender << " round " << round;
  EXPECT_FALSE(callers.Admit(nullptr));
  // Known answers are kept, refusals included; a bus that could not tell is asked again; a
  // name that is not unique is never asked.
  EXPECT_EQ(asked,
            (std::map<std::string, int>{{":1.1", 1}, {":1.2", 1}, {":1.3", 1}, {":1.4", 2}, {":1.5", 1}, {":1.9", 2}}));
  EXPECT_EQ(callers.cached(), 4u);
  callers.Forget(":1.1");
  bus[":1.1"] = 1001;
  EXPECT_FALSE(callers.Admit(":1.1"));
  EXPECT_EQ(asked[":1.1"], 2);
  os::SetAcceptedPeerUidForTest(std::nullopt);
}

}  // namespace

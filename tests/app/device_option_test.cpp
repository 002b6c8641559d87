// The device bar's entry and power row built from the skin's layouts, with a device object whose
// timers the entry keeps.
#include "app/device_option.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "controls/register_controls.h"
#include "platform/hid/sim_bus.h"
#include "platform/ui/builder.h"
#include "platform/ui/paint_manager.h"
#include "sim/sim_devices.h"

using namespace DuiLib;

namespace {

class DeviceBarTest : public ::testing::Test, public INotifyUI {
 protected:
  void SetUp() override {
    RegisterCustomControls();
    RegisterDeviceBarControls();
    CPaintManagerUI::SetResourcePath(KAVULO_SOURCE_DIR "/skin");
    root_ = new CHorizontalLayoutUI;
    pm_.AttachDialog(root_);
    pm_.AddNotifier(this);
  }
  void TearDown() override {
    pm_.RemoveNotifier(this);
    CPaintManagerUI::SetResourcePath("");
  }
  void Notify(TNotifyUI& msg) override { notes_.push_back(msg.sType.str() + " " + msg.pSender->GetClass()); }

  template <typename T>
  T* Build(const char* layout, const char* iface) {
    CDialogBuilder builder;
    CControlUI* c = builder.Create(STRINGorID(layout), STRINGorID(""), nullptr, &pm_);
    EXPECT_NE(c, nullptr) << builder.GetLastErrorMessage();
    if (!c) return nullptr;
    root_->Add(c);
    return static_cast<T*>(c->GetInterface(iface));
  }
  CDeviceOptionUI* Entry() { return Build<CDeviceOptionUI>("XML\\CustomControlXML\\DeviceOption.xml", "DeviceOption"); }
  CMpDevicePowerUI* PowerRow() {
    return Build<CMpDevicePowerUI>("XML\\CustomControlXML\\MpDevicePower.xml", "MpDevicePower");
  }
  COptionUI* Option(const char* name) { return static_cast<COptionUI*>(pm_.FindControl(name)->GetInterface("Option")); }
  void Fire(CControlUI* c, UINT id) {
    TEventUI e;
    e.Type = UIEVENT_TIMER;
    e.pSender = c;
    e.wParam = id;
    c->Event(e);
  }

  CPaintManagerUI pm_;
  CHorizontalLayoutUI* root_ = nullptr;
  std::vector<std::string> notes_;
};

TEST_F(DeviceBarTest, IconSetByDeviceType) {
  struct Case {
    int type, sub;
    const char* prefix;  // null: icons as they were
  };
  const Case cases[] = {{1, 7, "kb"}, {2, 0, "ms"},  {3, 0, "hard_mp"}, {3, 1, "soft_mp"}, {3, 2, nullptr},
                        {4, 0, "hd"}, {5, 3, "hub"}, {6, 0, "unknow"},  {0, 0, "unknow"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 1000 + c.sub);
    CDeviceOptionUI* entry = Entry();
    ASSERT_NE(entry, nullptr);
    entry->SetDeviceType(2, 0);  // a known set first, so that "no change" shows
    entry->SetDeviceType(c.type, c.sub);
    EXPECT_EQ(entry->GetDeviceType(), c.type);
    EXPECT_EQ(entry->GetSubType(), c.sub);
    auto* option = static_cast<COptionUI*>(pm_.FindSubControlByName(entry, "device_select")->GetInterface("Option"));
    const std::string p = std::string("common/device_ico/") + (c.prefix ? c.prefix : "ms");
    EXPECT_EQ(option->GetNormalImage().str(), p + "_device_normal.png");
    EXPECT_EQ(option->GetDisabledImage().str(), p + "_device_normal.png");
    EXPECT_EQ(option->GetToolTip().str(), std::string(c.prefix ? c.prefix : "ms") + "_device_name_text");
    // The synchro check switches the option to the synchro pictures and back.
    entry->SetSynchroSelected(true);
    EXPECT_TRUE(entry->IsSynchroSelected());
    EXPECT_EQ(option->GetNormalImage().str(), p + "_device_synchro_normal.png");
    entry->SetSynchroSelected(false);
    EXPECT_EQ(option->GetNormalImage().str(), p + "_device_normal.png");
    root_->Remove(entry);
  }
}

TEST_F(DeviceBarTest, EntryStateAndBindings) {
  CDeviceOptionUI* entry = Entry();
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->IsConnected()) << "connected from construction";
  entry->SetVisible(false);
  EXPECT_FALSE(entry->IsConnected());
  EXPECT_FALSE(entry->IsVisible());
  entry->SetVisible(true);
  entry->SetContainerVisible(false);
  EXPECT_TRUE(entry->IsConnected()) << "hiding the container keeps the recorded state";
  EXPECT_FALSE(entry->IsVisible());

  EXPECT_EQ(entry->GetPageIndex(), -1);
  entry->SetPageName("krevo_device_power_switch", 3);
  entry->SetPageName("other", -1);
  EXPECT_EQ(entry->GetPageName(), "other");
  EXPECT_EQ(entry->GetPageIndex(), 3);
  entry->SetPageName(nullptr, 5);
  EXPECT_EQ(entry->GetPageIndex(), 3) << "no name: nothing stored";

  entry->BindTab("krevo_device_switch", 6);
  EXPECT_EQ(entry->GetBoundTabName(), "krevo_device_switch");
  EXPECT_EQ(entry->GetBoundTabIndex(), 6);
  entry->SetDeviceName(" EZ9");
  EXPECT_EQ(pm_.FindSubControlByName(entry, "device_select_name")->GetText().str(), " EZ9");
  entry->SetGroup("tab_header_device");
  entry->SetSelected(true);
  EXPECT_TRUE(entry->IsSelected());
  entry->SetEnabled(false);
  EXPECT_FALSE(Option("device_select")->IsEnabled());

  // An entry built without its parts answers as having none.
  auto* bare = new CDeviceOptionUI;
  root_->Add(bare);
  EXPECT_EQ(bare->GetBoundTabIndex(), -1);
  EXPECT_EQ(bare->GetBoundTabName(), "");
  EXPECT_FALSE(bare->IsSelected());
  EXPECT_FALSE(bare->IsSynchroSelected());

  notes_.clear();
  entry->SetContainerVisible(true);
  entry->SetEnabled(true);
  EXPECT_TRUE(entry->Activate());
  EXPECT_EQ(notes_, std::vector<std::string>{"selectchanged DeviceOption"});
}

TEST_F(DeviceBarTest, TimersDriveTheDeviceAndEndWithItsChannel) {
  kavulo::hid::SimBus bus;
  auto keyboard = kavulo::sim::MakeEmulatedDevice("T607");
  ASSERT_TRUE(bus.Plug(keyboard));
  CDeviceOptionUI* entry = Entry();
  auto* device = new kavulo::CZolvarisUSBDevice(&bus);
  root_->Add(device);
  entry->SetDevice(device);
  EXPECT_EQ(device->GetOwnerControl(), entry);

  entry->StartDeviceTimer();
  EXPECT_TRUE(pm_.HasTimer(entry, kavulo::TIMER_OPTION_START));
  // The start with a closed channel: the frame timer runs once, then stops with the channel closed.
  Fire(entry, kavulo::TIMER_OPTION_START);
  EXPECT_FALSE(pm_.HasTimer(entry, kavulo::TIMER_OPTION_START));
  EXPECT_TRUE(pm_.HasTimer(entry, kavulo::TIMER_OPTION_FRAME));
  EXPECT_FALSE(pm_.HasTimer(entry, kavulo::TIMER_OPTION_SLOW_POLL));
  Fire(entry, kavulo::TIMER_OPTION_FRAME);
  EXPECT_FALSE(pm_.HasTimer(entry, kavulo::TIMER_OPTION_FRAME));

  // Open: the frame timer re-arms itself whether or not the entry is selected.
  ASSERT_TRUE(device->command_channel().OpenPath(
      kavulo::sim::FindCollectionPath(bus, *keyboard, keyboard->command_collection())));
  Fire(entry, kavulo::TIMER_OPTION_START);
  EXPECT_FALSE(entry->IsSelected());
  Fire(entry, kavulo::TIMER_OPTION_FRAME);
  EXPECT_TRUE(pm_.HasTimer(entry, kavulo::TIMER_OPTION_FRAME));
  device->command_channel().ClosePath();
  Fire(entry, kavulo::TIMER_OPTION_FRAME);
  EXPECT_FALSE(pm_.HasTimer(entry, kavulo::TIMER_OPTION_FRAME));

  // Without a device every timer only kills itself.
  CDeviceOptionUI* lone = Entry();
  pm_.SetTimer(lone, kavulo::TIMER_OPTION_FRAME, 5);
  Fire(lone, kavulo::TIMER_OPTION_FRAME);
  EXPECT_FALSE(pm_.HasTimer(lone, kavulo::TIMER_OPTION_FRAME));
  root_->Remove(entry);
  EXPECT_EQ(device->GetOwnerControl(), nullptr) << "a removed entry leaves no owner link behind";
}

TEST_F(DeviceBarTest, PowerRecordShown) {
  struct Case {
    const char* what;
    int kind;
    std::vector<uint8_t> record;
    const char* text;
    int progress;
    bool progress_shown;
    const char* status;  // null: unchanged from the layout
    bool logo_shown;
    const char* phone;  // null: unchanged
  };
  const Case cases[] = {
      {"cable", 2, {80, 0, 0, 0}, "80%", 20, true, "file='power/powered.png'", false, nullptr},
      {"charging over the air", 2, {55, 1, 0, 1}, "55%", 45, false, "file='power/wuxian_powering.png'", true, nullptr},
      {"charging by cable", 2, {100, 1, 0, 0}, "100%", 0, true, "file='power/powering.png'", false, nullptr},
      {"on battery", 2, {5, 2, 0, 1}, "5%", 95, true, "file='power/power.png'", true, nullptr},
      {"unknown state", 2, {50, 9, 0, 0}, "50%", 50, true, nullptr, false, nullptr},
      {"short record reads zeros", 3, {30}, "30%", 70, true, "file='power/powered.png'", false, "Phone_type_no_device"},
      {"iphone", 3, {90, 0, 0, 0, 0, 1}, "90%", 10, true, "file='power/powered.png'", false, "Phone_type_iphone"},
      {"samsung", 3, {90, 0, 0, 0, 0, 2}, "90%", 10, true, "file='power/powered.png'", false, "Phone_type_samsung"},
      {"other phone", 3, {90, 0, 0, 0, 0, 3}, "90%", 10, true, "file='power/powered.png'", false, "Phone_type_other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMpDevicePowerUI* row = PowerRow();
    ASSERT_NE(row, nullptr);
    row->SetKind(c.kind, 0);
    row->ShowPowerLayout(true);
    EXPECT_TRUE(pm_.FindSubControlByName(row, "device_power_Layout")->IsVisible());
    row->SetPowerStatus(c.record.data(), static_cast<unsigned>(c.record.size()));
    auto* progress =
        static_cast<CProgressUI*>(pm_.FindSubControlByName(row, "device_Power_progress")->GetInterface("Progress"));
    EXPECT_EQ(pm_.FindSubControlByName(row, "device_power_value")->GetText().str(), c.text);
    EXPECT_EQ(progress->GetValue(), c.progress);
    EXPECT_EQ(progress->IsVisible(), c.progress_shown);
    EXPECT_EQ(pm_.FindSubControlByName(row, "device_power_status")->GetBkImage().str(), c.status ? c.status : "");
    EXPECT_EQ(pm_.FindSubControlByName(row, "device_wuxian_logo")->IsVisible(), c.logo_shown);
    CControlUI* phone = pm_.FindSubControlByName(row, "device_phone_type");
    EXPECT_EQ(phone->GetToolTip().str(), c.phone ? c.phone : "");
    if (c.phone) {
      EXPECT_EQ(phone->GetBkImage().str(), std::string("file='power/") + c.phone + ".png'");
    }
    root_->Remove(row);
  }
  // A row without its parts shows nothing and does not fail.
  CMpDevicePowerUI bare;
  uint8_t record[64] = {50, 2};
  bare.SetPowerStatus(record, 200);
}

// The whole entry takes a click: its name selects it as its icon does, when the press is also
// released over the entry.
TEST_F(DeviceBarTest, APressOnTheNameSelectsTheEntry) {
  struct Case {
    const char* what;
    bool enabled;
    POINT release;  // relative to the name's centre
    bool selects;
  };
  for (const Case& c :
       {Case{"released on the name", true, {0, 0}, true}, Case{"released beside the entry", true, {0, 200}, false},
        Case{"entry disabled", false, {0, 0}, false}}) {
    SCOPED_TRACE(c.what);
    CDeviceOptionUI* entry = Entry();
    ASSERT_NE(entry, nullptr);
    entry->SetGroup("tab_header_device");
    entry->SetDeviceName("Vorgan 410");
    entry->SetEnabled(c.enabled);
    root_->SetPos(MakeRect(0, 0, 400, 48));
    CControlUI* name = pm_.FindSubControlByName(entry, "device_select_name");
    ASSERT_NE(name, nullptr);
    const RECT rc = name->GetPos();
    ASSERT_GT(rc.right - rc.left, 0);
    const POINT centre{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ASSERT_EQ(pm_.FindControl(centre), name) << "the name is what a press there reaches";
    notes_.clear();
    TEventUI e;
    e.Type = UIEVENT_BUTTONDOWN;
    e.pSender = name;
    e.ptMouse = centre;
    name->Event(e);
    e.Type = UIEVENT_BUTTONUP;
    e.ptMouse = POINT{centre.x + c.release.x, centre.y + c.release.y};
    name->Event(e);
    EXPECT_EQ(entry->IsSelected(), c.selects);
    EXPECT_EQ(std::count(notes_.begin(), notes_.end(), "selectchanged OptionUI"), c.selects ? 1 : 0)
        << ::testing::PrintToString(notes_);
    root_->Remove(entry);
  }
}

}  // namespace

#pragma once
// The main window with the real game modes and pages on a private emulated bus, and the lists the
// page is built from.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "app/main_messages.h"
#include "controls/register_controls.h"
#include "controls/wp_button.h"
#include "device/json_file.h"
#include "device/mouse_device.h"
#include "device/register_devices.h"
#include "device/usb_device.h"
#include "device/usb_ids.h"
#include "gamemode/game_mode_services.h"
#include "pages/page_services.h"
#include "tests/app/main_wnd_fixture.h"

namespace kavulo::test {

using DuiLib::CWPButton;

// A game-mode list: `hardware` hardware entries "hw0".., then `software` entries "sw0"..
inline Json::Value List(int hardware, int software, int selection = 0) {
  Json::Value list(Json::objectValue);
  Json::Value& entries = list["gamemodeinfo"] = Json::Value(Json::arrayValue);
  for (int i = 0; i < hardware + software; ++i) {
    Json::Value e(Json::objectValue);
    const std::string stem = (i < hardware ? "hw" : "sw") + std::to_string(i < hardware ? i : i - hardware);
    e["game_mode"] = "Mode " + stem;
    e["game_uuid"] = stem;
    e["GamePosition"] = i < hardware;
    e["GameImagePath"] = "gamemode/no_image.png";
    e["GameLEDColourRed"] = 10 * i;
    e["GameLEDColourGreen"] = 0;
    e["GameLEDColourBlue"] = 255;
    entries.append(e);
  }
  list["GmHardwareSelectIndex"] = selection;
  return list;
}

// Runs `act` on the window of that class once it is shown (from inside its modal loop).
inline void WhenShown(std::string cls, std::function<void(DuiLib::WindowImplBase*)> act, int tries = 500) {
  DuiLib::testing::RunSoon(
      [cls, act, tries] {
        DuiLib::WindowImplBase* w = DuiLib::testing::FindWindowByClass(cls);
        if (!w || !os::IsWindowVisible(w->GetHWND())) {
          if (tries > 0)
            WhenShown(cls, act, tries - 1);
          else
            ADD_FAILURE() << cls << " was never shown";
          return;
        }
        act(w);
      },
      10);
}

// Replaces what the edit holds, as a user would: to its end, erase, type.
inline bool Retype(DuiLib::testing::UiDriver& ui, const std::string& edit, const std::string& text) {
  if (!ui.Click(edit)) return false;
  ui.PressKey(DuiLib::VK_END);
  for (int i = 0; i < 40; ++i) ui.PressKey(DuiLib::VK_BACK);
  ui.TypeText(text);
  return true;
}

// Answers the next message box with `button` and keeps the language key it showed.
inline void AnswerBox(const char* button, std::string* key) {
  WhenShown("MsgWnd", [button, key](DuiLib::WindowImplBase* box) {
    DuiLib::testing::UiDriver ui(box);
    ui.Pump(20);
    if (key) *key = box->GetPaintManager().FindControl("MessageText")->GetTextKey().str();
    EXPECT_TRUE(ui.Click(button));
  });
}

// The program in front as a test sets it; nothing at first.
class StandInForeground : public os::ForegroundProbe {
 public:
  struct Front {
    std::mutex mu;
    os::ForegroundProgram program{os::ForegroundProgram::State::NoWindow, 0, {}};
    int probes = 0;
  };
  explicit StandInForeground(std::shared_ptr<Front> front) : front_(std::move(front)) {}
  os::ForegroundProgram Probe() override {
    std::lock_guard lock(front_->mu);
    ++front_->probes;
    return front_->program;
  }

 private:
  std::shared_ptr<Front> front_;
};

class GameModePageTest : public MainWndTest {
 protected:
  void SetUp() override {
    MainWndTest::SetUp();
    DuiLib::RegisterCustomControls();
    RegisterDeviceControls();
    for (const auto& entry : std::filesystem::directory_iterator(GetUserDataFolder()))
      std::filesystem::remove_all(entry.path());
    // The lists are this installation's own: no earlier one's to merge.
    std::ofstream(GetUserDataFolder() + "soft_ver.json") << R"({"soft_ver": "0103.13"})";
  }
  std::unique_ptr<GameModeServices> MakeGameModes() override {
    auto modes = std::make_unique<GameModes>();
    // Never the test machine's own display.
    modes->SetForegroundProbe(std::make_unique<StandInForeground>(front_));
    return modes;
  }
  // The program the window's detection finds in front from now on.
  void PutInFront(const std::string& path) {
    std::lock_guard lock(front_->mu);
    front_->program = {os::ForegroundProgram::State::Found, 4242, path};
  }
  GameModes& modes() { return static_cast<GameModes&>(*wnd_->services().game_modes); }
  std::unique_ptr<DevicePageServices> MakePages() override { return MakePageServices(); }

  static std::string ListPath() { return GetUserDataFolder() + "krevo_gm.config"; }
  // The list the page is built from next, with a profile document for each of its stems.
  static void PutList(const Json::Value& list) {
    ASSERT_TRUE(WriteJsonFile(ListPath(), list));
    PutProfiles(list);
  }
  static void PutProfiles(const Json::Value& list) {
    for (const Json::Value& e : list["gamemodeinfo"]) {
      const std::string path = GetUserDataFolder() + e["game_uuid"].asString() + ".json";
      if (std::filesystem::exists(path)) continue;
      ASSERT_TRUE(WriteJsonFile(path, ReadJsonFile(GetDefaultDataFolder() + "DefaultGame.json")));
    }
  }
  // The window with `list`, rebuilt from it.
  CMainWnd& OpenWith(const Json::Value& list) {
    PutList(list);
    CMainWnd& w = Open();
    Rebuild();
    return w;
  }
  void Rebuild() {
    wnd_->services().game_modes->BuildGameModePage();
    wnd_->GetPaintManager().UpdateLayout();
  }
  CWPButton* Card(const std::string& name) {
    DuiLib::CControlUI* c = wnd_->FindControl(name.c_str());
    return c ? static_cast<CWPButton*>(c->GetInterface("WPButton")) : nullptr;
  }
  // The cards of a container, in order: "H<n>" a game mode of that entry, "S" the special card,
  // "A" an add card, "." a blank place; lower case when hidden.
  std::string Places(const char* container) {
    auto* c = static_cast<DuiLib::CContainerUI*>(wnd_->FindControl(container)->GetInterface("Container"));
    std::string out;
    for (int i = 0; i < c->GetCount(); ++i) {
      auto* card = static_cast<CWPButton*>(c->GetItemAt(i)->GetInterface("WPButton"));
      if (!card) continue;
      std::string p;
      std::string prefix;
      int n = 0;
      switch (card->GetCardType()) {
        case CWPButton::kGameModeCard:
          SplitIndexedName(card->GetName().str(), prefix, n);
          p = "H" + std::to_string(n);
          break;
        case CWPButton::kSpecialCard:
          p = "S";
          break;
        case CWPButton::kAddCard:
          p = "A";
          break;
        default:
          p = ".";
      }
      if (!card->IsOwnVisible()) std::transform(p.begin(), p.end(), p.begin(), ::tolower);
      out += (out.empty() ? "" : " ") + p;
    }
    return out;
  }
  // Clicks the middle of a card's zone, as a user would (false when it is not on screen).
  bool ClickZone(const std::string& name, DuiLib::RECT (CWPButton::*zone)() const) {
    wnd_->GetPaintManager().UpdateLayout();
    CWPButton* card = Card(name);
    if (!card || !card->IsVisible()) return false;
    DuiLib::RECT rc = (card->*zone)();
    for (DuiLib::CControlUI* p = card->GetParent(); p; p = p->GetParent())
      if (!DuiLib::IntersectRect(&rc, rc, p->GetPos())) return false;
    DuiLib::testing::UiDriver d(wnd_.get());
    return d.ClickAt(DuiLib::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
  }
  // The device object of a model, once its device is connected.
  CZolvarisUSBDevice* Connected(uint16_t product, int type, int sub_type) {
    const int m = CMainWnd::FindDeviceOptionRow(kBrandVendorId, product, type, sub_type);
    DuiLib::CDeviceOptionUI* entry = m >= 0 ? wnd_->OptionEntry(static_cast<size_t>(m)) : nullptr;
    CZolvarisUSBDevice* device = entry ? entry->GetDevice() : nullptr;
    if (!device || !RunUntil([&] { return device->IsConnected(); })) return nullptr;
    return device;
  }
  CZolvarisUSBDevice* T607() { return Connected(kProductIdT607, DeviceTypeKeyboard, kSubTypeCommand); }
  CZolvarisUSBDevice* V22QN() { return Connected(kProductIdV22QN, DeviceTypeMouse, kSubTypeModelCommand); }
  CZolvarisUSBDevice* V21QN() { return Connected(kProductIdV21QN, DeviceTypeMouse, kSubTypeModelCommand); }
  int BarPage() {
    return static_cast<DuiLib::CTabLayoutUI*>(wnd_->FindControl("krevo_bar")->GetInterface("TabLayout"))->GetCurSel();
  }
  // Every write of the active-profile record the device received, in order.
  static std::vector<int> ProfileWrites(const sim::EmulatedDevice& device) {
    std::vector<int> out;
    for (const auto& r : device.requests())
      if (r.command() == 6 && r.offset() == 0 && r.length() == 1) out.push_back(r.payload()[0]);
    return out;
  }

  std::shared_ptr<StandInForeground::Front> front_ = std::make_shared<StandInForeground::Front>();
};

}  // namespace kavulo::test

// The editors the device pages open: which window a key or the logo opens with what input, and
// how the device, its page and its memory follow what the editor saved.
#include <gtest/gtest.h>
#include <algorithm>

#include <fstream>
#include <functional>

#include "controls/register_controls.h"
#include "device/device_tables.h"
#include "device/json_file.h"
#include "device/key_tables.h"
#include "device/keyboard_device.h"
#include "device/mouse_device.h"
#include "device/register_devices.h"
#include "device/usb_ids.h"
#include "pages/editor_launch.h"
#include "pages/page_services.h"
#include "sim/hot_plug.h"
#include "tests/app/main_wnd_fixture.h"

namespace kavulo::test {
namespace {

using DuiLib::testing::RunSoon;

// What the editors were handed, and how they close.
struct Script {
  int result = 1;
  bool files_changed = false;
  std::function<void()> while_open;
};
struct Seen {
  std::vector<std::string> opened;  // "editor" or "picker"
  std::vector<uint8_t> selection;
  int mask = -1, key = -1, kind = -1, section = -1, list = -1, dpi = 0;
  bool driver_mode = false;
  DpiRange range{};
  std::string path;
};

class ScriptedEditor : public DeviceFunctionEditor {
 public:
  ScriptedEditor(Script& script, Seen& seen) : script_(script), seen_(seen) {}
  void SetDeviceInfoIndexed(const std::vector<uint8_t>& selection, int mask, const Json::Value& profile,
                            const std::string& path, uint16_t key, int kind, int section, int dpi) override {
    seen_.opened.push_back("editor");
    seen_.selection = selection;
    seen_.mask = mask;
    seen_.key = key;
    seen_.kind = kind;
    seen_.section = section;
    seen_.path = path;
    seen_.dpi = dpi;
    EXPECT_TRUE(profile.isObject());
    if (script_.while_open) script_.while_open();
    RunSoon([this] { Close(script_.result); }, 5);
  }
  void SetDriverModeFlag(bool on) override { seen_.driver_mode = on; }
  void SetDeviceInfo(const std::vector<uint8_t>&, int, int, const Json::Value&, const std::string&, uint16_t, int,
                     int) override {
    ADD_FAILURE() << "the pages hand the section index";
  }
  void SetDpiShiftRange(DpiRange range) override { seen_.range = range; }
  bool IsGameModeFilesChanged() const override { return script_.files_changed; }

 protected:
  const char* WindowClass() const override { return "DeviceSetWnd"; }
  DuiLib::CDuiString SkinFileName() override { return "<Window size=\"300,200\"><VerticalLayout/></Window>"; }

 private:
  Script& script_;
  Seen& seen_;
};

class ScriptedPicker : public KeyFunctionPicker {
 public:
  ScriptedPicker(Script& script, Seen& seen) : script_(script), seen_(seen) {}
  void SetDpi(int dpi) override {
    seen_.dpi = dpi;
    if (script_.while_open) script_.while_open();
    RunSoon([this] { Close(script_.result); }, 5);
  }

 protected:
  const char* WindowClass() const override { return "KeySetWnd"; }
  DuiLib::CDuiString SkinFileName() override { return "<Window size=\"300,200\"><VerticalLayout/></Window>"; }

 private:
  Script& script_;
  Seen& seen_;
};

class ScriptedEditors : public FunctionEditorServices {
 public:
  ScriptedEditors(Script& script, Seen& seen) : script_(script), seen_(seen) {}
  std::unique_ptr<DeviceFunctionEditor> MakeDeviceFunctionEditor() override {
    return std::make_unique<ScriptedEditor>(script_, seen_);
  }
  std::unique_ptr<KeyFunctionPicker> MakeKeyFunctionPicker(int key, const std::string& path, int list) override {
    seen_.opened.push_back("picker");
    seen_.key = key;
    seen_.path = path;
    seen_.list = list;
    return std::make_unique<ScriptedPicker>(script_, seen_);
  }

 private:
  Script& script_;
  Seen& seen_;
};

// The program's pages, with the applies they start logged instead of run.
class ApplyLoggingPages : public PageServices {
 public:
  explicit ApplyLoggingPages(CallLog& log) : log_(log) {}
  void ApplyDeviceProfile(int page) override { log_.Add("ApplyDeviceProfile " + std::to_string(page)); }
  void ApplyOnboardGameModeProfile(int n) override { log_.Add("ApplyOnboardGameModeProfile " + std::to_string(n)); }

 private:
  CallLog& log_;
};

class EditorLaunchTest : public MainWndTest {
 protected:
  void SetUp() override {
    MainWndTest::SetUp();
    DuiLib::RegisterCustomControls();
    RegisterDeviceControls();
  }
  std::unique_ptr<DevicePageServices> MakePages() override { return std::make_unique<ApplyLoggingPages>(log_); }
  std::unique_ptr<FunctionEditorServices> MakeEditors() override {
    return std::make_unique<ScriptedEditors>(script_, seen_);
  }

  // Plugs the model and waits until its entry is the selected one.
  CZolvarisUSBDevice* PlugSelected(const char* model_name) {
    const sim::DeviceModel* model = sim::FindEmulatedModel(model_name);
    if (!model) return nullptr;
    const bool mouse = model->kind == sim::DeviceKind::kMouse;
    const int m =
        CMainWnd::FindDeviceOptionRow(model->vendor_id, model->product_id, mouse ? DeviceTypeMouse : DeviceTypeKeyboard,
                                      mouse ? kSubTypeModelCommand : kSubTypeCommand);
    if (m < 0) return nullptr;
    DuiLib::CDeviceOptionUI* entry = wnd_->OptionEntry(static_cast<size_t>(m));
    if (!plug_) plug_ = std::make_unique<sim::HotPlug>(bus_);
    if (!plug_->Plug(model_name)) return nullptr;
    if (!RunUntil([&] { return entry->IsConnected() && entry->IsSelected() && entry->GetDevice()->IsConnected(); }))
      return nullptr;
    // The device reports ready once it has started; the main window's apply of it is not the test's.
    const std::string ready = "ApplyDeviceProfile " + std::to_string(entry->GetDevice()->GetPageIndex());
    if (!RunUntil([&] { return log_.Count(ready) > 0; })) return nullptr;
    log_.Clear();
    return entry->GetDevice();
  }
  // The shown game mode's profile with `section` at the device's index.
  void WriteProfile(CZolvarisUSBDevice* device, const std::string& section, const std::string& stem = "gm_a") {
    std::string before;
    for (int i = 0; i < SectionOf(device); ++i) before += "null,";
    std::ofstream(GetUserDataFolder() + stem + ".json") << R"({"Device": [)" + before + section + "]}";
    // A mouse in driver mode edits the game-library card's profile.
    wnd_->SetShownProfileStem(stem);
    wnd_->SetLibraryProfileStem(stem);
  }
  static int SectionOf(CZolvarisUSBDevice* device) {
    return DeviceOptionTable.at(static_cast<size_t>(device->GetPageIndex())).profile_section;
  }
  DevicePageServices& pages() { return *wnd_->services().pages; }

  Script script_;
  Seen seen_;
  std::unique_ptr<sim::HotPlug> plug_;
};

// A key list of `n` keys: key 0 the left button, key 1 the right one, the others F-keys.
std::string KeyList(int n) {
  std::string keys;
  for (int k = 0; k < n; ++k) {
    const unsigned code = k == 0 ? 0x100100 : k == 1 ? 0x100200 : 0x20003A + static_cast<unsigned>(k % 12);
    keys += std::string(k ? "," : "") + R"({"Assignment": )" + std::to_string(code) + R"(, "DefaultAssignment": )" +
            std::to_string(code) + "}";
  }
  return R"({"KeyList": [)" + keys + "]}";
}

struct KeyCase {
  const char* model;
  int key;
  bool lighting_control;
  const char* window;
  int mask_or_list;
  int selected_leds;
};

// The value keys of the mice with key-value lists open the picker with their model's list; every
// other key the function editor, with the lighting of the whole V21QN mouse on its key 2 and of
// one key of the T607 keyboard while this program drives the lighting.
TEST_F(EditorLaunchTest, AKeyOpensThePickerOrTheEditorByModelAndKey) {
  const KeyCase cases[] = {
      {"V23QN", 14, true, "picker", 1, 0}, {"V24QN", 13, true, "picker", 2, 0}, {"V21QN", 20, true, "picker", 0, 0},
      {"V23QN", 5, true, "editor", 1, 0},  {"V21QN", 2, true, "editor", 3, -1}, {"T607", 14, true, "editor", 3, 1},
      {"T607", 14, false, "editor", 1, 0},
  };
  CMainWnd& w = Open();
  DuiLib::testing::UiDriver ui(&w);
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " key " + std::to_string(c.key));
    if ((w.lighting_control() != 0) != c.lighting_control) {
      ASSERT_TRUE(ui.Click("control_light_status"));
    }
    CZolvarisUSBDevice* device = PlugSelected(c.model);
    ASSERT_NE(device, nullptr);
    WriteProfile(device, KeyList(24));
    seen_ = {};
    script_ = {.result = 0};
    pages().OpenKeyEditor(c.key);
    ASSERT_EQ(seen_.opened, std::vector<std::string>{c.window});
    EXPECT_EQ(seen_.key, c.key);
    EXPECT_EQ(seen_.path, GetUserDataFolder() + "gm_a.json");
    EXPECT_EQ(seen_.dpi, w.ui_dpi());
    if (std::string(c.window) == "picker") {
      EXPECT_EQ(seen_.list, c.mask_or_list);
    } else {
      EXPECT_EQ(seen_.mask, c.mask_or_list);
      EXPECT_EQ(seen_.section, SectionOf(device));
      EXPECT_EQ(seen_.kind, device->GetDeviceType() == DeviceTypeKeyboard ? 1 : 2);
      ASSERT_EQ(seen_.selection.size(), static_cast<size_t>(device->GetLedCount()));
      const auto lit = std::count(seen_.selection.begin(), seen_.selection.end(), 1);
      EXPECT_EQ(lit, c.selected_leds < 0 ? device->GetLedCount() : c.selected_leds);
      if (c.selected_leds == 1) {
        EXPECT_EQ(seen_.selection[static_cast<size_t>(c.key)], 1);
      }
      if (seen_.kind == 2) {
        EXPECT_EQ(seen_.range.lowest, kDevicePageDpiRange.lowest);
        EXPECT_EQ(seen_.range.highest, kDevicePageDpiRange.highest);
      }
    }
    EXPECT_EQ(w.modal_child(), nullptr) << "the handle goes with the window";
    ASSERT_TRUE(plug_->Unplug(c.model));
    ASSERT_TRUE(RunUntil([&] { return !device->IsConnected(); }));
  }
}

TEST_F(EditorLaunchTest, TheLastKeyWithTheLeftButtonOpensNothingAndSaysWhy) {
  CMainWnd& w = Open();
  CZolvarisUSBDevice* mouse = PlugSelected("V23QN");
  ASSERT_NE(mouse, nullptr);
  WriteProfile(mouse, KeyList(20));
  std::string said;
  auto answered = std::make_shared<bool>(false);
  RunSoon(
      [&, answered] {
        if (*answered) return;
        *answered = true;
        DuiLib::WindowImplBase* box = DuiLib::testing::FindWindowByClass("MsgWnd");
        ASSERT_NE(box, nullptr);
        DuiLib::testing::UiDriver driver(box);
        said = driver.Text("MessageText");
        EXPECT_FALSE(driver.IsVisible("cancel_btn"));
        driver.Click("confirm_btn");
      },
      20);
  pages().OpenKeyEditor(0);
  *answered = true;
  EXPECT_EQ(said, w.TranslateText("message_text_6"));
  EXPECT_NE(said, "message_text_6");
  EXPECT_TRUE(seen_.opened.empty());
  // Another key may give the left button up; so may key 0 once another key holds it too.
  pages().OpenKeyEditor(1);
  EXPECT_EQ(seen_.opened.size(), 1u);
  std::string two_left = KeyList(20);
  two_left.replace(two_left.find("1049088"), 7, "1048832");
  WriteProfile(mouse, two_left);
  pages().OpenKeyEditor(0);
  EXPECT_EQ(seen_.opened.size(), 2u);
}

TEST_F(EditorLaunchTest, ASavedKeyIsReloadedAndTheShownGameModeAppliedACancelledOneNot) {
  CMainWnd& w = Open();
  auto* keyboard = dynamic_cast<CZolvarisKeyboardDevice*>(PlugSelected("T607"));
  ASSERT_NE(keyboard, nullptr);
  ViewGameModeInUse(w);
  WriteProfile(keyboard, KeyList(126));
  pages().PushProfileNameToDevices();
  log_.Clear();
  const std::string path = GetUserDataFolder() + "gm_a.json";
  // The editor gives key 3 the key A.
  script_.while_open = [&] {
    Json::Value doc = ReadJsonFile(path);
    doc["Device"][SectionOf(keyboard)]["KeyList"][3]["Assignment"] = 0x200004;
    WriteJsonFile(path, doc);
  };
  script_.result = 0;
  pages().OpenKeyEditor(3);
  EXPECT_TRUE(log_.calls().empty()) << "a cancelled editor changes nothing";
  script_.result = 1;
  pages().OpenKeyEditor(3);
  EXPECT_EQ(log_.calls(), std::vector<std::string>{"ApplyDeviceProfile " + std::to_string(keyboard->GetPageIndex())});
  ASSERT_GT(keyboard->key_list().size(), 3u);
  EXPECT_EQ(PackKeyAssignment(AssignmentOf(keyboard->key_list()[3])), 0x200004u) << "the device reloaded its profile";

  // With a game-library card shown, that library mode is applied instead.
  log_.Clear();
  w.SetLibraryView(true);
  w.SetLibraryProfileStem("gm_a");
  w.game_mode_state().shown_library_slot = 2;
  pages().OpenKeyEditor(3);
  EXPECT_EQ(log_.calls(), std::vector<std::string>{"ApplyOnboardGameModeProfile 2"});
}

// A macro deleted in a cancelled editor renumbered every game mode's keys: every device object
// reloads, not only the one edited, and the shown mode is applied.
TEST_F(EditorLaunchTest, RenumberedGameModeFilesReloadEveryDeviceEvenAfterCancel) {
  CMainWnd& w = Open();
  CZolvarisUSBDevice* selected = PlugSelected("T607");
  ASSERT_NE(selected, nullptr);
  ViewGameModeInUse(w);
  w.game_mode_state().viewed_slot = 0;
  auto* other = dynamic_cast<CZolvarisKeyboardDevice*>(w.keyboards().front() == selected ? w.keyboards().back()
                                                                                         : w.keyboards().front());
  ASSERT_NE(other, nullptr);
  ASSERT_NE(SectionOf(other), SectionOf(selected));
  // One document with both keyboards' sections.
  Json::Value doc;
  for (CZolvarisUSBDevice* k : {selected, static_cast<CZolvarisUSBDevice*>(other)}) {
    Json::Value keys;
    for (int i = 0; i < 126; ++i) keys["KeyList"][i] = Json::Value(Json::objectValue);
    doc["Device"][SectionOf(k)] = keys;
    doc["Device"][SectionOf(k)]["KeyList"][0]["Assignment"] = 0x700100;
    doc["Device"][SectionOf(k)]["KeyList"][0]["DefaultAssignment"] = 0x200029;
  }
  const std::string path = GetUserDataFolder() + "gm_a.json";
  WriteJsonFile(path, doc);
  w.SetShownProfileStem("gm_a");
  pages().PushProfileNameToDevices();
  ASSERT_EQ(PackKeyAssignment(AssignmentOf(other->key_list().at(0))), 0x700100u);
  log_.Clear();
  script_ = {.result = 0, .files_changed = true, .while_open = [&] {
               Json::Value d = ReadJsonFile(path);
               for (CZolvarisUSBDevice* k : {selected, static_cast<CZolvarisUSBDevice*>(other)})
                 d["Device"][SectionOf(k)]["KeyList"][0]["Assignment"] = 0x700000;
               WriteJsonFile(path, d);
             }};
  pages().OpenKeyEditor(0);
  EXPECT_EQ(PackKeyAssignment(AssignmentOf(other->key_list().at(0))), 0x700000u);
  EXPECT_EQ(log_.calls(), std::vector<std::string>{"ApplyDeviceProfile " + std::to_string(selected->GetPageIndex())});
}

TEST_F(EditorLaunchTest, TheLogoOpensTheLightingOfTheWholeDeviceUnlessItIsSynchronised) {
  CMainWnd& w = Open();
  CZolvarisUSBDevice* keyboard = PlugSelected("T607");
  ASSERT_NE(keyboard, nullptr);
  WriteProfile(keyboard,
               R"({"LightInfo": {"SelectItem": 5, "Light": 2, "Speed": 1, "Red": 9, "Green": 8, "Blue": 7}})");
  pages().PushProfileNameToDevices();
  keyboard->command_channel().SetSynchro(true);
  pages().OpenDeviceEditor(7);
  EXPECT_TRUE(seen_.opened.empty()) << "synchronised lighting owns the device's light";
  keyboard->command_channel().SetSynchro(false);

  ViewGameModeInUse(w);
  std::shared_ptr<sim::EmulatedDevice> emulated = plug_->Find("T607");
  pages().OpenDeviceEditor(7);
  ASSERT_EQ(seen_.opened, std::vector<std::string>{"editor"});
  EXPECT_EQ(seen_.mask, 2);
  EXPECT_EQ(seen_.key, 0);
  EXPECT_EQ(seen_.selection, std::vector<uint8_t>(static_cast<size_t>(keyboard->GetLedCount()), 1));
  // Saved while game mode 1 is shown: the keyboard's block of slot 1 holds the profile's light.
  const std::vector<uint8_t> block = emulated->memory(25, 9);
  EXPECT_EQ(block, (std::vector<uint8_t>{1, 5, 2, 1, 0, 0, 9, 8, 7}));
}

TEST_F(EditorLaunchTest, EveryDeviceTakesTheProfileThePagesShow) {
  CMainWnd& w = Open();
  ViewGameModeInUse(w);
  w.SetShownProfileStem("shown");
  w.SetFirstCardStem("first");
  w.SetLibraryProfileStem("library");
  w.SetIndicatorColour(0xFF123456);
  pages().PushProfileNameToDevices();
  int devices = 0;
  for (const auto* list : {&w.pads(), &w.mice(), &w.keyboards()})
    for (CZolvarisUSBDevice* d : *list) {
      SCOPED_TRACE(d->GetName().str());
      ++devices;
      const bool driver_mouse = dynamic_cast<CZolvarisMouseDevice*>(d) && d->IsDriverMode();
      EXPECT_EQ(d->GetProfileName(), driver_mouse ? "library" : d->HasOnboardProfiles() ? "shown" : "first");
      EXPECT_EQ(d->GetIndicatorColour(), 0xFF123456u);
    }
  EXPECT_GT(devices, 5);
  // The first game mode itself: every device shows it.
  w.game_mode_state().viewed_slot = 0;
  pages().PushProfileNameToDevices();
  for (CZolvarisUSBDevice* d : w.keyboards()) EXPECT_EQ(d->GetProfileName(), "shown");
}

}  // namespace
}  // namespace kavulo::test

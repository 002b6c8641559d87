// The device function editor opened from the device pictures of the main window: what a click on
// one key or LED and a rubber band over a picture hand the editor, and what the main window
// re-reads and re-applies once it closes.
#include <sstream>

#include "app/data_folders.h"
#include "controls/device_key_button.h"
#include "controls/register_controls.h"
#include "device/device_tables.h"
#include "device/json_file.h"
#include "device/mouse_device.h"
#include "device/register_devices.h"
#include "device/usb_ids.h"
#include "main_wnd_fixture.h"
#include "sim/hot_plug.h"

namespace kavulo::test {
namespace {

using DuiLib::testing::FindWindowByClass;
using DuiLib::testing::RunSoon;

constexpr unsigned kLeft = 0x100100, kRight = 0x100200;

// How the next editor closes, and what it was handed.
struct EditorScript {
  int result = 1;
  bool files_changed = false;
  std::function<void()> while_open;  // runs while the editor is shown
};
struct EditorSeen {
  int opened = 0;
  std::vector<uint8_t> selection;
  int led_count = 0, mask = 0, key = -1, kind = 0, dpi = 0, section = -1;
  std::string path;
  bool had_profile = false;
  bool was_modal_child = false;
  bool owned_by_main = false;
};

std::string Selected(const std::vector<uint8_t>& s) {
  std::string out;
  for (uint8_t v : s) out += static_cast<char>('0' + v);
  return out;
}

// Records its input and closes itself with the script's result.
class ScriptedEditor : public DeviceFunctionEditor {
 public:
  ScriptedEditor(const EditorScript& script, EditorSeen& seen, CallLog& log, CMainWnd*& main)
      : script_(script), seen_(seen), log_(log), main_(main) {}
  void SetDeviceInfoIndexed(const std::vector<uint8_t>& selection, int feature_mask, const Json::Value& profile,
                            const std::string& path, uint16_t key_index, int device_type, int section,
                            int ui_dpi) override {
    ++seen_.opened;
    seen_.selection = selection;
    seen_.led_count = static_cast<int>(selection.size());
    seen_.mask = feature_mask;
    seen_.key = key_index;
    seen_.kind = device_type;
    seen_.section = section;
    seen_.dpi = ui_dpi;
    seen_.path = path;
    seen_.had_profile = profile.isObject();
    log_.Add("indexed " + std::to_string(device_type) + "," + std::to_string(section));
    RunSoon([this] { Close(script_.result); }, 10);
  }
  void SetDriverModeFlag(bool) override {}
  void SetDeviceInfo(const std::vector<uint8_t>& selection, int led_count, int feature_mask, const Json::Value& profile,
                     const std::string& path, uint16_t key_index, int device_kind, int ui_dpi) override {
    ++seen_.opened;
    seen_.selection = selection;
    seen_.led_count = led_count;
    seen_.mask = feature_mask;
    seen_.key = key_index;
    seen_.kind = device_kind;
    seen_.dpi = ui_dpi;
    seen_.path = path;
    seen_.had_profile = profile.isObject() && profile.isMember("Device");
    seen_.was_modal_child = main_ && main_->modal_child() == GetHWND();
    seen_.owned_by_main = main_ && os::GetParent(GetHWND()) == main_->GetHWND();
    log_.Add("editor " + std::to_string(device_kind) + "," + std::to_string(feature_mask) + "," +
             std::to_string(key_index));
    if (script_.while_open) script_.while_open();
    RunSoon([this] { Close(script_.result); }, 10);
  }
  bool IsGameModeFilesChanged() const override { return script_.files_changed; }

 protected:
  const char* WindowClass() const override { return "DeviceSetWnd"; }
  DuiLib::CDuiString SkinFileName() override { return "<Window size=\"300,200\"><VerticalLayout/></Window>"; }

 private:
  EditorScript script_;
  EditorSeen& seen_;
  CallLog& log_;
  CMainWnd*& main_;
};

class ScriptedEditors : public FunctionEditorServices {
 public:
  ScriptedEditors(EditorScript& script, EditorSeen& seen, CallLog& log, CMainWnd*& main)
      : script_(script), seen_(seen), log_(log), main_(main) {}
  std::unique_ptr<DeviceFunctionEditor> MakeDeviceFunctionEditor() override {
    return std::make_unique<ScriptedEditor>(script_, seen_, log_, main_);
  }

 private:
  EditorScript& script_;
  EditorSeen& seen_;
  CallLog& log_;
  CMainWnd*& main_;
};

// The main window, with the setting events it sends itself logged as "event 0x<code>".
class EventLoggingWnd : public CMainWnd {
 public:
  EventLoggingWnd(MainWindowServices s, CallLog& log) : CMainWnd(std::move(s)), log_(log) {}
  LRESULT HandleCustomMessage(UINT m, WPARAM w, LPARAM l, bool& handled) override {
    if (m == WM_MAIN_SETTING_EVENT_MSG) {
      std::ostringstream out;
      out << "event 0x" << std::hex << w << "," << l;
      log_.Add(out.str());
    }
    return CMainWnd::HandleCustomMessage(m, w, l, handled);
  }

 private:
  CallLog& log_;
};

// Keeps the sections the pages were read from.
class SectionPages : public RecordingPages {
 public:
  using RecordingPages::RecordingPages;
  void ReadKeyboardSystemStages(const Json::Value& section) override {
    keyboard_section = section;
    RecordingPages::ReadKeyboardSystemStages(section);
  }
  void ReadMouseStages(const Json::Value& section) override {
    mouse_section = section;
    RecordingPages::ReadMouseStages(section);
  }
  Json::Value keyboard_section, mouse_section;
};

class EditorLaunchTest : public MainWndTest {
 protected:
  void SetUp() override {
    MainWndTest::SetUp();
    MakeWindow();
  }
  void MakeWindow() {
    Destroy();
    MainWindowServices s;
    auto pages = std::make_unique<SectionPages>(log_);
    pages_ = pages.get();
    s.pages = std::move(pages);
    s.game_modes = std::make_unique<RecordingGameModes>(log_);
    s.editor = std::make_unique<ScriptedEditors>(script_, seen_, log_, main_);
    wnd_ = std::make_unique<EventLoggingWnd>(std::move(s), log_);
    main_ = wnd_.get();
    ASSERT_NE(wnd_->Create(nullptr, "Dovra", 0x96CA0000, 0, 0, 0, 800, 572), nullptr);
    RunUntil([&] { return wnd_->first_scan_done(); });
    os::PumpMessages(50);
    path_ = GetUserDataFolder(nullptr) + "gm_edit.json";
    WriteProfile({kLeft, kRight, 0x200029});
    wnd_->SetShownProfileStem("gm_edit");
  }
  // The shown profile: the keyboard section, then the mouse section with these key assignments.
  void WriteProfile(const std::vector<unsigned>& mouse_keys) {
    Json::Value p(Json::objectValue);
    p["Device"][0]["SystemStages"]["Speed"] = 3;
    for (size_t i = 0; i < mouse_keys.size(); ++i)
      p["Device"][1]["KeyList"][static_cast<Json::ArrayIndex>(i)]["Assignment"] = mouse_keys[i];
    ASSERT_TRUE(WriteJsonFile(path_, p));
  }
  void Reset(EditorScript script = {}) {
    script_ = std::move(script);
    seen_ = {};
    log_.Clear();
  }
  // The log without the redraw and light-frame chatter of the window's own timers.
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    for (const auto& c : log_.calls())
      if (c.rfind("redraw", 0) != 0 && c.rfind("frame", 0) != 0 && c.rfind("previews", 0) != 0 &&
          c.rfind("leds", 0) != 0)
        out.push_back(c);
    return out;
  }
  void Click(const std::string& name) {
    DuiLib::CButtonUI button;
    button.SetName(name.c_str());
    DuiLib::TNotifyUI msg;
    msg.sType = "click";
    msg.pSender = &button;
    wnd_->OnClick(msg);
  }
  // A picture panel with a key button per entry of `marks`, named prefix + index:
  // 1 inside the band, 0 outside, -1 hidden (and outside).
  DuiLib::CControlUI* AddPanel(const std::string& panel_name, const std::string& prefix,
                               const std::vector<int>& marks) {
    auto* root = dynamic_cast<DuiLib::CContainerUI*>(wnd_->GetPaintManager().GetRoot());
    // The shipped picture of that name, where the skin has it, gives way to this one.
    if (DuiLib::CControlUI* shipped = wnd_->GetPaintManager().FindControl(panel_name.c_str()))
      if (auto* parent = dynamic_cast<DuiLib::CContainerUI*>(shipped->GetParent())) parent->Remove(shipped);
    auto* panel = new DuiLib::CSelectPanelUI;
    panel->SetName(panel_name.c_str());
    root->Add(panel);
    for (size_t k = 0; k < marks.size(); ++k) {
      auto* b = new DuiLib::CDeviceKeyButtonUI;
      b->SetName((prefix + std::to_string(k)).c_str());
      b->SetFade(marks[k] > 0 ? 1 : 0);
      if (marks[k] < 0) b->SetVisible(false);
      panel->Add(b);
    }
    return panel;
  }
  void BandOver(DuiLib::CControlUI* panel) {
    wnd_->GetPaintManager().SendNotify(panel, "click_select_end");
    os::PumpMessages(20);
  }
  void Remove(DuiLib::CControlUI* panel) {
    static_cast<DuiLib::CContainerUI*>(wnd_->GetPaintManager().GetRoot())->Remove(panel);
  }
  // -2: leave the game-mode view; -1: a view without a viewed slot.
  void EnterGameModeView(int slot) {
    wnd_->game_mode_state().game_mode_view = slot != -2;
    wnd_->game_mode_state().hardware_count = 5;
    wnd_->game_mode_state().viewed_slot = slot;
  }

  EditorScript script_;
  EditorSeen seen_;
  CMainWnd* main_ = nullptr;
  SectionPages* pages_ = nullptr;
  std::string path_;
};

std::vector<uint8_t> All(size_t n) { return std::vector<uint8_t>(n, 1); }

TEST_F(EditorLaunchTest, AKeyOrLedClickOpensTheEditorForItAndReappliesWhatItChanged) {
  std::vector<uint8_t> hub_led_5(12, 0);
  hub_led_5[5] = 1;
  struct Case {
    const char* name;
    std::vector<uint8_t> selection;
    int mask, key, kind;
    std::vector<std::string> after;  // what follows the editor when it saved
  };
  const Case cases[] = {
      {"krevokb_key_17",
       All(126),
       1,
       17,
       1,
       {"LoadKeyboardLightSettings", "ReadKeyboardSystemStages", "ShowKeyboardSettings", "ShowKeyboardKeyMap 0",
        "event 0x30002,0"}},
      {"KREVOMS_KEY_1", All(26), 1, 1, 2, {"ReadMouseStages", "ShowMouseSettings"}},
      {"krevoms_dkey_4", All(26), 2, 4, 2, {"LoadMouseLightSettings", "event 0x50001,0"}},
      {"krevohub_key_5", hub_led_5, 2, 5, 5, {"LoadHubLightSettings"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Click(c.name);
    EXPECT_EQ(seen_.opened, 1);
    EXPECT_EQ(Selected(seen_.selection), Selected(c.selection));
    EXPECT_EQ(seen_.led_count, static_cast<int>(c.selection.size()));
    EXPECT_EQ(seen_.mask, c.mask);
    EXPECT_EQ(seen_.key, c.key);
    EXPECT_EQ(seen_.kind, c.kind);
    EXPECT_EQ(seen_.dpi, wnd_->ui_dpi());
    EXPECT_EQ(seen_.path, path_);
    EXPECT_TRUE(seen_.had_profile);
    EXPECT_TRUE(seen_.was_modal_child);
    EXPECT_TRUE(seen_.owned_by_main);
    EXPECT_EQ(wnd_->modal_child(), nullptr) << "cleared once the editor closed";
    std::vector<std::string> expected{"editor " + std::to_string(c.kind) + "," + std::to_string(c.mask) + "," +
                                      std::to_string(c.key)};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(Calls(), expected);
  }
}

TEST_F(EditorLaunchTest, KeyEditorsRefreshTheirPagesEvenWhenCancelledAndRewriteProfilesAsTheViewNeeds) {
  struct Case {
    const char* name;
    EditorScript script;
    int viewed_slot;  // -2: no game-mode view
    std::vector<std::string> after;
  };
  const std::vector<std::string> kb_pages = {"ReadKeyboardSystemStages", "ShowKeyboardSettings",
                                             "ShowKeyboardKeyMap 0"};
  auto kb = [&](std::vector<std::string> head, bool event) {
    head.insert(head.end(), kb_pages.begin(), kb_pages.end());
    if (event) head.push_back("event 0x30002,0");
    return head;
  };
  const Case cases[] = {
      {"krevokb_key_3", {.result = 0}, -2, kb({}, false)},
      // A macro deleted, then Cancel: the game-mode files changed, so every device object re-reads
      // its section and every hardware slot is rewritten.
      {"krevokb_key_3",
       {.result = 0, .files_changed = true},
       2,
       kb({"LoadKeyboardLightSettings", "ReloadDeviceProfiles", "WriteKeyboardOnboardProfiles 0,1"}, true)},
      {"krevokb_key_3", {.result = 1}, 2, kb({"LoadKeyboardLightSettings", "WriteKeyboardOnboardProfiles 2,0"}, true)},
      {"krevokb_key_3", {.result = 1}, -1, kb({"LoadKeyboardLightSettings"}, true)},
      {"krevoms_key_1", {.result = 0}, 2, {"ReadMouseStages", "ShowMouseSettings"}},
      // The mouse rewrites slot 0 alone after changed game-mode files.
      {"krevoms_key_1",
       {.result = 0, .files_changed = true},
       2,
       {"ReloadDeviceProfiles", "WriteMouseOnboardProfiles 0,0", "ReadMouseStages", "ShowMouseSettings"}},
      {"krevoms_key_1",
       {.result = 1},
       3,
       {"WriteMouseOnboardProfiles 3,0", "event 0x30001,0", "ReadMouseStages", "ShowMouseSettings"}},
      {"krevoms_key_1", {.result = 1}, -1, {"event 0x30001,0", "ReadMouseStages", "ShowMouseSettings"}},
      // The LED editors apply nothing unless saved.
      {"krevoms_dkey_0", {.result = 0, .files_changed = true}, 2, {}},
      {"krevohub_key_0", {.result = 2}, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " result " + std::to_string(c.script.result) + " slot " +
                 std::to_string(c.viewed_slot));
    EnterGameModeView(c.viewed_slot);
    Reset(c.script);
    Click(c.name);
    ASSERT_EQ(seen_.opened, 1);
    std::vector<std::string> calls = Calls();
    ASSERT_FALSE(calls.empty());
    calls.erase(calls.begin());
    EXPECT_EQ(calls, c.after);
  }
}

// The index comes from the button's name: one outside the picture stands for no key or LED.
TEST_F(EditorLaunchTest, AKeyOrLedIndexOutsideThePictureOpensNothing) {
  for (const char* name : {"krevohub_key_12", "krevohub_key_-1", "krevoms_dkey_26", "krevokb_key_126", "krevokb_key_-1",
                           "krevoms_key_-1", "krevoms_key_65537"}) {
    SCOPED_TRACE(name);
    Reset();
    Click(name);
    EXPECT_EQ(seen_.opened, 0);
    EXPECT_TRUE(Calls().empty());
  }
  // The last of each picture still opens.
  for (const char* name : {"krevohub_key_11", "krevoms_dkey_25", "krevokb_key_125", "krevoms_key_1"}) {
    SCOPED_TRACE(name);
    Reset();
    Click(name);
    EXPECT_EQ(seen_.opened, 1);
  }
}

TEST_F(EditorLaunchTest, TheLastLeftButtonKeyKeepsItsFunction) {
  struct Case {
    std::vector<unsigned> keys;
    int key;
    bool opens;
  };
  const Case cases[] = {
      {{kLeft, kRight, 0x200029}, 0, false},  // the only left button
      {{kLeft, kRight, kLeft}, 0, true},      // another key holds it too
      {{kLeft, kRight}, 1, true},             // not the left button
      {{kLeft}, 5, true},                     // beyond the list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    WriteProfile(c.keys);
    const std::string before = ReadFileText(path_);
    Reset();
    std::string text;
    bool cancel_shown = true;
    if (!c.opens)
      DuiLib::testing::RunWhenShown("MsgWnd", [&](DuiLib::WindowImplBase* box) {
        ASSERT_NE(box, nullptr);
        DuiLib::testing::UiDriver d(box);
        text = d.Text("MessageText");
        DuiLib::CControlUI* cancel = box->GetPaintManager().FindControl("cancel_btn");
        cancel_shown = cancel && cancel->IsVisible();
        d.Click("confirm_btn");
      });
    Click("krevoms_key_" + std::to_string(c.key));
    EXPECT_EQ(seen_.opened, c.opens ? 1 : 0);
    if (!c.opens) {
      DuiLib::CControlUI* probe = wnd_->GetPaintManager().FindControl("str_test");
      probe->SetResourceText(true);
      probe->SetText("message_text_6");
      EXPECT_EQ(text, probe->GetText().str());
      EXPECT_FALSE(cancel_shown);
      EXPECT_EQ(ReadFileText(path_), before);
      EXPECT_TRUE(Calls().empty());
    }
  }
  // The rule itself, on sections of any shape.
  Json::Value section;
  section["KeyList"][0]["Assignment"] = kLeft;
  EXPECT_FALSE(CMainWnd::HasOtherLeftButtonKey(section, 0));
  EXPECT_TRUE(CMainWnd::HasOtherLeftButtonKey(section, -1));
  EXPECT_TRUE(CMainWnd::HasOtherLeftButtonKey(Json::Value("text"), 0));
  section["KeyList"][1] = "no object";
  section["KeyList"][2]["Assignment"] = "1048832";  // a text is no assignment
  EXPECT_FALSE(CMainWnd::HasOtherLeftButtonKey(section, 0));
}

TEST_F(EditorLaunchTest, MouseLightingSynchronisedLeavesTheMouseLedsAloneButNotItsKeys) {
  for (CMainWnd::Channel ch : {CMainWnd::kWiredMouse, CMainWnd::kReceiver}) {
    SCOPED_TRACE(ch);
    wnd_->channel(ch).SetSynchro(true);
    Reset();
    Click("krevoms_dkey_0");
    DuiLib::CControlUI* panel = AddPanel("ms_seting_layout_1", "krevoms_dkey_", std::vector<int>(26, 1));
    BandOver(panel);
    Remove(panel);
    EXPECT_EQ(seen_.opened, 0);
    Click("krevoms_key_1");
    Click("krevokb_key_1");
    EXPECT_EQ(seen_.opened, 2);
    wnd_->channel(ch).SetSynchro(false);
  }
  // The keyboard's band waits for the keyboard channel only; its keys open whatever it is.
  wnd_->channel(CMainWnd::kKeyboard).SetSynchro(true);
  Reset();
  DuiLib::CControlUI* panel = AddPanel("krevokb_key", "krevokb_key_", std::vector<int>(126, 1));
  BandOver(panel);
  EXPECT_EQ(seen_.opened, 0);
  Click("krevokb_key_1");
  EXPECT_EQ(seen_.opened, 1);
  wnd_->channel(CMainWnd::kKeyboard).SetSynchro(false);
  Reset();
  BandOver(panel);
  EXPECT_EQ(seen_.opened, 1);
  Remove(panel);
}

TEST_F(EditorLaunchTest, ARubberBandOpensTheLightingEditorForWhatItCovers) {
  std::vector<int> keyboard_all(126, 1), keyboard_part(126, 1), keyboard_hidden(126, 1);
  keyboard_part[40] = 0;
  keyboard_hidden[7] = -1;
  keyboard_hidden[99] = -1;
  std::vector<int> mouse_all(26, 1), mouse_part(26, 1);
  mouse_part[25] = 0;
  std::vector<int> hub_one(12, 0);
  hub_one[6] = 1;
  std::vector<int> pad_one(15, 0);
  pad_one[3] = 1;
  std::vector<uint8_t> hub_selected(12, 0);
  hub_selected[6] = 1;
  struct Case {
    const char* what;
    const char* panel;
    const char* prefix;
    std::vector<int> marks;
    bool opens;
    std::vector<uint8_t> selection;
    int key, kind;
    std::vector<std::string> after;
  };
  const std::vector<std::string> keyboard_after = {"LoadKeyboardLightSettings", "ReadKeyboardSystemStages",
                                                   "ShowKeyboardSettings", "ShowKeyboardKeyMap 0", "event 0x50002,0"};
  const Case cases[] = {
      {"whole keyboard", "krevokb_key", "krevokb_key_", keyboard_all, true, All(126), 125, 1, keyboard_after},
      {"part of the keyboard", "krevokb_key", "krevokb_key_", keyboard_part, false, {}, 0, 0, {}},
      {"keys hidden in the layout count as covered", "krevokb_key", "krevokb_key_", keyboard_hidden, true, All(126),
       125, 1, keyboard_after},
      {"whole mouse",
       "ms_seting_layout_1",
       "krevoms_dkey_",
       mouse_all,
       true,
       All(26),
       25,
       2,
       {"LoadMouseLightSettings", "event 0x50001,0"}},
      {"part of the mouse", "ms_seting_layout_1", "krevoms_dkey_", mouse_part, false, {}, 0, 0, {}},
      {"one hub LED",
       "krevohub_dkey",
       "krevohub_key_",
       hub_one,
       true,
       hub_selected,
       11,
       5,
       {"LoadHubLightSettings", "event 0x50005,0"}},
      {"no hub LED", "krevohub_dkey", "krevohub_key_", std::vector<int>(12, 0), false, {}, 0, 0, {}},
      {"one pad LED opens all",
       "krevomousepad_dkey",
       "pad_led_",
       pad_one,
       true,
       All(15),
       0,
       3,
       {"LoadPadLightSettings", "event 0x50003,0"}},
      {"the headset",
       "krevoheadset_dkey",
       "krevoheadset_dkey_",
       {1},
       true,
       All(1),
       0,
       4,
       {"LoadHeadsetLightSettings", "event 0x50004,0"}},
      {"another panel", "krevo_other_panel", "krevokb_key_", keyboard_all, false, {}, 0, 0, {}},
      // Buttons of another picture in the panel are none of its LEDs.
      {"foreign buttons", "krevokb_key", "krevoms_dkey_", keyboard_all, false, {}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    DuiLib::CControlUI* panel = AddPanel(c.panel, c.prefix, c.marks);
    BandOver(panel);
    Remove(panel);
    ASSERT_EQ(seen_.opened, c.opens ? 1 : 0);
    if (!c.opens) {
      EXPECT_TRUE(Calls().empty());
      continue;
    }
    EXPECT_EQ(Selected(seen_.selection), Selected(c.selection));
    EXPECT_EQ(seen_.led_count, static_cast<int>(c.selection.size()));
    EXPECT_EQ(seen_.mask, 2);
    EXPECT_EQ(seen_.key, c.key);
    EXPECT_EQ(seen_.kind, c.kind);
    EXPECT_TRUE(seen_.was_modal_child);
    std::vector<std::string> calls = Calls();
    calls.erase(calls.begin());
    EXPECT_EQ(calls, c.after);
  }
}

// The pictures of the shipped skin, each on its page, with a band dragged by the pointer.
TEST_F(EditorLaunchTest, ABandDraggedOverAShippedPictureOpensTheLightingEditor) {
  // With the key buttons' class the pictures are built.
  DuiLib::RegisterCustomControls();
  MakeWindow();
  ShowDevicePages(*wnd_);
  DuiLib::testing::UiDriver ui(wnd_.get());
  auto* pages = ui.FindAs<DuiLib::CTabLayoutUI>("krevo_device_switch", "TabLayout");
  ASSERT_NE(pages, nullptr);
  auto rect_of = [&](const std::string& name) {
    DuiLib::CControlUI* c = ui.Find(name);
    return c ? c->GetPos() : DuiLib::RECT{};
  };
  // A band from the picture's corner (between the keys) to `to`.
  auto band = [&](const char* picture, DuiLib::POINT to, int from_x = -1) {
    const DuiLib::RECT r = rect_of(picture);
    ui.Drag(DuiLib::POINT{from_x < 0 ? r.left + 3 : from_x, r.top + 3}, to);
    ui.Pump(50);
  };
  struct Case {
    const char* what;
    int page;
    const char* picture;
    const char* last_key;         // the band ends just past it; null: past the whole picture
    const char* from_gap_before;  // the band starts in the gap before this key's column
    bool opens;
    std::vector<uint8_t> selection;
    int kind;
  };
  std::vector<uint8_t> hub_6(12, 0);
  hub_6[6] = 1;
  const Case cases[] = {
      {"whole keyboard", 1, "krevokb_key", nullptr, nullptr, true, All(126), 1},
      {"part of the keyboard", 1, "krevokb_key", "krevokb_key_30", nullptr, false, {}, 0},
      {"whole mouse", 0, "ms_seting_layout_1", nullptr, nullptr, true, All(26), 2},
      {"part of the mouse", 0, "ms_seting_layout_1", "krevoms_dkey_12", nullptr, false, {}, 0},
      {"one hub LED", 4, "krevohub_dkey", "krevohub_key_6", "krevohub_key_6", true, hub_6, 5},
      {"one pad LED lights the whole pad", 2, "krevomousepad_dkey", "mp_dkey_0", nullptr, true, All(15), 3},
      {"the headset", 3, "krevoheadset_dkey", nullptr, nullptr, true, All(1), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pages->SelectItem(c.page);
    ui.Pump(50);
    wnd_->GetPaintManager().UpdateLayout();
    const DuiLib::RECT picture = rect_of(c.picture);
    ASSERT_GT(picture.right - picture.left, 0) << "the picture is shown on its page";
    DuiLib::POINT to{picture.right - 3, picture.bottom - 3};
    if (c.last_key) {
      const DuiLib::RECT k = rect_of(c.last_key);
      to = DuiLib::POINT{k.right + 2, k.bottom + 2};
    }
    const int from_x = c.from_gap_before ? rect_of(c.from_gap_before).left - 2 : -1;
    Reset();
    band(c.picture, to, from_x);
    ASSERT_EQ(seen_.opened, c.opens ? 1 : 0);
    if (!c.opens) continue;
    EXPECT_EQ(Selected(seen_.selection), Selected(c.selection));
    EXPECT_EQ(seen_.mask, 2);
    EXPECT_EQ(seen_.kind, c.kind);
  }
}

TEST_F(EditorLaunchTest, NothingIsAppliedUnlessTheLightingEditorSaved) {
  struct Case {
    const char *panel, *prefix;
    int leds;
  };
  for (const Case& c : {Case{"krevokb_key", "krevokb_key_", 126}, Case{"krevohub_dkey", "krevohub_key_", 12}}) {
    SCOPED_TRACE(c.panel);
    Reset({.result = 0, .files_changed = true});
    DuiLib::CControlUI* panel = AddPanel(c.panel, c.prefix, std::vector<int>(static_cast<size_t>(c.leds), 1));
    BandOver(panel);
    Remove(panel);
    EXPECT_EQ(seen_.opened, 1);
    EXPECT_EQ(Calls().size(), 1u) << "only the editor";
  }
}

TEST_F(EditorLaunchTest, InAGameModeViewTheLightingIsSentToTheViewedSlot) {
  EnterGameModeView(2);
  // The mouse state follows 10 ms later; with the special game mode selected it shows its cover.
  wnd_->game_mode_state().m_bSpecialGmSelected = true;
  Reset();
  Click("krevoms_dkey_0");
  RunUntil([&] { return log_.Count("ShowCoverInfo null,4") > 0; });
  EXPECT_EQ(log_.Count("ShowCoverInfo null,4"), 1);
  wnd_->game_mode_state().m_bSpecialGmSelected = false;
  // The keyboard band: the block as the pages read it, from the profile before the editor,
  // even when the editor rewrote the file.
  Reset({.while_open = [this] { ASSERT_TRUE(WriteJsonFile(path_, Json::Value(Json::objectValue))); }});
  DuiLib::CControlUI* panel = AddPanel("krevokb_key", "krevokb_key_", std::vector<int>(126, 1));
  BandOver(panel);
  Remove(panel);
  EXPECT_EQ(log_.Count("ReadKeyboardSystemStages"), 1);
  EXPECT_EQ(pages_->keyboard_section["SystemStages"]["Speed"], 3);
  EXPECT_EQ(log_.Count("event 0x50002,0"), 1);
  // The key editors read the pages from the profile as the editor left it.
  WriteProfile({kRight, kLeft});
  Reset({.while_open = [this] { WriteProfile({kLeft, kRight, kRight}); }});
  Click("krevoms_key_0");
  ASSERT_EQ(seen_.opened, 1);
  EXPECT_EQ(pages_->mouse_section["KeyList"].size(), 3u);
}

TEST_F(EditorLaunchTest, TheKeyboardBandWritesTheKeyboardBlockToTheViewedSlot) {
  plugged_ = sim::PlugDevices(bus_, "keyboard");
  RunUntil([&] { return wnd_->channel(CMainWnd::kKeyboard).IsOpen(); });
  ASSERT_TRUE(wnd_->channel(CMainWnd::kKeyboard).IsOpen());
  os::RunMessagesFor(100);
  std::array<uint8_t, 25>& block = wnd_->keyboard_block().bytes;
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(0x40 + i);
  block[3] = 0;  // the speed byte, sent in the device's sense
  std::vector<uint8_t> expected(block.begin(), block.end());
  expected[3] = 2;
  const std::vector<uint8_t> before = plugged_[0]->memory(0, 5 * 25);
  EnterGameModeView(2);
  Reset();
  DuiLib::CControlUI* panel = AddPanel("krevokb_key", "krevokb_key_", std::vector<int>(126, 1));
  BandOver(panel);
  Remove(panel);
  ASSERT_EQ(seen_.opened, 1);
  EXPECT_EQ(plugged_[0]->memory(2 * 25, 25), expected);
  std::vector<uint8_t> others = plugged_[0]->memory(0, 5 * 25), others_before = before;
  for (auto* v : {&others, &others_before}) v->erase(v->begin() + 50, v->begin() + 75);
  EXPECT_EQ(others, others_before) << "the other slots stay";
}

TEST_F(EditorLaunchTest, WithoutTheProfileOrTheLightingNothingOpens) {
  // The program does not drive the lighting: no band does anything.
  os::SendMessage(wnd_->GetHWND(), ProgramMessages().lighting_handover.load(), 1, 0);
  ASSERT_EQ(wnd_->lighting_control(), 0);
  Reset();
  DuiLib::CControlUI* panel = AddPanel("krevohub_dkey", "krevohub_key_", std::vector<int>(12, 1));
  BandOver(panel);
  EXPECT_EQ(seen_.opened, 0);
  os::SendMessage(wnd_->GetHWND(), ProgramMessages().lighting_handover.load(), 1, 1);
  BandOver(panel);
  EXPECT_EQ(seen_.opened, 1);
  Remove(panel);

  // A missing profile, or a stem that is no plain file name: no editor, nothing re-read.
  for (const char* stem : {"gm_missing", "../gm_edit", ""}) {
    SCOPED_TRACE(stem);
    wnd_->SetShownProfileStem(stem);
    Reset();
    for (const char* name : {"krevokb_key_0", "krevoms_key_1", "krevoms_dkey_0", "krevohub_key_0"}) Click(name);
    EXPECT_EQ(seen_.opened, 0);
    EXPECT_TRUE(Calls().empty());
  }
  wnd_->SetShownProfileStem("gm_edit");

  // A profile gone while the editor was open: the key pages are not refreshed from nothing.
  Reset({.result = 1, .while_open = [this] { std::filesystem::remove(path_); }});
  Click("krevokb_key_0");
  EXPECT_EQ(seen_.opened, 1);
  EXPECT_EQ(Calls().size(), 1u) << "only the editor";
}

TEST(LedSelection, NamesTheLedsByTheirPictureOrTakesEveryKeyButton) {
  DuiLib::CHorizontalLayoutUI panel;
  for (const char* name : {"krevohub_key_2", "krevoms_dkey_0", "krevohub_key_12", "krevohub_key_0"}) {
    auto* b = new DuiLib::CDeviceKeyButtonUI;
    b->SetName(name);
    b->SetFade(1);
    panel.Add(b);
  }
  int key = -1;
  // Names beyond the LED count stand for no LED and give no key index.
  EXPECT_EQ(Selected(CMainWnd::CollectLedSelection(&panel, 3, true, nullptr, &key, {"krevohub_key_", false})), "101");
  EXPECT_EQ(key, 0);
  EXPECT_EQ(CMainWnd::CollectLedSelection(&panel, 1, true, nullptr, &key, {nullptr, false}).size(), 1u);
}

// The light buttons of the selected model's own page open the lighting editor for the whole
// device; once it saved, the device re-reads its profile and, in a game-mode view, is written.
class LightButtonTest : public MainWndTest {
 protected:
  void SetUp() override {
    MainWndTest::SetUp();
    DuiLib::RegisterCustomControls();
    RegisterDeviceControls();
    MainWindowServices s;
    s.pages = std::make_unique<RecordingPages>(log_);
    s.game_modes = std::make_unique<RecordingGameModes>(log_);
    s.editor = std::make_unique<ScriptedEditors>(script_, seen_, log_, main_);
    wnd_ = std::make_unique<CMainWnd>(std::move(s));
    main_ = wnd_.get();
    ASSERT_NE(wnd_->Create(nullptr, "Dovra", 0x96CA0000, 0, 0, 0, 800, 572), nullptr);
    RunUntil([&] { return wnd_->first_scan_done(); });
    const int m = CMainWnd::FindDeviceOptionRow(kBrandVendorId, kProductIdV22QN, DeviceTypeMouse, kSubTypeModelCommand);
    ASSERT_GE(m, 0);
    section_ = DeviceOptionTable[static_cast<size_t>(m)].profile_section;
    mouse_ = dynamic_cast<CZolvarisMouseDevice*>(wnd_->OptionEntry(static_cast<size_t>(m))->GetDevice());
    ASSERT_NE(mouse_, nullptr);
    wnd_->SetShownProfileStem("Default_Game2");
    mouse_->SetProfileName("Default_Game2");
    ASSERT_TRUE(plug_.Plug("V22QN"));
    device_ = plug_.Find("V22QN");
    ASSERT_TRUE(os::test::RunUntil([&] { return wnd_->GetSelectedDeviceControl() == mouse_; }));
    ASSERT_TRUE(os::test::RunUntil([&] { return mouse_->IsStarted(); }));
  }
  // A panel of the mouse's LED buttons "light_<k>", every one inside the band.
  DuiLib::CControlUI* AddLightPanel(const char* name) {
    auto* root = dynamic_cast<DuiLib::CContainerUI*>(wnd_->GetPaintManager().GetRoot());
    auto* panel = new DuiLib::CSelectPanelUI;
    panel->SetName(name);
    root->Add(panel);
    for (int k = 0; k < mouse_->GetLedCount(); ++k) {
      auto* b = new DuiLib::CDeviceKeyButtonUI;
      b->SetName(("light_" + std::to_string(k)).c_str());
      b->SetFade(1);
      panel->Add(b);
    }
    return panel;
  }
  size_t ProfileWrites() {
    size_t n = 0;
    for (const auto& r : device_->requests()) n += r.command() == static_cast<uint8_t>(HidCommand::WriteMemory);
    return n;
  }

  sim::HotPlug plug_{bus_};
  EditorScript script_;
  EditorSeen seen_;
  CMainWnd* main_ = nullptr;
  CZolvarisMouseDevice* mouse_ = nullptr;
  std::shared_ptr<sim::EmulatedDevice> device_;
  int section_ = -1;
};

TEST_F(LightButtonTest, TheWholeMouseMarkedOpensItsLightingAndASaveReachesTheViewedSlot) {
  ASSERT_GT(mouse_->GetLedCount(), 0);
  DuiLib::CControlUI* panel = AddLightPanel("device_key_light");
  // Saved outside a game-mode view: nothing is written to the device.
  device_->ClearRequests();
  wnd_->GetPaintManager().SendNotify(panel, "click_select_end");
  os::PumpMessages(20);
  ASSERT_EQ(seen_.opened, 1);
  EXPECT_EQ(log_.Count("indexed 2," + std::to_string(section_)), 1);
  EXPECT_EQ(Selected(seen_.selection), std::string(static_cast<size_t>(mouse_->GetLedCount()), '1'));
  EXPECT_EQ(seen_.mask, 2);
  EXPECT_EQ(seen_.key, mouse_->GetLedCount() - 1);
  EXPECT_EQ(seen_.path, GetUserDataFolder(nullptr) + "Default_Game2.json");
  EXPECT_EQ(ProfileWrites(), 0u);
  // In a game-mode view the saved profile goes to the viewed slot.
  MainWndTest::ViewGameModeInUse(*wnd_);
  device_->ClearRequests();
  wnd_->GetPaintManager().SendNotify(panel, "click_select_end");
  os::PumpMessages(20);
  EXPECT_EQ(seen_.opened, 2);
  EXPECT_GT(ProfileWrites(), 0u);
  // Cancelled: nothing is applied; with the mouse synchronised, nothing opens.
  script_.result = 0;
  device_->ClearRequests();
  wnd_->GetPaintManager().SendNotify(panel, "click_select_end");
  os::PumpMessages(20);
  EXPECT_EQ(seen_.opened, 3);
  EXPECT_EQ(ProfileWrites(), 0u);
  mouse_->command_channel().SetSynchro(true);
  wnd_->GetPaintManager().SendNotify(panel, "click_select_end");
  os::PumpMessages(20);
  EXPECT_EQ(seen_.opened, 3);
}

}  // namespace
}  // namespace kavulo::test

// The main window's own keyboard, mouse and headset pages in the running window on the emulated
// bus: what the shown game mode's profile holds is shown, what a user sets is saved into that
// profile, reaches the emulated keyboard and mouse byte for byte and the user's input settings.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "controls/register_controls.h"
#include "device/device_tables.h"
#include "device/headset_audio.h"
#include "device/input_settings.h"
#include "device/json_file.h"
#include "device/key_tables.h"
#include "device/mouse_device.h"
#include "device/mouse_filter_interface.h"
#include "device/mouse_records.h"
#include "device/register_devices.h"
#include "device/usb_ids.h"
#include "interface/moufiltr_interface.h"
#include "pages/page_services.h"
#include "pages/settings/dpi_color_set_wnd.h"
#include "pages/settings/settings_pages.h"
#include "platform/core/trace.h"
#include "platform/outside/filter_stand_ins.h"
#include "platform/outside/outside_library.h"
#include "platform/outside/system_input_settings.h"
#include "sim/hot_plug.h"
#include "tests/app/main_wnd_fixture.h"

namespace kavulo::test {
namespace {

using DuiLib::testing::RunSoon;
using DuiLib::testing::UiDriver;

// A profile with every value of the three pages set, none of them zero.
Json::Value FullProfile() {
  Json::Value doc;
  Json::Value& kb = doc["Device"][0];
  kb["LightInfo"]["SelectItem"] = 3;
  kb["SystemStages"] = Json::Value(Json::objectValue);
  Json::Value& ks = kb["SystemStages"];
  ks["Key6Flag"] = true;
  ks["WFlag"] = 0;
  ks["WinFlag"] = 1;
  ks["PollingRate"] = 1;
  ks["Repeat"] = 20;
  ks["RepeatDelay"] = 1;
  for (int k = 0; k < 3; ++k) kb["KeyList"][k]["Assignment"] = 0x200004 + k;
  Json::Value& ms = doc["Device"][1];
  ms["DPIStages"]["StageActive"] = 2;
  for (int s = 0; s < 5; ++s) {
    Json::Value& st = ms["DPIStages"]["StageDPIs"][s];
    st["StageActive"] = s != 4;
    st["StageXY"] = 0;
    st["StageDPIX"] = 400 * (s + 1);
    st["StageDPIY"] = 400 * (s + 1);
    st["StageColorR"] = 10 * s;
    st["StageColorG"] = 20;
    st["StageColorB"] = 30;
  }
  ms["ReportStages"]["StageActive"] = 1;
  Json::Value& sys = ms["SystemStages"];
  sys["MouseSpeed"] = 5;
  sys["PointerPrecision"] = 1;
  sys["WheelScorlllinse"] = 2;
  sys["ScorllPage"] = 0;
  sys["DoubleClickTime"] = 4;
  doc["Device"][2] = Json::Value(Json::objectValue);
  Json::Value& hs = doc["Device"][3]["SystemStages"];
  hs["master"] = 60;
  hs["right"] = 50;
  hs["left"] = 40;
  hs["micvol"] = 30;
  hs["eqselect"] = 2;
  hs["virtual"] = 1;
  hs["distance"] = 3;
  hs["enc"] = true;
  for (int i = 0; i < 8; ++i) {
    hs["disvalue"][i]["value"] = 10 + i;
    hs["Anvalue"][i]["value"] = 50 + i;
  }
  const char* keys[] = {"3d",   "soundfield", "soundmode", "125hz", "250hz", "500hz",
                        "1khz", "2khz",       "4khz",      "8khz",  "16khz"};
  for (int p = 0; p < 6; ++p)
    for (int k = 0; k < 11; ++k) hs["eqinfo"][p][keys[k]] = p + k;
  return doc;
}

// The window with the pages of this folder, the fixed keyboard, mouse and headset plugged and
// opened, and the game mode shown being the one in use.
class SettingsPagesTest : public MainWndTest {
 protected:
  void SetUp() override {
    MainWndTest::SetUp();
    BeforeOpen();
    SetSystemInputSettingsForTest(&input_);
    ASSERT_EQ(LoadHeadsetAudioLibrary(kHeadsetAudioLibraryFile), 0);
    audio_ = std::make_unique<outside::StandInLog>(kHeadsetAudioLibraryFile, "Headset");
    plugged_ = sim::PlugDevices(bus_, Plugged());
    ASSERT_FALSE(plugged_.empty());
    const bool main_mouse = std::string(Plugged()).find("mouse") != std::string::npos;
    if (main_mouse) {
      // The main mouse takes 100 to 16000 DPI.
      plugged_[1]->set_dpi_range(100, 16000);
    }
    w_ = &Open();
    // Started: the mouse's configuration is read.
    ASSERT_TRUE(RunUntil([&] {
      return w_->IsChannelStarted(CMainWnd::kKeyboard) &&
             (!main_mouse || w_->IsChannelStarted(CMainWnd::kWiredMouse)) && OpenedChannelsStarted(*w_);
    }));
    ASSERT_TRUE(RunUntil([&] { return w_->channel(CMainWnd::kHeadsetLight).IsOpen(); }));
    ShowDevicePages(*w_);
    ViewGameModeInUse(*w_);
    WriteProfile(FullProfile());
    w_->SetShownProfileStem("gm_a");
  }
  void TearDown() override {
    WaitForInputSettingsThreads();
    SetSystemInputSettingsForTest(nullptr);
    MainWndTest::TearDown();
    audio_.reset();
    UnloadHeadsetAudioLibrary();
  }
  std::unique_ptr<DevicePageServices> MakePages() override { return MakePageServices(); }
  // The real key buttons and device classes, as the program registers them (once registered they
  // stay for the process, so every fixture here takes them).
  virtual void BeforeOpen() {
    DuiLib::RegisterCustomControls();
    RegisterDeviceControls();
  }
  // The emulated devices plugged before the window opens.
  virtual const char* Plugged() { return "keyboard,mouse,headset"; }
  PageServices& pages() { return static_cast<PageServices&>(*w_->services().pages); }

  std::string ProfilePath(const std::string& stem = "gm_a") { return GetUserDataFolder() + stem + ".json"; }
  void WriteProfile(const Json::Value& doc, const std::string& stem = "gm_a") {
    ASSERT_TRUE(WriteJsonFile(ProfilePath(stem), doc));
  }
  Json::Value Saved(int section) { return ReadJsonFile(ProfilePath())["Device"][section]; }
  // Loads the pages and forgets what loading them did.
  void Load() {
    pages().LoadProfilePages();
    WaitForInputSettingsThreads();
    input_seen_ = input_.changes().size();
    audio_->Clear();
  }
  DuiLib::CControlUI* Control(const std::string& name) { return w_->GetPaintManager().FindControl(name.c_str()); }
  int Value(const std::string& name) {
    auto* slider = dynamic_cast<DuiLib::CProgressUI*>(Control(name));
    return slider ? slider->GetValue() : -1;
  }
  bool Selected(const std::string& name) {
    auto* option = dynamic_cast<DuiLib::COptionUI*>(Control(name));
    return option && option->IsSelected();
  }
  // Shows the device page of the main tabs (0 mouse, 1 keyboard, 3 headset) and lays it out.
  UiDriver& Page(int page) {
    auto* tabs = dynamic_cast<DuiLib::CTabLayoutUI*>(Control("krevo_device_switch"));
    EXPECT_NE(tabs, nullptr);
    if (tabs) tabs->SelectItem(page);
    driver_ = std::make_unique<UiDriver>(w_);
    driver_->Pump(50);
    return *driver_;
  }
  // The input-setting changes since the last Load, without the announcements.
  std::vector<std::string> InputChanges() {
    WaitForInputSettingsThreads();
    std::vector<std::string> out;
    const auto all = input_.changes();
    for (size_t i = input_seen_; i < all.size(); ++i)
      if (all[i].what.rfind("Broadcast", 0) != 0)
        out.push_back(all[i].what + " " +
                      std::to_string(all[i].what == "Mouse" ? all[i].mouse.acceleration : all[i].value));
    return out;
  }
  std::vector<uint8_t> KeyboardSlot(int slot) { return plugged_[0]->memory(static_cast<size_t>(slot) * 25, 25); }
  std::vector<uint8_t> MouseSlot(int slot) { return plugged_[1]->memory(static_cast<size_t>(slot) * 128, 69); }

  RecordingInputSettings input_;
  size_t input_seen_ = 0;
  std::unique_ptr<outside::StandInLog> audio_;
  std::unique_ptr<UiDriver> driver_;
  CMainWnd* w_ = nullptr;
};

// A JSON member by path; a number in the path indexes an array.
const Json::Value& At(const Json::Value& v, const std::vector<const char*>& path) {
  static const Json::Value null;
  const Json::Value* at = &v;
  for (const char* p : path) {
    if (std::isdigit(static_cast<unsigned char>(p[0])))
      at = at->isArray() ? &(*at)[std::stoi(p)] : &null;
    else
      at = at->isObject() ? &(*at)[p] : &null;
  }
  return *at;
}

TEST_F(SettingsPagesTest, EverySavedValueIsShownAndTheGameModeInUseReachesTheDesktop) {
  Load();
  EXPECT_EQ(Value("krevo_kb_repeat_slider"), 20);
  EXPECT_TRUE(Selected("krevo_kb_repeat_delay_option_1"));
  EXPECT_EQ(Control("repeat_delay_time_label")->GetText().str(), w_->TranslateText("Repeat_Delay_Time") + "500ms");
  EXPECT_TRUE(Selected("krevo_kb_polling_rate_option_1"));
  EXPECT_TRUE(Selected("krevo_key6flag_option"));
  EXPECT_FALSE(Selected("krevo_wflag_option"));
  EXPECT_TRUE(Selected("krevo_winflag_option"));
  EXPECT_EQ(pages().settings().keyboard_key_order()[3 * 2 + 2], 6) << "key 2's assignment in key order";
  // The keyboard's labels take the key list the page read.
  const std::span<DuiLib::CControlUI* const> keys = w_->led_buttons(LightKind::Keyboard);
  ASSERT_GT(keys.size(), 2u);
  pages().ShowKeyboardKeyMap(0);
  const std::string shown = keys[2]->GetUserToolText().str();
  Json::Value other = FullProfile();
  other["Device"][0]["KeyList"][2]["Assignment"] = 0x200010;
  WriteProfile(other);
  pages().LoadProfilePages();
  pages().ShowKeyboardKeyMap(0);
  EXPECT_NE(keys[2]->GetUserToolText().str(), shown);
  WriteProfile(FullProfile());
  Load();

  for (int s = 0; s < 5; ++s) {
    SCOPED_TRACE(s);
    const std::string n = std::to_string(s);
    EXPECT_EQ(Value("krevo_DPI_slider_" + n), 400 * (s + 1));
    EXPECT_EQ(Control("krevo_DPI_edit_" + n)->GetText().str(), std::to_string(400 * (s + 1)));
    EXPECT_EQ(Selected("krevo_DPI_enable_check_" + n), s != 4);
    EXPECT_EQ(Control("krevo_DPI_layout_" + n)->IsEnabled(), s != 4);
    // Active stage 2: the marks up to it green, above it white; only its slider highlighted.
    DuiLib::CControlUI* mark = Control("krevoms_DPIlank_" + n);
    EXPECT_TRUE(mark->IsChangerColor());
    EXPECT_EQ(mark->GetChangerAlpha(), 255);
    EXPECT_EQ(mark->GetChangerColor(), s <= 2 ? 0x99FF00u : 0xFFFFFFu);
    EXPECT_EQ(Control("krevo_DPI_slider_" + n)->GetForeImage().str(),
              s == 2 ? "common/SliderBar_BK3.png" : "common/SliderBar_BK1.png");
  }
  EXPECT_EQ(dynamic_cast<DuiLib::CProgressUI*>(Control("krevo_DPI_slider_0"))->GetMaxValue(), 16000);
  EXPECT_TRUE(Selected("krevo_polling_rate_option_1"));
  EXPECT_EQ(Value("krevo_pointer_speed_slider"), 5);
  EXPECT_TRUE(Selected("krevo_pointer_precision_check"));
  EXPECT_EQ(Value("krevo_scroll_speed_slider"), 2);
  EXPECT_FALSE(Selected("krevo_scrolls_page_check"));
  EXPECT_EQ(Value("krevo_double_click_slider"), 4);

  EXPECT_EQ(Value("hs_master_slider"), 60);
  EXPECT_EQ(Control("hs_master_slider_value")->GetText().str(), "60");
  EXPECT_EQ(Control("hs_mic_vol_slider_value")->GetText().str(), "30");
  EXPECT_EQ(Value("hs_left_slider"), 40);
  EXPECT_EQ(Value("hs_right_slider"), 50);
  EXPECT_TRUE(Selected("hs_slien_check_3"));
  EXPECT_EQ(Value("hs_LB_slider"), 13);
  EXPECT_EQ(Value("hs_ANGLE_slider"), 53);
  EXPECT_TRUE(Selected("hs_scenes_btn_2"));
  for (int b = 0; b < 8; ++b) EXPECT_EQ(Value("HZ_Slider_" + std::to_string(b)), 2 + 3 + b);
  EXPECT_TRUE(Selected("hs_virtual_check"));
  EXPECT_TRUE(Selected("hs_ENC_OnorOff_check"));
  EXPECT_FLOAT_EQ(w_->headset_surround().distance[5], 15 * 0.017f);
  EXPECT_FLOAT_EQ(w_->headset_surround().angle[7], static_cast<float>(57 * 0.0628));

  // Loaded again in another game mode than the one in use: the desktop is left alone.
  w_->game_mode_state().active_slot = 2;
  input_seen_ = input_.changes().size();
  pages().LoadProfilePages();
  EXPECT_TRUE(InputChanges().empty());
  w_->game_mode_state().active_slot = 1;
  input_seen_ = 0;
  pages().LoadProfilePages();
  const std::vector<std::string> desktop = InputChanges();
  for (const char* change :
       {"KeyboardSpeed 20", "KeyboardDelay 1", "MouseSpeed 12", "Mouse 1", "WheelScrollLines 3", "DoubleClickTime 620"})
    EXPECT_NE(std::find(desktop.begin(), desktop.end(), change), desktop.end()) << change;
}

// The device tabs as the device bar's code would make them.
TEST_F(SettingsPagesTest, TabsFollowTheOpenChannelsAndOnlyThePagesOfDevicesThereAreFilled) {
  auto* root = static_cast<DuiLib::CContainerUI*>(Control("root"));
  for (const char* name : {"kb_tab", "ms_tab", "mp_tab", "hd_tab", "hub_tab"}) {
    auto* tab = new DuiLib::COptionUI;
    tab->SetName(name);
    root->Add(tab);
  }
  auto entry_shown = [&](int item) { return w_->DeviceEntry(item)->IsVisible(); };
  // The channels are opened and closed by hand below: a capture pass must not open them again.
  w_->StopWorkerThreads();
  Load();
  EXPECT_TRUE(Control("kb_tab")->IsEnabled());
  EXPECT_TRUE(Control("ms_tab")->IsEnabled());
  EXPECT_TRUE(Control("hd_tab")->IsEnabled());
  EXPECT_TRUE(entry_shown(3)) << "the headset's item";
  for (const char* closed : {"mp_tab", "hub_tab"}) EXPECT_FALSE(Control(closed)->IsEnabled()) << closed;
  EXPECT_FALSE(entry_shown(2));
  EXPECT_FALSE(entry_shown(4));

  // The keyboard goes: its tab off, its item hidden, its page left as it was.
  Json::Value doc = FullProfile();
  doc["Device"][0]["SystemStages"]["Repeat"] = 5;
  doc["Device"][1]["DPIStages"]["StageDPIs"][0]["StageDPIX"] = 3000;
  doc["Device"][3]["SystemStages"]["master"] = 11;
  WriteProfile(doc);
  w_->channel(CMainWnd::kKeyboard).MarkOpen(false);
  w_->channel(CMainWnd::kHeadsetLight).MarkOpen(false);
  w_->channel(CMainWnd::kWiredMouse).MarkOpen(false);
  w_->channel(CMainWnd::kReceiver).MarkOpen(true);
  pages().LoadProfilePages();
  EXPECT_FALSE(Control("kb_tab")->IsEnabled());
  EXPECT_FALSE(entry_shown(1));
  EXPECT_EQ(Value("krevo_kb_repeat_slider"), 20);
  // The receiver alone stands for the mouse.
  EXPECT_TRUE(Control("ms_tab")->IsEnabled());
  EXPECT_EQ(Value("krevo_DPI_slider_0"), 3000);
  // The headset's values are taken, its page is not set.
  EXPECT_EQ(w_->headset_settings().master, 11);
  EXPECT_EQ(Value("hs_master_slider"), 60);
  EXPECT_FALSE(entry_shown(3));
  // Back: the tab comes on, the item stays for the device bar to show.
  w_->channel(CMainWnd::kKeyboard).MarkOpen(true);
  pages().LoadProfilePages();
  EXPECT_TRUE(Control("kb_tab")->IsEnabled());
  EXPECT_FALSE(entry_shown(1));
  EXPECT_EQ(Value("krevo_kb_repeat_slider"), 5);
}

// In the game-mode view the pages read and write the card shown, not the first hardware card.
TEST_F(SettingsPagesTest, TheGameModeViewEditsTheCardShown) {
  Json::Value first = FullProfile();
  first["Device"][0]["SystemStages"]["Repeat"] = 3;
  WriteProfile(first, "gm_first");
  w_->SetFirstCardStem("gm_first");
  ASSERT_TRUE(w_->IsGameModeActive());
  Load();
  EXPECT_EQ(Value("krevo_kb_repeat_slider"), 20);
  w_->keyboard_block().SetRepeatRate(9);
  pages().SaveKeyboardSettings();
  EXPECT_EQ(Saved(kKeyboardSection)["SystemStages"]["Repeat"], 9);
  EXPECT_EQ(ReadJsonFile(ProfilePath("gm_first")), first);
}

// Another card shown, as the game-mode page makes it: the pages and the key labels take its
// document, a change is saved there and reaches the device at its slot, and the desktop is left
// alone while that card is not the one in use.
TEST_F(SettingsPagesTest, ThePagesFollowTheCardShown) {
  Load();
  pages().ShowKeyboardKeyMap(0);
  DuiLib::CControlUI* key0 = w_->led_buttons(LightKind::Keyboard)[0];
  EXPECT_EQ(key0->GetUserToolText().str(), w_->TranslateText("keyboard_key_A"));
  Json::Value b = FullProfile();
  b["Device"][0]["SystemStages"]["Repeat"] = 7;
  b["Device"][0]["SystemStages"]["WFlag"] = 0;
  b["Device"][0]["KeyList"][0]["Assignment"] = PackKeyAssignment({0x30, 0xCD, 0x00});
  WriteProfile(b, "gm_b");

  const Json::Value a = ReadJsonFile(ProfilePath());
  w_->SetShownProfileStem("gm_b");
  w_->game_mode_state().viewed_slot = 2;
  ASSERT_FALSE(w_->IsViewedSlotActive());
  Load();
  pages().ShowKeyboardKeyMap(0);
  EXPECT_EQ(Value("krevo_kb_repeat_slider"), 7);
  EXPECT_EQ(key0->GetUserToolText().str(), w_->TranslateText("media_play"));

  UiDriver& ui = Page(1);
  ASSERT_TRUE(ui.Click("krevo_wflag_option"));
  EXPECT_EQ(ReadJsonFile(ProfilePath("gm_b"))["Device"][0]["SystemStages"]["WFlag"], 1);
  EXPECT_EQ(ReadJsonFile(ProfilePath()), a) << "the first card's document untouched";
  EXPECT_EQ(KeyboardSlot(2)[19], 1);
  EXPECT_TRUE(InputChanges().empty());
}

// Flags and numbers are written as the profile keeps them; what was missing is made.
TEST_F(SettingsPagesTest, SavedValuesHaveTheirStoredTypesAndMissingEntriesAreMade) {
  Json::Value doc = FullProfile();
  doc["Device"][3] = Json::Value(Json::objectValue);
  doc["Device"][1]["SystemStages"]["ScorllPage"] = 1;
  doc["Extra"] = "kept";
  WriteProfile(doc);
  Load();
  pages().SaveKeyboardSettings();
  pages().SaveMouseSettings();
  w_->headset_settings().enc = 1;
  pages().SaveHeadsetSettings();
  const Json::Value saved = ReadJsonFile(ProfilePath());
  for (const char* flag : {"Key6Flag", "WFlag", "WinFlag"})
    EXPECT_TRUE(saved["Device"][0]["SystemStages"][flag].isInt()) << flag;
  EXPECT_EQ(saved["Device"][0]["SystemStages"]["Key6Flag"], 1);
  EXPECT_EQ(saved["Device"][1]["SystemStages"]["ScorllPage"], true);
  EXPECT_TRUE(saved["Device"][1]["DPIStages"]["StageDPIs"][4]["StageActive"].isInt());
  const Json::Value& headset = saved["Device"][3]["SystemStages"];
  EXPECT_EQ(headset["enc"], 1);
  EXPECT_EQ(headset["disvalue"].size(), 8u);
  EXPECT_EQ(headset["Anvalue"].size(), 8u);
  EXPECT_EQ(headset["eqinfo"].size(), 6u);
  EXPECT_TRUE(headset["eqinfo"][5].isMember("16khz"));
  EXPECT_EQ(saved["Extra"], "kept");
  EXPECT_EQ(saved["Device"][0]["KeyList"], doc["Device"][0]["KeyList"]);
}

// A typed DPI stays in what the main mouse's stage sliders take.
TEST_F(SettingsPagesTest, ATypedDpiStaysInTheMainMousesRange) {
  plugged_[1]->set_dpi_range(400, 3200);
  w_->ReadMouseConfig();
  Load();
  UiDriver& ui = Page(0);
  struct Case {
    int typed, stored;
  };
  for (const Case& c : {Case{5000, 3200}, Case{50, 400}, Case{1000, 1000}}) {
    SCOPED_TRACE(c.typed);
    Control("krevo_DPI_edit_3")->SetText("");
    ASSERT_TRUE(ui.Type("krevo_DPI_edit_3", std::to_string(c.typed)));
    ASSERT_TRUE(ui.Click("krevo_DPI_edit_0"));
    EXPECT_EQ(Control("krevo_DPI_edit_3")->GetText().str(), std::to_string(c.stored));
    EXPECT_EQ(Value("krevo_DPI_slider_3"), c.stored);
    EXPECT_EQ(Saved(kMouseSection)["DPIStages"]["StageDPIs"][3]["StageDPIX"], c.stored);
    const size_t at = MouseProfileBlock::kStageOffset + 3 * MouseProfileBlock::kStageRecordSize + 2;
    EXPECT_TRUE(RunUntil([&] { return (MouseSlot(1)[at] | MouseSlot(1)[at + 1] << 8) == c.stored; }));
  }
  // A stored stage beyond the range is shown and sent at its edge.
  EXPECT_EQ(Value("krevo_DPI_slider_4"), 2000);
  Json::Value doc = FullProfile();
  doc["Device"][1]["DPIStages"]["StageDPIs"][4]["StageDPIX"] = 9000;
  WriteProfile(doc);
  Load();
  EXPECT_EQ(Value("krevo_DPI_slider_4"), 3200);
  EXPECT_EQ(w_->mouse_block().stage(4).DpiX(), 3200);
}

// Every control, text and picture the pages and the picker look up is in the shipped skin, and no
// language shows a text key on them.
TEST_F(SettingsPagesTest, TheShippedSkinHoldsEveryNameAndEveryLanguageShowsTexts) {
  std::vector<std::string> names = {"krevo_kb_repeat_slider",
                                    "repeat_delay_time_label",
                                    "krevo_key6flag_option",
                                    "krevo_wflag_option",
                                    "krevo_winflag_option",
                                    "str_test",
                                    "krevo_kb_Repeat_input",
                                    "krevo_kb_Reset_Repeat_btn",
                                    "krevo_pointer_speed_slider",
                                    "krevo_pointer_precision_check",
                                    "krevo_scroll_speed_slider",
                                    "krevo_scrolls_page_check",
                                    "krevo_double_click_slider",
                                    "hs_LB_slider",
                                    "hs_ANGLE_slider",
                                    "hs_virtual_check",
                                    "hs_ENC_OnorOff_check",
                                    "device_select_layout"};
  for (const char* volume : {"hs_master_slider", "hs_left_slider", "hs_right_slider", "hs_mic_vol_slider"}) {
    names.push_back(volume);
    names.push_back(std::string(volume) + "_value");
  }
  const auto indexed = [&](const char* prefix, int count) {
    for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i));
  };
  for (const char* stage : {"krevo_DPI_slider_", "krevo_DPI_edit_", "krevo_DPI_enable_check_", "krevo_DPI_layout_",
                            "krevoms_DPIlank_", "krevo_polling_rate_option_"})
    indexed(stage, 5);
  indexed("krevo_kb_repeat_delay_option_", 4);
  indexed("krevo_kb_polling_rate_option_", 4);
  indexed("hs_slien_check_", 8);
  indexed("hs_scenes_btn_", 6);
  indexed("HZ_Slider_", 8);
  for (const std::string& name : names) EXPECT_NE(Control(name), nullptr) << name;
  for (const char* picture : {"SliderBar_BK1", "SliderBar_BK3", "SliderBar1_Thumb", "SliderBar2_Thumb",
                              "dpi_colour_ring", "dpi_colour_ring_hot"})
    EXPECT_TRUE(std::filesystem::exists(std::string(KAVULO_TEST_BIN_DIR) + "skin/common/" + picture + ".png"))
        << picture;

  // The keys the layouts name are in every language; none of them, nor any other key, is painted.
  const std::string skin = std::string(KAVULO_TEST_BIN_DIR) + "skin/";
  std::set<std::string> keys;
  for (const char* language : {"en", "zh_CN", "zh_TW"}) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((skin + "lang/" + language + ".xml").c_str())) << language;
    std::set<std::string> ids;
    for (pugi::xml_node t : doc.child("Language").children("Text")) ids.insert(t.attribute("id").value());
    for (const char* layout : {"keyboard_key.xml", "Mouse_DPI.xml", "headsetdevice.xml", "DpiColorSetWnd.xml"}) {
      pugi::xml_document page;
      ASSERT_TRUE(page.load_file((skin + layout).c_str())) << layout;
      for (pugi::xpath_node n : page.select_nodes("//*[@text]")) {
        const std::string key = n.node().attribute("text").value();
        EXPECT_TRUE(ids.count(key)) << language << " " << layout << ": " << key;
        keys.insert(key);
      }
    }
    keys.insert(ids.begin(), ids.end());
  }
  Load();
  for (WPARAM language : {0, 1, 2}) {
    SCOPED_TRACE(language);
    os::SendMessage(w_->GetHWND(), WM_MAIN_LANGUAGE_CHANGED_MSG, language, 0);
    ASSERT_EQ(w_->language_index(), static_cast<int>(language));
    for (int page : {0, 1, 3}) {
      const std::vector<std::string> texts = Page(page).PaintedTexts();
      EXPECT_GT(texts.size(), 10u) << page;
      for (const std::string& text : texts) EXPECT_FALSE(keys.count(text)) << "page " << page << ": " << text;
    }
    // The page reloads in the new language.
    EXPECT_EQ(Control("repeat_delay_time_label")->GetText().str(), w_->TranslateText("Repeat_Delay_Time") + "500ms");
    CDpiColorSetWnd picker;
    std::vector<std::string> shown;
    RunSoon(
        [&] {
          UiDriver ui(&picker);
          shown = ui.PaintedTexts();
          std::vector<std::string> own = {"confirm_btn", "cancel_btn", "closebtn", "maxbtn",
                                          "restorebtn",  "minbtn",     "menubtn",  "laterbtn"};
          for (int n = 0; n < 16; ++n) own.push_back("DPI_color_check_" + std::to_string(n));
          for (const std::string& name : own) EXPECT_NE(ui.Find(name), nullptr) << name;
          picker.Close(0);
        },
        50);
    w_->RunModalChild(picker, "PalletDialog", [] {}, {});
    EXPECT_FALSE(shown.empty());
    for (const std::string& text : shown) EXPECT_FALSE(keys.count(text)) << "picker: " << text;
  }
}

// Every route of the main window's own pages ("krevo_...") and the window's size route take a
// control the shipped skin has, of a kind that sends the route's notification; an indexed route
// finds every index its handler takes.
TEST_F(SettingsPagesTest, EveryPageRouteTakesAControlOfTheSkinThatSendsItsNotification) {
  const std::pair<const char*, int> counts[] = {{"krevo_DPI_", 5},
                                                {"krevo_polling_rate_option_", 5},
                                                {"krevo_kb_polling_rate_option_", 4},
                                                {"krevo_kb_repeat_delay_option_", 4}};
  int checked = 0;
  for (const CMainWnd::Route& r : CMainWnd::Routes()) {
    if (!r.name) continue;
    const std::string name = r.name;
    // The game-mode cards are made from the lists, not the skin. The resets of a page's section to
    // the factory defaults are not built yet, nor are their buttons in the skin.
    const bool page = name.rfind("krevo_", 0) == 0 && name.rfind("krevo_gm_", 0) != 0 &&
                      name != "krevo_mouse_default_btn" && name != "krevo_keyboard_default_btn";
    if (!page && name != "root") continue;
    int indexes = r.match == RouteName::kIndexed ? 1 : 0;
    for (const auto& [prefix, count] : counts)
      if (r.match == RouteName::kIndexed && name.rfind(prefix, 0) == 0) indexes = count;
    for (int i = 0; i < std::max(indexes, 1); ++i) {
      const std::string control = indexes ? name + std::to_string(i) : name;
      SCOPED_TRACE(std::string(r.type) + " " + control);
      DuiLib::CControlUI* c = Control(control);
      EXPECT_NE(c, nullptr);
      if (!c) continue;
      const std::string type = r.type;
      if (type == DuiLib::DUI_MSGTYPE_VALUECHANGED || type == DuiLib::DUI_MSGTYPE_VALUECHANGED_MOVE) {
        EXPECT_NE(dynamic_cast<DuiLib::CSliderUI*>(c), nullptr);
      } else if (type == DuiLib::DUI_MSGTYPE_SELECTCHANGED) {
        EXPECT_NE(c->GetInterface("Option"), nullptr);
      } else if (type == DuiLib::DUI_MSGTYPE_KILLFOCUS) {
        EXPECT_NE(c->GetInterface("Edit"), nullptr);
      } else if (type == DuiLib::DUI_MSGTYPE_CLICK) {
        EXPECT_NE(c->GetInterface("Button"), nullptr);
      } else if (type == DuiLib::DUI_MSGTYPE_WINDOWSIZE) {
        EXPECT_EQ(c, w_->GetPaintManager().GetRoot());
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 40);
}

// One control as a user sets it: what the profile then holds, the byte the device gets, what the
// desktop or the headset gets.
struct ControlCase {
  const char* control;
  enum Act { kClick, kDrag, kType } act;
  int value;                     // where a slider is dragged, what is typed
  std::vector<const char*> key;  // in the page's "Device" section
  Json::Value saved;             // null: the slider's value as an integer
  size_t byte;                   // in the device's block of the viewed slot; 0: nothing sent by itself
  int wire;                      // -1: the saved value; a DPI is a little-endian word
  const char* outside;           // the last input-setting change or headset call; null: none
};

class SettingsControlsTest : public SettingsPagesTest {
 protected:
  // Sets each control as a user would on `page` and checks the three ends.
  void Run(int page, int section, const std::vector<ControlCase>& cases) {
    Load();
    UiDriver& ui = Page(page);
    for (const ControlCase& c : cases) {
      SCOPED_TRACE(c.control);
      input_seen_ = input_.changes().size();
      audio_->Clear();
      switch (c.act) {
        case ControlCase::kClick:
          ASSERT_TRUE(ui.Click(c.control));
          break;
        case ControlCase::kDrag:
          ASSERT_TRUE(ui.DragSlider(c.control, c.value));
          break;
        case ControlCase::kType:
          Control(c.control)->SetText("");
          ASSERT_TRUE(ui.Type(c.control, std::to_string(c.value)));
          ASSERT_TRUE(ui.Click("krevo_DPI_edit_0"));  // the focus moves on
          break;
      }
      ui.Pump(20);
      const Json::Value saved = c.saved.isNull() ? Json::Value(Value(c.control)) : c.saved;
      EXPECT_EQ(At(Saved(section), c.key), saved) << Saved(section).toStyledString();
      if (c.byte) {
        const int wire = c.wire >= 0 ? c.wire : saved.asInt();
        const bool word = wire > 255;
        auto block = [&] { return section == kKeyboardSection ? KeyboardSlot(1) : MouseSlot(1); };
        EXPECT_TRUE(RunUntil(
            [&] {
              const auto b = block();
              return (word ? b[c.byte] | b[c.byte + 1] << 8 : b[c.byte]) == wire;
            },
            500))
            << "byte " << c.byte << " holds " << int{block()[c.byte]};
      }
      if (c.outside) {
        std::string outside = c.outside;
        if (const size_t at = outside.find("%d"); at != std::string::npos)
          outside.replace(at, 2, std::to_string(Value(c.control)));
        std::vector<std::string> seen = section == kHeadsetSection ? audio_->Lines() : InputChanges();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), outside);
      }
    }
  }
};

TEST_F(SettingsControlsTest, KeyboardPage) {
  using C = ControlCase;
  Run(1, kKeyboardSection,
      {
          {"krevo_kb_polling_rate_option_3", C::kClick, 0, {"SystemStages", "PollingRate"}, 3, 22, -1, nullptr},
          {"krevo_wflag_option", C::kClick, 0, {"SystemStages", "WFlag"}, 1, 19, -1, nullptr},
          {"krevo_winflag_option", C::kClick, 0, {"SystemStages", "WinFlag"}, 0, 21, -1, nullptr},
          {"krevo_key6flag_option", C::kClick, 0, {"SystemStages", "Key6Flag"}, 0, 20, -1, nullptr},
          // The repeat values go with the block's next write, and to the desktop at once.
          {"krevo_kb_repeat_slider", C::kDrag, 7, {"SystemStages", "Repeat"}, Json::Value(), 0, -1, nullptr},
          {"krevo_kb_repeat_delay_option_3",
           C::kClick,
           0,
           {"SystemStages", "RepeatDelay"},
           3,
           0,
           -1,
           "KeyboardDelay 3"},
      });
  // The next flag takes them along.
  ASSERT_TRUE(driver_->Click("krevo_wflag_option"));
  EXPECT_EQ(KeyboardSlot(1)[23], Value("krevo_kb_repeat_slider"));
  EXPECT_EQ(KeyboardSlot(1)[24], 3);
  EXPECT_EQ(input_.Get(InputSetting::KeyboardSpeed), Value("krevo_kb_repeat_slider"));
  EXPECT_EQ(KeyboardSlot(0), std::vector<uint8_t>(25, 0)) << "only the viewed slot";
}

TEST_F(SettingsControlsTest, MousePage) {
  using C = ControlCase;
  const size_t stage = MouseProfileBlock::kStageOffset;
  const size_t size = MouseProfileBlock::kStageRecordSize;
  Run(0, kMouseSection,
      {
          {"krevo_polling_rate_option_3", C::kClick, 0, {"ReportStages", "StageActive"}, 3, 11, -1, nullptr},
          {"krevo_DPI_slider_2",
           C::kDrag,
           3000,
           {"DPIStages", "StageDPIs", "2", "StageDPIX"},
           Json::Value(),
           stage + 2 * size + 2,
           -1,
           nullptr},
          {"krevo_DPI_edit_1",
           C::kType,
           1234,
           {"DPIStages", "StageDPIs", "1", "StageDPIX"},
           1234,
           stage + size + 2,
           -1,
           nullptr},
          {"krevo_DPI_enable_check_3",
           C::kClick,
           0,
           {"DPIStages", "StageDPIs", "3", "StageActive"},
           0,
           stage + 3 * size,
           0,
           nullptr},
          {"krevo_pointer_speed_slider", C::kDrag, 7, {"SystemStages", "MouseSpeed"}, 7, 0, -1, "MouseSpeed 16"},
          {"krevo_pointer_precision_check", C::kClick, 0, {"SystemStages", "PointerPrecision"}, 0, 0, -1, "Mouse 0"},
          {"krevo_scroll_speed_slider",
           C::kDrag,
           6,
           {"SystemStages", "WheelScorlllinse"},
           6,
           0,
           -1,
           "WheelScrollLines 7"},
          {"krevo_scrolls_page_check",
           C::kClick,
           0,
           {"SystemStages", "ScorllPage"},
           true,
           0,
           -1,
           "WheelScrollLines -1"},
          {"krevo_double_click_slider",
           C::kDrag,
           8,
           {"SystemStages", "DoubleClickTime"},
           8,
           0,
           -1,
           "DoubleClickTime 340"},
      });
}

TEST_F(SettingsControlsTest, HeadsetPage) {
  using C = ControlCase;
  const Json::Value slider;  // the slider's value
  Run(3, kHeadsetSection,
      {
          {"hs_master_slider",
           C::kDrag,
           70,
           {"SystemStages", "master"},
           slider,
           0,
           -1,
           "HSX4Q_SetSpeakerMasterVolume %d"},
          {"hs_mic_vol_slider", C::kDrag, 20, {"SystemStages", "micvol"}, slider, 0, -1, "HSX4Q_SetMicVolume %d"},
          {"hs_left_slider",
           C::kDrag,
           35,
           {"SystemStages", "left"},
           slider,
           0,
           -1,
           "HSX4Q_SetSpeakerChannelVolume %d 50"},
          {"hs_ENC_OnorOff_check", C::kClick, 0, {"SystemStages", "enc"}, 0, 0, -1, "HSX4Q_SetEncOnOff 0"},
          {"hs_virtual_check", C::kClick, 0, {"SystemStages", "virtual"}, 0, 0, -1, "HSX4Q_SetVirtual7ch1_OnOff 0"},
          {"hs_scenes_btn_4", C::kClick, 0, {"SystemStages", "eqselect"}, 4, 0, -1, "HSX4Q_Set3D_OnOff_ById 4 0"},
          {"hs_slien_check_6", C::kClick, 0, {"SystemStages", "distance"}, 6, 0, -1, nullptr},
          {"hs_LB_slider",
           C::kDrag,
           44,
           {"SystemStages", "disvalue", "6", "value"},
           slider,
           0,
           -1,
           "HSX4Q_SetVirtual7ch1_OnOff 0"},
      });
  EXPECT_EQ(Saved(kHeadsetSection)["SystemStages"]["disvalue"][3]["value"].asInt(), 13) << "the other speakers stay";
}

// A stored value beyond what a setting takes is applied at the edge of its range.
TEST_F(SettingsPagesTest, DesktopValuesStayInTheirRanges) {
  struct Case {
    const char* key;
    Json::Value stored;
    const char* change;
  };
  const Case cases[] = {
      {"MouseSpeed", 9, "MouseSpeed 20"},
      {"MouseSpeed", 10, "MouseSpeed 20"},
      {"MouseSpeed", 127, "MouseSpeed 20"},
      {"MouseSpeed", 0, "MouseSpeed 2"},
      {"ScorllPage", true, "WheelScrollLines -1"},
      {"ScorllPage", 1, "WheelScrollLines -1"},
      {"DoubleClickTime", 10, "DoubleClickTime 200"},
      {"DoubleClickTime", 0, "DoubleClickTime 900"},
      {"DoubleClickTime", 40, "DoubleClickTime 200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.stored.toStyledString());
    Json::Value doc = FullProfile();
    doc["Device"][1]["SystemStages"][c.key] = c.stored;
    WriteProfile(doc);
    input_seen_ = input_.changes().size();
    pages().LoadProfilePages();
    const std::vector<std::string> desktop = InputChanges();
    EXPECT_NE(std::find(desktop.begin(), desktop.end(), c.change), desktop.end());
  }
}

TEST_F(SettingsPagesTest, AProfileThatDoesNotReadChangesNoPageAndIsNotWritten) {
  Load();
  for (const char* text : {"", "{ broken", "[1, 2]"}) {
    SCOPED_TRACE(text);
    std::ofstream(ProfilePath()) << text;
    w_->keyboard_block().SetRepeatRate(3);
    pages().LoadProfilePages();
    EXPECT_EQ(Value("krevo_kb_repeat_slider"), 20);
    EXPECT_EQ(Value("krevo_DPI_slider_1"), 800);
    pages().SaveKeyboardSettings();
    pages().SaveMouseSettings();
    pages().SaveHeadsetSettings();
    std::ifstream in(ProfilePath());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << "the file is left as it was";
  }
  // No game mode shown yet: no file named ".json" is read or written.
  w_->SetShownProfileStem("");
  const std::string dot_json = FullProfile().toStyledString();
  std::ofstream(ProfilePath("")) << dot_json;
  w_->keyboard_block().SetRepeatRate(9);
  pages().SaveKeyboardSettings();
  pages().LoadProfilePages();
  EXPECT_EQ(Value("krevo_kb_repeat_slider"), 20);
  std::ifstream in(ProfilePath(""));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), dot_json);
}

// The mouse filter driver: notes the speed and report-rate factors it is given.
class FactorFilter : public os::ControlDeviceHost {
 public:
  os::ControlResult OnControl(os::ControlRequest& r) override {
    if ((r.code == IOCTL_MOUFILTER_SET_SPEED_FACTOR || r.code == IOCTL_MOUFILTER_SET_RATE_FACTOR) &&
        r.input.size() == sizeof(double)) {
      double factor = 0;
      std::memcpy(&factor, r.input.data(), sizeof factor);
      std::lock_guard lock(mu_);
      (r.code == IOCTL_MOUFILTER_SET_SPEED_FACTOR ? speed_ : rate_).push_back(factor);
    }
    return {os::ERROR_SUCCESS, 0};
  }
  std::vector<double> speed() {
    std::lock_guard lock(mu_);
    return speed_;
  }
  std::vector<double> rate() {
    std::lock_guard lock(mu_);
    return rate_;
  }
  void Clear() {
    std::lock_guard lock(mu_);
    speed_.clear();
    rate_.clear();
  }

 private:
  std::mutex mu_;
  std::vector<double> speed_, rate_;
};

// Runs `steps` in the DPI colour picker once it is shown modally, as a user would.
void AnswerPicker(std::vector<std::string> steps, int tries = 200) {
  RunSoon(
      [steps, tries] {
        DuiLib::WindowImplBase* picker = DuiLib::testing::FindWindowByClass("DpiColorSetWnd");
        if (!picker || !os::IsWindowVisible(picker->GetHWND())) {
          if (tries > 0) AnswerPicker(steps, tries - 1);
          return;
        }
        UiDriver ui(picker);
        ui.Pump(20);
        for (const std::string& step : steps) {
          if (step == "syscommand close")
            os::SendMessage(picker->GetHWND(), os::WM_SYSCOMMAND, os::SC_CLOSE, 0);
          else if (step == "laterbtn")  // hidden in the layout: only its notification can come
            picker->GetPaintManager().SendNotify(picker->GetPaintManager().FindControl("laterbtn"),
                                                 DuiLib::DUI_MSGTYPE_CLICK);
          else
            EXPECT_TRUE(ui.Click(step)) << step;
        }
      },
      20);
}

// A mouse model selected in the window; in driver mode (V21QN) its registers lie behind the HID
// filter's stand-in and its factors go to a recording mouse filter.
class MouseModelTest : public SettingsPagesTest {
 protected:
  // The fixed mouse stays out: the HID filter serves the first mouse plugged.
  const char* Plugged() override { return "keyboard,headset"; }
  void BeforeOpen() override {
    SettingsPagesTest::BeforeOpen();
    ASSERT_TRUE(os::RegisterControlDevice(kMouseFilterDeviceName, filter_));
    outside::InstallHidFilterStandIn();
  }
  void TearDown() override {
    SettingsPagesTest::TearDown();
    outside::RemoveFilterStandIns();
    os::UnregisterControlDevice(kMouseFilterDeviceName);
  }
  void PlugModel(const char* model, uint16_t product_id) {
    ASSERT_TRUE(plug_.Plug(model));
    device_ = plug_.Find(model);
    const int row = CMainWnd::FindDeviceOptionRow(kBrandVendorId, product_id, DeviceTypeMouse, kSubTypeModelCommand);
    ASSERT_GE(row, 0);
    DuiLib::CDeviceOptionUI* entry = w_->OptionEntry(static_cast<size_t>(row));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(RunUntil([&] { return entry->IsConnected(); }));
    ASSERT_TRUE(RunUntil([&] { return entry->GetDevice()->IsStarted(); }));  // its block is read
    // The user chooses the model in the device bar: the fixed devices' entries are left.
    int index = 0;
    for (int i = 0; w_->DeviceEntry(i); ++i) {
      if (w_->DeviceEntry(i) == entry)
        index = i;
      else
        w_->DeviceEntry(i)->SetSelected(false);
    }
    w_->DeviceSelectChanger(index, true, true);
    entry->SetSelected(true);
    mouse_ = dynamic_cast<CZolvarisMouseDevice*>(w_->GetSelectedDeviceControl());
    ASSERT_NE(mouse_, nullptr);
    filter_->Clear();
  }
  // The DPI level of sensor stage s: its register's low nibble and its bit of register 0x08.
  int StageLevel(int s) {
    const auto& regs = device_->registers();
    return (regs->Get(1, static_cast<uint8_t>(0x02 + s)) & 0x0F) | ((regs->Get(1, 0x08) >> (5 - s) & 1) << 4);
  }

  std::shared_ptr<FactorFilter> filter_ = std::make_shared<FactorFilter>();
  sim::HotPlug plug_{bus_};
  std::shared_ptr<sim::EmulatedDevice> device_;
  CZolvarisMouseDevice* mouse_ = nullptr;
};

TEST_F(MouseModelTest, ADriverModeStageLevelGoesToItsRegisterAndTheActiveStageBeyondTwentyToTheFilter) {
  PlugModel("V21QN", kProductIdV21QN);
  ASSERT_TRUE(mouse_->IsDriverMode());
  const DeviceConfigBlock config = mouse_->GetConfigBlock();
  const int k = config.dpi_step(), m = config.dpi_base();
  mouse_->profile_data().SetActiveStage(1);
  struct Case {
    int stage, value, level;
    std::vector<double> factors;
  };
  const Case cases[] = {
      {1, 20, 20, {1.0}}, {1, 21, 20, {(21 * k + m) / 4200.0}}, {1, 25, 20, {(25 * k + m) / 4200.0}}, {1, 3, 3, {1.0}},
      {3, 25, 25, {}},  // another stage: its level as it is, the pointer speed left alone
      {3, 40, 31, {}},  // five bits: capped, never wrapped
      {3, -5, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stage) + " " + std::to_string(c.value));
    filter_->Clear();
    pages().ApplyDpiStageValue(c.stage, c.value);
    EXPECT_EQ(StageLevel(c.stage), c.level);
    EXPECT_EQ(filter_->speed(), c.factors);
  }
}

TEST_F(MouseModelTest, TheSensorsStageCountNeverWrapsAndTheRateFactorTakesFourOptions) {
  PlugModel("V21QN", kProductIdV21QN);
  const auto& regs = device_->registers();
  regs->Set(1, 0x08, 0x2A);
  struct Case {
    int value, count_bits;
  };
  for (const Case& c : {Case{-2, 0}, Case{-1, 0}, Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{9, 2}}) {
    SCOPED_TRACE(c.value);
    pages().SelectSensorDpiStage(c.value);
    EXPECT_EQ(regs->Get(1, 0x08) >> 6, c.count_bits);
    EXPECT_EQ(regs->Get(1, 0x08) & 0x3F, 0x2A) << "the stages' level bits stay";
  }
  for (int option = -1; option <= 4; ++option) pages().SetPollingRateScale(option);
  EXPECT_EQ(filter_->rate(), (std::vector<double>{1.0, 0.5, 0.25, 0.125}));
}

TEST_F(MouseModelTest, APickedColourInDriverModeGoesToTheStageListTheProfileAndTheSensor) {
  PlugModel("V21QN", kProductIdV21QN);
  std::vector<DpiStageRecord> three(3);
  three[2].SetDpiX(7);
  mouse_->SetDpiStageList(three);
  AnswerPicker({"DPI_color_check_3", "DPI_color_check_5", "confirm_btn"});
  pages().OpenDpiColourDialog(4);
  const std::vector<DpiStageRecord> stages = mouse_->GetDpiStageList();
  ASSERT_EQ(stages.size(), 5u);
  EXPECT_EQ(stages[2].DpiX(), 7);
  EXPECT_EQ(stages[3], DpiStageRecord{}) << "the stage between is added all zero";
  EXPECT_EQ(stages[4].xy, 5);
  EXPECT_EQ((std::array{stages[4].red, stages[4].green, stages[4].blue}), SensorStageColours[5]);
  EXPECT_EQ(device_->registers()->Get(1, 0x02 + 4) >> 4, 5);

  // Put aside: nothing changes.
  for (const char* close : {"laterbtn", "cancel_btn", "closebtn", "syscommand close"}) {
    SCOPED_TRACE(close);
    AnswerPicker({"DPI_color_check_9", close});
    pages().OpenDpiColourDialog(1);
    EXPECT_EQ(mouse_->GetDpiStageList()[1], DpiStageRecord{});
    EXPECT_EQ(device_->registers()->Get(1, 0x02 + 1) >> 4, 0);
  }
}

TEST_F(MouseModelTest, APickedColourOfAMouseOnItsOwnGoesToTheViewedSlotsBlock) {
  PlugModel("V22QN", kProductIdV22QN);
  ASSERT_FALSE(mouse_->IsDriverMode());
  AnswerPicker({"DPI_color_check_12", "confirm_btn"});
  pages().OpenDpiColourDialog(0);
  const size_t at =
      ProfileBlockOffset(RecordKind::kMouse, 1, mouse_->HasOnboardProfiles()) + MouseProfileBlock::kStageOffset + 6;
  EXPECT_TRUE(RunUntil([&] { return device_->memory(at, 3) == std::vector<uint8_t>{255, 128, 128}; }));
  const Json::Value saved =
      At(ReadJsonFile(mouse_->profile_data().GetProfilePath()),
         {"Device", std::to_string(mouse_->profile_data().GetDeviceIndex()).c_str(), "DPIStages", "StageDPIs", "0"});
  EXPECT_EQ(saved["StageXY"].asInt(), 12);
  EXPECT_EQ(saved["StageColorG"].asInt(), 128);
  // Outside a game-mode view only the profile takes it.
  w_->game_mode_state().game_mode_view = false;
  AnswerPicker({"DPI_color_check_1", "confirm_btn"});
  pages().OpenDpiColourDialog(0);
  EXPECT_EQ(mouse_->GetDpiStageList()[0].xy, 1);
  os::RunMessagesFor(50);
  EXPECT_EQ(device_->memory(at, 3), (std::vector<uint8_t>{255, 128, 128}));
}

// The picker on its own: its answers, its colours and its DPI.
class DpiPickerTest : public SettingsPagesTest {};

TEST_F(DpiPickerTest, TheAnswerIsTheLastOptionChangedAndOnlyConfirmAnswersOne) {
  struct Case {
    std::vector<std::string> steps;
    int result, index;
    uint32_t colour;
  };
  const Case cases[] = {
      {{"confirm_btn"}, 1, 0, 0xFFFF0000},
      {{"DPI_color_check_3", "DPI_color_check_5", "confirm_btn"}, 1, 5, 0xFF00FF80},
      {{"DPI_color_check_15", "laterbtn"}, 0, 15, 0xFFFFFFFF},
      {{"cancel_btn"}, 0, 0, 0xFFFF0000},
      {{"syscommand close"}, 0, 0, 0xFFFF0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps.front());
    CDpiColorSetWnd picker;
    AnswerPicker(c.steps);
    const int result = w_->RunModalChild(picker, "PalletDialog", [] {}, {});
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(picker.GetSelectedIndex(), c.index);
    EXPECT_EQ(picker.GetSelectedColor(), c.colour);
  }
}

TEST_F(DpiPickerTest, OptionNShowsTheSensorsColourNAndAWrongDpiIsTracedAndReplaced) {
  CDpiColorSetWnd picker;
  ASSERT_NE(picker.Create(w_->GetHWND(), "PalletDialog", 0x90000000, 0x80, 0, 0, 800, 572), nullptr);
  for (size_t n = 0; n < SensorStageColours.size(); ++n) {
    DuiLib::CControlUI* option = picker.GetPaintManager().FindControl(("DPI_color_check_" + std::to_string(n)).c_str());
    ASSERT_NE(option, nullptr) << n;
    const auto& c = SensorStageColours[n];
    EXPECT_EQ(option->GetBkColor(), 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2]) << n;
  }
  os::Rect rc;
  ASSERT_TRUE(os::GetWindowRect(picker.GetHWND(), &rc));
  EXPECT_EQ(rc.width(), picker.GetPaintManager().GetInitSize().cx) << "the layout's size, not 800 x 572";
  TraceCapture trace;
  picker.SetDpi(144);
  EXPECT_EQ(picker.GetDpi(), 144);
  picker.SetDpi(100);
  EXPECT_EQ(picker.GetDpi(), 96);
  EXPECT_TRUE(trace.Contains("SET_WND DPI SET ERROR"));
  os::DestroyWindow(picker.GetHWND());
}

}  // namespace
}  // namespace kavulo::test

// The editor's lighting tab built from the shipped skin and the shipped default data, driven as a
// user would: what it shows for a profile, what confirming writes, the colour swatches and the
// setting groups each effect leaves usable.
#include <gtest/gtest.h>

#include <functional>

#include "device/device_identity.h"
#include "device/json_file.h"
#include "editor/device_set_wnd.h"
#include "editor/lighting/light_layouts.h"
#include "editor/lighting/pallet_dialog.h"
#include "platform/core/files.h"
#include "tests/app/app_test_util.h"
#include "tests/editor/modal_run.h"

namespace kavulo {
namespace {

using DuiLib::testing::RunSoon;
using DuiLib::testing::UiDriver;

Json::Value Parse(const char* text) {
  Json::Value v;
  EXPECT_TRUE(Json::Reader().parse(text, v)) << text;
  return v;
}

class LightingTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolderForTest(KAVULO_TEST_BIN_DIR);
    ASSERT_TRUE(owner_.Create(nullptr, "owner", DuiLib::UI_WNDSTYLE_FRAME, 0, 0, 0, 800, 572));
    folder_ = GetUserDataFolder();
    // Each test starts without the files an earlier one in the same process left.
    for (const char* file : {"krevo_light.config", "color_option_info.config"}) std::filesystem::remove(folder_ + file);
  }
  void TearDown() override {
    if (os::IsWindow(owner_.GetHWND())) os::DestroyWindow(owner_.GetHWND());
    SetProgramFolderForTest("");
  }
  void WriteProfile(int section, const char* light_info_json) {
    Json::Value doc;
    doc["Device"][section]["KeyList"][0]["Assignment"] = 0x100100;
    if (light_info_json) doc["Device"][section]["LightInfo"] = Parse(light_info_json);
    ASSERT_TRUE(WriteJsonFile(path_, doc));
  }
  Json::Value Section(int section) { return ReadJsonFile(path_)["Device"][section]; }

  struct Run {
    int kind = DeviceTypeKeyboard;
    int section = 0;
    std::vector<uint8_t> selection = std::vector<uint8_t>(126, 1);
    bool driver_mode = false;
  };
  // The editor on its lighting tab; `act` runs once it is shown. The modal result.
  int Open(const Run& r, const std::function<void(UiDriver&, CKrevoDeviceSetWnd&)>& act) {
    CKrevoDeviceSetWnd editor;
    if (!editor.Create(owner_.GetHWND(), "DeviceSetWnd", 0x90000000, DuiLib::WS_EX_TOOLWINDOW, 0, 0, 800, 572))
      return -2;
    editor.SetDeviceInfoIndexed(r.selection, 2, ReadJsonFile(path_), path_, 0, r.kind, r.section, 96);
    editor.SetDriverModeFlag(r.driver_mode);
    return test::RunModal(editor, [&](UiDriver& d) { act(d, editor); });
  }
  // A row's check box of an effect list, selected as a click on it would.
  static bool Choose(CKrevoDeviceSetWnd& editor, const std::string& name) {
    DuiLib::CControlUI* c = editor.GetPaintManager().FindControl(name.c_str());
    auto* option = c ? static_cast<DuiLib::COptionUI*>(c->GetInterface("Option")) : nullptr;
    if (!option) return false;
    option->Selected(true, true);
    return true;
  }
  // A colour chosen in a palette.
  static void PickColour(CKrevoDeviceSetWnd& editor, const char* palette, uint32_t colour) {
    DuiLib::CControlUI* c = editor.GetPaintManager().FindControl(palette);
    auto* p = c ? static_cast<DuiLib::CColorPaletteUI*>(c->GetInterface("ColorPalette")) : nullptr;
    ASSERT_NE(p, nullptr) << palette;
    p->SetSelectColor(colour);
    editor.GetPaintManager().SendNotify(p, DuiLib::DUI_MSGTYPE_COLORCHANGED, colour);
  }
  static uint32_t BkColour(CKrevoDeviceSetWnd& editor, const std::string& name) {
    DuiLib::CControlUI* c = editor.GetPaintManager().FindControl(name.c_str());
    return c ? c->GetBkColor() : 0;
  }

  apptest::ShippedSkin skin_;
  apptest::OwnerWindow owner_;
  std::string folder_;
  std::string path_ = GetUserDataFolder() + "gm.json";
};

TEST_F(LightingTabTest, ABuiltInEffectConfirmedForTheWholeKeyboardIsStoredAndClearsTheAreas) {
  WriteProfile(0, nullptr);
  ASSERT_TRUE(WriteJsonFile(folder_ + "krevo_light.config",
                            Parse(R"({"LightInfo": [[{"Guid": "g1", "LightName": "Mine", "Extra": 4}],
                                      [{"Guid": "m", "LightName": "Mouse own"}]], "Other": 1})")));
  Json::Value doc = ReadJsonFile(path_);
  doc["Device"][0]["LightList"][5] = Parse(R"({"LEDREGMode": 1})");
  ASSERT_TRUE(WriteJsonFile(path_, doc));
  const int result = Open({}, [&](UiDriver& d, CKrevoDeviceSetWnd& editor) {
    EXPECT_EQ(editor.lighting_tab().default_light_count(), 16);
    EXPECT_TRUE(Choose(editor, "light_name_check_7"));
    EXPECT_TRUE(d.Click("default_color_option_1"));  // 255, 114, 0
    EXPECT_TRUE(d.DragSlider("default_light_slider", 20));
    EXPECT_EQ(d.Value("default_light_slider"), 22) << "snapped";
    EXPECT_TRUE(d.DragSlider("default_speed_slider", 19));
    EXPECT_TRUE(d.Click("Okbtn"));
  });
  EXPECT_EQ(result, 1);
  const Json::Value section = Section(0);
  EXPECT_EQ(section["LightInfo"], Parse(R"({"Blue": 0, "Direction": false, "Green": 114, "Light": 2,
                                           "MultiColor": false, "Red": 255, "SelectItem": 7, "Speed": 1})"));
  ASSERT_TRUE(section["LightList"].isArray());
  EXPECT_EQ(section["LightList"].size(), 126u);
  for (const Json::Value& led : section["LightList"]) EXPECT_TRUE(led.isNull());
  EXPECT_EQ(section["KeyList"][0]["Assignment"].asInt(), 0x100100) << "the rest of the section stays";
  const Json::Value library = ReadJsonFile(folder_ + "krevo_light.config");
  EXPECT_EQ(library["Other"].asInt(), 1);
  EXPECT_EQ(library["LightInfo"][0][0]["Extra"].asInt(), 4) << "a custom entry keeps its members";
  EXPECT_EQ(library["LightInfo"][1][0]["Guid"].asString(), "m") << "other devices' effects stay";
}

TEST_F(LightingTabTest, AnAreaEffectGoesToTheSelectedLedsOnly) {
  WriteProfile(1, R"({"SelectItem": 2})");
  Json::Value doc = ReadJsonFile(path_);
  doc["Device"][1]["LightList"][1] = Parse(R"({"LEDREGMode": 3})");
  ASSERT_TRUE(WriteJsonFile(path_, doc));
  std::vector<uint8_t> selection(26, 0);
  selection[0] = selection[3] = 1;
  const int result = Open({.kind = DeviceTypeMouse, .section = 1, .selection = selection},
                          [&](UiDriver& d, CKrevoDeviceSetWnd& editor) {
                            EXPECT_TRUE(d.IsVisible("area_light_name_list"));
                            EXPECT_FALSE(d.IsEnabled("area_colorpallet_layout")) << "no area effect chosen yet";
                            EXPECT_TRUE(Choose(editor, "area_light_name_check_1"));
                            EXPECT_TRUE(d.IsEnabled("area_colorpallet_layout"));
                            EXPECT_TRUE(d.Click("area_color_option_3"));
                            EXPECT_TRUE(d.Click("Okbtn"));
                          });
  EXPECT_EQ(result, 1);
  const Json::Value section = Section(1);
  const Json::Value entry = Parse(R"({"LEDREGMode": 1, "LEDDirection": false, "LEDMultiColor": false,
      "LEDBrightness": 0, "LEDSpeed": 0, "red": 0, "green": 215, "blue": 15})");
  EXPECT_EQ(section["LightList"][0], entry);
  EXPECT_EQ(section["LightList"][3], entry);
  EXPECT_EQ(section["LightList"][1]["LEDREGMode"].asInt(), 3) << "other LEDs keep their effect";
  EXPECT_TRUE(section["LightList"][2].isNull());
  EXPECT_EQ(section["LightInfo"]["SelectItem"].asInt(), 2) << "the device effect stays";
  EXPECT_FALSE(std::filesystem::exists(folder_ + "krevo_light.config")) << "an area save leaves the library";
}

TEST_F(LightingTabTest, AnAreaConfirmationWithoutAnEffectWritesNothing) {
  WriteProfile(1, R"({"SelectItem": 2})");
  const std::string before = ReadFileText(path_);
  std::vector<uint8_t> selection(26, 0);
  selection[4] = 1;
  EXPECT_EQ(Open({.kind = DeviceTypeMouse, .section = 1, .selection = selection},
                 [&](UiDriver& d, CKrevoDeviceSetWnd&) { EXPECT_TRUE(d.Click("Okbtn")); }),
            1);
  EXPECT_EQ(ReadFileText(path_), before);
}

// What the tab shows for what the profile holds.
TEST_F(LightingTabTest, OpeningShowsTheProfilesLighting) {
  struct Case {
    const char* name;
    const char* info;  // null: no "LightInfo"
    int selected_row;  // -1: none
    int brightness, speed, direction;
    bool cycle;
    uint32_t colour;
  } cases[] = {
      {"no light info", nullptr, 0, 7, 9, 0, false, 0xFF000000},
      {"stored values", R"({"SelectItem": 3, "Light": 2, "Speed": 1, "Direction": 5, "MultiColor": true,
                           "Red": 1, "Green": 2, "Blue": 3})",
       3, 22, 19, 1, true, 0xFF010203},
      {"a number past the list", R"({"SelectItem": 40, "Light": 9, "Speed": -1})", -1, 7, 9, 0, false, 0xFF000000},
      {"the custom effect", R"({"SelectItem": 16})", 16, 7, 9, 0, false, 0xFF000000},
  };
  ASSERT_TRUE(WriteJsonFile(folder_ + "krevo_light.config",
                            Parse(R"({"LightInfo": [[{"Guid": "g1", "LightName": "Mine"}]]})")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteProfile(0, c.info);
    Open({}, [&](UiDriver& d, CKrevoDeviceSetWnd& editor) {
      for (int row = 0; row < 17; ++row)
        EXPECT_EQ(d.IsSelected("light_name_check_" + std::to_string(row)), row == c.selected_row) << row;
      EXPECT_EQ(d.Value("default_light_slider"), c.brightness);
      EXPECT_EQ(d.Value("default_speed_slider"), c.speed);
      EXPECT_EQ(d.CurSel("default_light_fx_combo"), c.direction);
      EXPECT_EQ(d.IsSelected("default_7Color"), c.cycle);
      EXPECT_EQ(BkColour(editor, "default_color_option_4"), c.colour);
      EXPECT_EQ(d.Text("light_name_check_16"), "Mine");
      EXPECT_TRUE(d.Click("Okbtn"));
    });
    if (c.info && std::string(c.info).find("\"Direction\": 5") != std::string::npos) {
      EXPECT_TRUE(Section(0)["LightInfo"]["Direction"].asBool()) << "written back as true";
    }
  }
}

TEST_F(LightingTabTest, ACustomEffectShowsItsStepsAndAHostileGuidOpensNoFile) {
  WriteProfile(2, nullptr);
  ASSERT_TRUE(
      WriteJsonFile(folder_ + "krevo_light.config",
                    Parse(R"({"LightInfo": [null, null, [{"Guid": "2021_11_30_08_05_09_042", "LightName": "Two"},
                                      {"Guid": "../gm", "LightName": "Hostile"}]]})")));
  ASSERT_TRUE(WriteJsonFile(folder_ + "2021_11_30_08_05_09_042.light",
                            Parse(R"({"Guid": "2021_11_30_08_05_09_042", "LightName": "Two", "LEDEffectList": [
                                {"LEDREGMode": 1, "LEDMultiColor": false, "red": 255, "green": 0, "blue": 0},
                                {"LEDREGMode": 9, "LEDMultiColor": 1}]})")));
  Open({.kind = DeviceTypePad, .section = 2, .selection = std::vector<uint8_t>(15, 1)},
       [&](UiDriver& d, CKrevoDeviceSetWnd& editor) {
         auto* steps = static_cast<DuiLib::CListUI*>(
             editor.GetPaintManager().FindControl("light_animation_name")->GetInterface("List"));
         const int first = editor.lighting_tab().default_light_count();
         EXPECT_EQ(first, 10);
         EXPECT_TRUE(Choose(editor, "light_name_check_" + std::to_string(first)));
         ASSERT_EQ(steps->GetCount(), 2);
         auto* row = static_cast<DuiLib::CContainerUI*>(steps->GetItemAt(0)->GetInterface("Container"));
         EXPECT_EQ(row->GetItemAt(0)->GetBkColor(), 0xFFFF0000u);
         EXPECT_EQ(row->GetItemAt(1)->GetText().str(), "Static");
         auto* cycling = static_cast<DuiLib::CContainerUI*>(steps->GetItemAt(1)->GetInterface("Container"));
         EXPECT_EQ(cycling->GetItemAt(0)->GetBkColor(), 0u);
         EXPECT_FALSE(cycling->GetItemAt(0)->GetBkImage().IsEmpty()) << "a colour-cycling step shows its picture";
         EXPECT_EQ(cycling->GetItemAt(1)->GetText().str(), "") << "a mode without an entry has no label";
         EXPECT_EQ(d.Text("light_name_edit"), "Two");
         EXPECT_TRUE(Choose(editor, "light_name_check_" + std::to_string(first + 1)));
         EXPECT_EQ(steps->GetCount(), 0) << "the hostile Guid named no file";
         d.Click("closebtn");
       });
}

TEST_F(LightingTabTest, SwatchesComeFromTheFileAndEachRowKeepsItsOwnKeys) {
  WriteProfile(0, R"({"SelectItem": 0, "Red": 10, "Green": 20, "Blue": 30})");
  const std::string swatches = folder_ + "color_option_info.config";
  ASSERT_TRUE(WriteJsonFile(swatches, Parse(R"({"coloroptioninfo": {
      "palletDialogcoloroption": [{"color": "FF123456"}], "palletDialogcoloroption_selectitem": 6,
      "coloroption": [{"color": "FF00FF00"}], "coloroption_selectitem": 0,
      "areacoloroption_selectitem": 40}})")));
  Open({}, [&](UiDriver& d, CKrevoDeviceSetWnd& editor) {
    EXPECT_EQ(BkColour(editor, "color_option_0"), 0xFF00FF00u);
    EXPECT_EQ(editor.lighting_tab().step_colour(), 0xFF00FF00u);
    EXPECT_EQ(editor.lighting_tab().area_colour_index(), 40) << "a number naming no swatch is kept";
    EXPECT_EQ(BkColour(editor, "default_color_option_4"), 0xFF0A141Eu) << "the profile's colour";
    // A colour chosen with the cycle ticked: the tick goes, the selected swatch takes the colour.
    EXPECT_TRUE(d.Click("default_7Color"));
    PickColour(editor, "default_light_Color_Pallet", 0xFFFF0000);
    EXPECT_FALSE(d.IsSelected("default_7Color"));
    EXPECT_EQ(BkColour(editor, "default_color_option_4"), 0xFFFF0000u);
    d.Click("closebtn");
  });
  const Json::Value info = ReadJsonFile(swatches)["coloroptioninfo"];
  EXPECT_EQ(info["defaultcoloroption"][4]["color"].asString(), "FFFF0000");
  EXPECT_EQ(info["defaultcoloroption_selectitem"].asInt(), 4);
  EXPECT_EQ(info["areacoloroption_selectitem"].asInt(), 40);
  EXPECT_EQ(info["palletDialogcoloroption"][0]["color"].asString(), "FF123456");
  EXPECT_EQ(info["palletDialogcoloroption_selectitem"].asInt(), 6);
  EXPECT_EQ(info["coloroption"].size(), 13u);
  EXPECT_EQ(Section(0)["LightInfo"]["Red"].asInt(), 10) << "closing saves no lighting";
}

TEST_F(LightingTabTest, ResettingTheSwatchesAsksFirst) {
  WriteProfile(0, nullptr);
  const std::string swatches = folder_ + "color_option_info.config";
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    ASSERT_TRUE(WriteJsonFile(swatches, Parse(R"({"coloroptioninfo": {"areacoloroption": [{"color": "FF010101"}]}})")));
    Open({}, [&](UiDriver& d, CKrevoDeviceSetWnd& editor) {
      DuiLib::testing::RunWhenShown("MsgWnd", [confirm](DuiLib::WindowImplBase* box) {
        ASSERT_NE(box, nullptr);
        UiDriver(box).Click(confirm ? "confirm_btn" : "cancel_btn");
      });
      EXPECT_TRUE(d.Click("light_color_default_btn"));
      EXPECT_EQ(BkColour(editor, "area_color_option_0"), confirm ? 0xFFFF0000u : 0xFF010101u);
      d.Click("closebtn");
    });
    const Json::Value info = ReadJsonFile(swatches)["coloroptioninfo"];
    EXPECT_EQ(info["areacoloroption"][0]["color"].asString(), confirm ? "FFFF0000" : "FF010101");
    if (confirm) {
      EXPECT_EQ(info["coloroption"][12]["color"].asString(), "FF004891");
    }
  }
}

// The setting groups by device kind and effect.
TEST(LightLayouts, GroupsByKindAndNumber) {
  const unsigned all = kAllGroups;
  const unsigned no_colour = kGroupEffect | kGroupBrightness | kGroupSpeed | kGroupMode | kGroupRepeat;
  struct Case {
    const char* name;
    int (*table)(int, int);
    int kind, number;
    int groups;
  } cases[] = {
      {"keyboard 13 off", DefaultLightGroups, DeviceTypeKeyboard, 13, 0},
      {"keyboard 14 full", DefaultLightGroups, DeviceTypeKeyboard, 14, static_cast<int>(all & ~kGroupDirection)},
      {"keyboard 15 directional", DefaultLightGroups, DeviceTypeKeyboard, 15, static_cast<int>(all)},
      {"keyboard custom 16", DefaultLightGroups, DeviceTypeKeyboard, 16, 0},
      {"mouse 3 static", DefaultLightGroups, DeviceTypeMouse, 3,
       static_cast<int>(kGroupEffect | kGroupColours | kGroupPalette | kGroupBrightness | kGroupMode | kGroupRepeat)},
      {"pad 7 directional", DefaultLightGroups, DeviceTypePad, 7, static_cast<int>(all)},
      {"headset 3 no colour", DefaultLightGroups, DeviceTypeHeadset, 3, static_cast<int>(no_colour)},
      {"hub -1", DefaultLightGroups, DeviceTypeHub, -1, 0},
      {"no such kind", DefaultLightGroups, 9, 0, -1},
      {"keyboard step 6 no colour", CustomLightGroups, DeviceTypeKeyboard, 6, static_cast<int>(no_colour)},
      {"keyboard step 5 without cycle", CustomLightGroups, DeviceTypeKeyboard, 5, static_cast<int>(all & ~kGroupCycle)},
      {"hub step 3 directional", CustomLightGroups, DeviceTypeHub, 3, static_cast<int>(all)},
      {"headset step 3 no colour", CustomLightGroups, DeviceTypeHeadset, 3, static_cast<int>(no_colour)},
      {"step -1", CustomLightGroups, DeviceTypeMouse, -1, 0},
      {"keyboard area 3 full", AreaLightGroups, DeviceTypeKeyboard, 3, static_cast<int>(all & ~kGroupDirection)},
      {"mouse area 4 off", AreaLightGroups, DeviceTypeMouse, 4, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.table(c.kind, c.number), c.groups) << c.name;
}

// Every control the switches set is in the shipped editor, and the switches act on them.
TEST_F(LightingTabTest, TheSwitchesActOnTheShippedControls) {
  WriteProfile(0, R"({"SelectItem": 15})");
  Open({}, [&](UiDriver& d, CKrevoDeviceSetWnd& editor) {
    for (LightFamily f : {LightFamily::Default, LightFamily::Custom, LightFamily::Area})
      for (unsigned bit = 1; bit < kAllGroups; bit <<= 1)
        if (const char* name = LightGroupControl(f, static_cast<LightGroup>(bit))) {
          EXPECT_NE(editor.GetPaintManager().FindControl(name), nullptr) << name;
        }
    // And the tab's own look-ups.
    for (const char* name :
         {"light_name_list", "area_light_name_list", "light_animation_name", "light_animation_layout",
          "light_name_edit", "light_no_date", "light_mode_combo", "default_light_fx_combo", "light_color_default_btn",
          "light_Color_Pallet", "default_light_Color_Pallet", "area_light_Color_Pallet", "default_light_slider",
          "default_speed_slider", "area_light_slider", "area_speed_slider", "str_test"})
      EXPECT_NE(editor.GetPaintManager().FindControl(name), nullptr) << name;
    for (const char* row : {"color_option_", "default_color_option_", "area_color_option_"})
      for (int i = 0; i < 13; ++i)
        EXPECT_NE(editor.GetPaintManager().FindControl((row + std::to_string(i)).c_str()), nullptr) << row << i;
    EXPECT_TRUE(d.IsEnabled("default_light_fx_layout"));
    EXPECT_EQ(d.Text("default_light_fx_combo"), "Top to bottom");
    EXPECT_TRUE(Choose(editor, "light_name_check_13"));
    for (const char* group : {"default_lighteffect_layout", "default_colorpallet_layout", "default_light_layout"})
      EXPECT_FALSE(d.IsEnabled(group)) << group;
    d.Click("closebtn");
  });
  WriteProfile(1, R"({"SelectItem": 0})");
  Open({.kind = DeviceTypeMouse, .section = 1, .selection = std::vector<uint8_t>(26, 1), .driver_mode = true},
       [&](UiDriver& d, CKrevoDeviceSetWnd&) {
         EXPECT_TRUE(d.IsEnabled("default_lighteffect_layout"));
         EXPECT_FALSE(d.IsEnabled("default_colorpallet_layout"));
         EXPECT_FALSE(d.IsVisible("default_light_fx_layout"));
         d.Click("closebtn");
       });
}

class PalletDialogTest : public LightingTabTest {
 protected:
  int Run(uint32_t colour, const std::function<void(UiDriver&, CPalletDialog&)>& act, uint32_t* answer) {
    CPalletDialog dialog("GmPalletDialog.xml", colour);
    if (!dialog.Create(owner_.GetHWND(), " ", 0x90000000, 0x80, 0, 0, 800, 572)) return -2;
    dialog.SetDpi(96);
    const int result = test::RunModal(dialog, [&](UiDriver& d) { act(d, dialog); });
    *answer = dialog.GetColor();
    return result;
  }
  Json::Value Stored() { return ReadJsonFile(folder_ + "color_option_info.config")["coloroptioninfo"]; }
};

TEST_F(PalletDialogTest, TheAnswerIsTheSelectedSwatchAndEachWayOfClosingHasItsResult) {
  struct Case {
    const char* name;
    std::function<void(UiDriver&, CPalletDialog&)> act;
    int result;
    uint32_t answer;
  } cases[] = {
      {"confirmed at once",
       [](UiDriver& d, CPalletDialog& dialog) {
         DuiLib::CControlUI* shown = dialog.GetPaintManager().FindControl("color_show_btn");
         ASSERT_NE(shown, nullptr);
         EXPECT_EQ(shown->GetBkColor(), 0xFFFF0000u) << "the colour it was opened with";
         EXPECT_TRUE(d.Click("okbtn"));
       },
       1, 0xFF0099FF},
      {"a colour chosen for swatch 7",
       [](UiDriver& d, CPalletDialog& dialog) {
         EXPECT_TRUE(d.Click("color_option_7"));
         auto* pallet = static_cast<DuiLib::CColorPaletteUI*>(
             dialog.GetPaintManager().FindControl("Pallet")->GetInterface("ColorPalette"));
         pallet->SetSelectColor(0xFF00FF00);
         dialog.GetPaintManager().SendNotify(pallet, DuiLib::DUI_MSGTYPE_COLORCHANGED);
         EXPECT_TRUE(d.Click("okbtn"));
       },
       1, 0xFF00FF00},
      {"swatch 2 and the close button",
       [](UiDriver& d, CPalletDialog&) {
         EXPECT_TRUE(d.Click("color_option_2"));
         EXPECT_TRUE(d.Click("closebtn"));
       },
       2, 0xFFFF0000},
      {"closed by the system",
       [](UiDriver&, CPalletDialog& dialog) { os::PostMessage(dialog.GetHWND(), os::WM_SYSCOMMAND, os::SC_CLOSE, 0); },
       0, 0xFFFF0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(folder_ + "color_option_info.config");
    uint32_t answer = 0;
    EXPECT_EQ(Run(0xFFFF0000, c.act, &answer), c.result);
    EXPECT_EQ(answer, c.answer);
  }
  // What the second and third cases leave in the file.
  std::filesystem::remove(folder_ + "color_option_info.config");
  uint32_t answer = 0;
  Run(0xFFFF0000, cases[2].act, &answer);
  EXPECT_EQ(Stored()["palletDialogcoloroption_selectitem"].asInt(), 2);
  Run(0xFFFF0000, cases[1].act, &answer);
  EXPECT_EQ(Stored()["palletDialogcoloroption"][7]["color"].asString(), "FF00FF00");
}

TEST_F(PalletDialogTest, TheDialogKeepsToItsOwnKeysAndRemembersItsSwatches) {
  ASSERT_TRUE(WriteJsonFile(folder_ + "color_option_info.config", Parse(R"({"coloroptioninfo": {
      "palletDialogcoloroption": [{"color": "FF111111"}, {"color": "FF222222"}], "palletDialogcoloroption_selectitem": 1,
      "defaultcoloroption": [{"color": "FFABCDEF"}], "defaultcoloroption_selectitem": 3,
      "devciecoloroption_selectitem": 5}, "Other": [1]})")));
  uint32_t answer = 0;
  EXPECT_EQ(Run(
                0xFF000000,
                [](UiDriver& d, CPalletDialog& dialog) {
                  EXPECT_EQ(dialog.selected_swatch(), 1);
                  EXPECT_TRUE(d.Click("okbtn"));
                },
                &answer),
            1);
  EXPECT_EQ(answer, 0xFF222222u);
  const Json::Value info = Stored();
  EXPECT_EQ(info["defaultcoloroption"][0]["color"].asString(), "FFABCDEF");
  EXPECT_EQ(info["defaultcoloroption_selectitem"].asInt(), 3);
  EXPECT_EQ(info["devciecoloroption_selectitem"].asInt(), 5);
  EXPECT_EQ(info["palletDialogcoloroption"].size(), 14u);
  EXPECT_EQ(ReadJsonFile(folder_ + "color_option_info.config")["Other"][0].asInt(), 1);
  // A stored number naming no swatch selects nothing, is written back, and answers 0.
  Json::Value doc = ReadJsonFile(folder_ + "color_option_info.config");
  doc["coloroptioninfo"]["palletDialogcoloroption_selectitem"] = 30;
  ASSERT_TRUE(WriteJsonFile(folder_ + "color_option_info.config", doc));
  EXPECT_EQ(Run(
                0xFF000000, [](UiDriver& d, CPalletDialog&) { EXPECT_TRUE(d.Click("okbtn")); }, &answer),
            1);
  EXPECT_EQ(answer, 0u);
}

TEST(PalletDialogDpi, OnlyTheDialogDpisAreTaken) {
  CPalletDialog dialog("GmPalletDialog.xml", 0);
  for (const auto& [given, taken] : std::vector<std::pair<int, int>>{{144, 144}, {100, 96}, {192, 192}, {0, 96}}) {
    dialog.SetDpi(given);
    EXPECT_EQ(dialog.GetDpi(), taken) << given;
  }
}

}  // namespace
}  // namespace kavulo

// The device pages of the skin, built as the main window builds them: through the dialog builder
// with the program's control registrations, filled with the device table's counts and bound.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "controls/register_controls.h"
#include "device/device_tables.h"
#include "device/keyboard_device.h"
#include "device/page_controls.h"
#include "device/register_devices.h"
#include "device/usb_device.h"
#include "platform/ui/render.h"
#include "tests/support/temp_dir.h"

namespace {

using DuiLib::CControlUI;
using kavulo::DeviceKindTable;

// The names the device objects and the main window look up on a page, with the interface each
// must offer.
struct Wanted {
  std::string name;
  const char* iface;
};

void AddIndexed(std::vector<Wanted>* out, const std::string& prefix, int count, const char* iface) {
  for (int i = 0; i < count; ++i) out->push_back({prefix + std::to_string(i), iface});
}

std::vector<Wanted> KeyboardNames(bool two_pictures) {
  std::vector<Wanted> w = {{"keyboard_device_key_layout", "TabLayout"},
                           {"keyboard_device_key_light_0", "SelectPanel"},
                           {"winlockflag_option", "Option"},
                           {"wflag_option", "Option"},
                           {"6flag_option", "Option"},
                           {"repeat_rate_slider", "Slider"},
                           {"repeat_delay_time_label1", "Label"},
                           {"repeat_input_richedit", "RichEdit"},
                           {"reset_repeat_btn", "Button"},
                           {"text_test", "Label"}};
  if (two_pictures) w.push_back({"keyboard_device_key_light_1", "SelectPanel"});
  AddIndexed(&w, "polling_rate_option_", 4, "Option");
  AddIndexed(&w, "repeat_delay_check_", 4, "Option");
  return w;
}

std::vector<Wanted> MouseNames() {
  std::vector<Wanted> w = {{"mouse_device_seting_layout", "TabLayout"},
                           {"mouse_option_layout", "Container"},
                           {"mouse_device_key_light", "SelectPanel"},
                           {"device_setkeyinfo_list", "List"},
                           {"pointer_speed_slider", "Slider"},
                           {"pointer_precision_check", "Option"},
                           {"scrolls_page_check", "Option"},
                           {"scroll_speed_slider", "Slider"},
                           {"double_click_slider", "Slider"},
                           {"text_test", "Label"}};
  AddIndexed(&w, "mouse_device_seting_option_", 3, "Option");
  AddIndexed(&w, "polling_rate_option_", 5, "Option");
  AddIndexed(&w, "DPI_layout_", 5, "Container");
  AddIndexed(&w, "DPI_enable_check_", 5, "Option");
  AddIndexed(&w, "DPI_slider_", 5, "Slider");
  AddIndexed(&w, "DPI_edit_", 5, "Edit");
  AddIndexed(&w, "dpi_btn_", 5, "Button");
  return w;
}

std::vector<Wanted> HeadsetNames() {
  std::vector<Wanted> w = {{"device_key_light", "SelectPanel"},
                           {"hs_ENC_OnorOff_check", "Option"},
                           {"hs_virtual_check", "Option"},
                           {"hs_LB_slider", "Slider"},
                           {"hs_ANGLE_slider", "Slider"}};
  for (const char* s : {"hs_master_slider", "hs_left_slider", "hs_right_slider", "hs_mic_vol_slider"}) {
    w.push_back({s, "Slider"});
    w.push_back({std::string(s) + "_value", "Label"});
  }
  for (const char* s : {"C", "L", "LS", "LB", "RB", "RS", "SUB", "R"})
    w.push_back({std::string("hs_slien_") + s + "_check", "Option"});
  AddIndexed(&w, "hs_slien_check_", 8, "Option");
  AddIndexed(&w, "hs_scenes_btn_", 4, "Option");
  AddIndexed(&w, "HZ_Slider_", 8, "Slider");
  return w;
}

std::string LayoutName(size_t row) { return DeviceKindTable[row].page_layout; }
std::string FileOf(const std::string& layout) {
  std::string f = layout;
  for (auto& c : f)
    if (c == '\\') c = '/';
  return KAVULO_SKIN_DIR + f;
}

// What each page must offer, by the class its root names.
std::vector<Wanted> NamesFor(size_t row, const std::string& root_class) {
  if (root_class == "ZolvarisKeyboardDevice") return KeyboardNames(LayoutName(row).ends_with("T41-US.xml"));
  if (root_class == "ZolvarisMouseDevice") return MouseNames();
  if (LayoutName(row).ends_with("hddevice.xml")) return HeadsetNames();
  return {{"device_key_light", "SelectPanel"}};
}

std::string RootClass(const std::string& layout) {
  pugi::xml_document doc;
  if (!doc.load_file(FileOf(layout).c_str())) return {};
  pugi::xml_node root = doc.document_element();
  if (std::string(root.name()) == "Window")
    for (pugi::xml_node n : root.children())
      if (std::string(n.name()) != "Style") return n.name();
  return root.name();
}

class DevicePageTest : public ::testing::TestWithParam<size_t> {
 protected:
  static void SetUpTestSuite() {
    DuiLib::RegisterCustomControls();
    kavulo::RegisterDeviceControls();
  }
  void SetUp() override {
    pm_.AddFont(0, "DejaVu Sans", 15, false, false, false);
    pm_.AddFont(4, "DejaVu Sans", 16, false, false, false);
    pm_.AddFont(8, "DejaVu Sans", 12, false, false, false);
  }

  // Builds the row's page and fills and binds its device as the main window does; null (with a
  // failure) when the device class of the page is not registered with the control factory.
  kavulo::CZolvarisUSBDevice* Build(size_t row) {
    const std::string layout = LayoutName(row);
    root_class_ = RootClass(layout);
    std::unique_ptr<CControlUI> probe(DuiLib::CControlFactory::GetInstance()->CreateControl(root_class_.c_str()));
    if (!probe) {
      ADD_FAILURE() << layout << ": its root class " << root_class_ << " is not registered with the control factory";
      return nullptr;
    }
    probe.reset();
    DuiLib::CDialogBuilder builder;
    CControlUI* root = builder.Create(layout.c_str(), DuiLib::STRINGorID(""), nullptr, &pm_, nullptr);
    EXPECT_NE(root, nullptr) << layout << ": " << builder.GetLastErrorMessage();
    if (!root) return nullptr;
    pm_.AttachDialog(root);
    auto* device = dynamic_cast<kavulo::CZolvarisUSBDevice*>(root);
    EXPECT_NE(device, nullptr) << layout << " has the root " << root->GetClass();
    if (!device) return nullptr;
    const kavulo::DeviceKindRow& kind = DeviceKindTable[row];
    device->SetName(kind.page_layout);
    device->SetKeyCount(kind.key_count);
    device->SetLedCount(kind.led_count);
    device->SetPageIndex(static_cast<int>(row));
    device->SetShowPower(kind.show_power);
    device->SetHasOnboardProfiles(kind.onboard_profiles);
    device->BindPageControls();
    return device;
  }

  void ExpectNames(size_t row) {
    for (const Wanted& w : NamesFor(row, root_class_)) {
      CControlUI* c = pm_.FindControl(w.name.c_str());
      EXPECT_NE(c, nullptr) << LayoutName(row) << " lacks " << w.name;
      if (c) {
        EXPECT_NE(c->GetInterface(w.iface), nullptr) << LayoutName(row) << ": " << w.name << " is no " << w.iface;
      }
    }
  }

  // KAVULO_RENDER_DIR keeps a picture of the page there, for a person to look at.
  void RenderIfAsked(const std::string& layout) {
    const char* dir = std::getenv("KAVULO_RENDER_DIR");
    if (!dir) return;
    pm_.SetInitSize(800, 428);
    std::string file = std::string(dir) + "/" + std::filesystem::path(FileOf(layout)).stem().string();
    EXPECT_TRUE(pm_.RenderToPng(file + ".png"));
    // The mouse's other settings pages too.
    auto* tabs = static_cast<DuiLib::CTabLayoutUI*>(pm_.FindControl("mouse_device_seting_layout"));
    for (int i = 1; tabs && i < tabs->GetCount(); ++i) {
      tabs->SelectItem(i, false);
      EXPECT_TRUE(pm_.RenderToPng(file + "_" + std::to_string(i) + ".png"));
    }
  }

  apptest::ShippedSkin skin_{KAVULO_SKIN_DIR};
  DuiLib::CPaintManagerUI pm_;
  std::string root_class_;
};

TEST_P(DevicePageTest, BuildsBindsEveryKeyAndLedAndHoldsTheNamesTheCodeLooksUp) {
  const size_t row = GetParam();
  kavulo::CZolvarisUSBDevice* device = Build(row);
  ASSERT_NE(device, nullptr);
  const kavulo::DeviceKindRow& kind = DeviceKindTable[row];
  int keys = 0, leds = 0;
  for (int i = 0; i < kind.key_count; ++i) keys += device->GetKeyButton(i) ? 1 : 0;
  for (int i = 0; i < kind.led_count; ++i) leds += device->GetLedButton(i) ? 1 : 0;
  EXPECT_EQ(keys, kind.key_count) << LayoutName(row);
  EXPECT_EQ(leds, kind.led_count) << LayoutName(row);
  EXPECT_NE(device->GetSelectPanel(), nullptr) << LayoutName(row);
  ExpectNames(row);
  RenderIfAsked(LayoutName(row));
}

// The layout file on its own, with a plain layout in place of its device class, so that nothing a
// class does in code can stand in for what the skin lacks: the names, and a "key_N" and a user data
// "light_M" for every key and LED in the select panels of the page.
TEST_P(DevicePageTest, LayoutWithoutItsClassHoldsEveryButtonAndName) {
  const size_t row = GetParam();
  const std::string layout = LayoutName(row);
  root_class_ = RootClass(layout);
  ASSERT_FALSE(root_class_.empty()) << layout;
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(FileOf(layout).c_str()));
  for (pugi::xml_node n : doc.document_element().children())
    if (std::string(n.name()) == root_class_) n.set_name("HorizontalLayout");
  std::ostringstream text;
  doc.save(text);
  DuiLib::CDialogBuilder builder;
  CControlUI* root = builder.Create(text.str().c_str(), DuiLib::STRINGorID(""), nullptr, &pm_, nullptr);
  ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage();
  pm_.AttachDialog(root);
  std::set<int> keys, leds;
  const kavulo::DeviceKindRow& kind = DeviceKindTable[row];
  std::vector<CControlUI*> panels;
  root->FindControl(
      [](CControlUI* c, void* out) -> CControlUI* {
        if (std::string(c->GetClass()) == "SelectPanel") static_cast<std::vector<CControlUI*>*>(out)->push_back(c);
        return nullptr;
      },
      &panels, DuiLib::UIFIND_ALL);
  for (CControlUI* panel : panels) {
    auto* box = static_cast<DuiLib::CContainerUI*>(panel->GetInterface("Container"));
    for (int i = 0; i < box->GetCount(); ++i) {
      CControlUI* c = box->GetItemAt(i);
      if (std::string(c->GetClass()) != "DeviceKeyButton") continue;
      DuiLib::CDuiString prefix;
      int n = 0;
      if (kavulo::SplitIndexedName(c->GetName(), prefix, n) && prefix.CompareNoCase("key_") == 0 && n < kind.key_count)
        keys.insert(n);
      if (kavulo::SplitIndexedName(c->GetUserData(), prefix, n) && prefix.CompareNoCase("light_") == 0 &&
          n < kind.led_count)
        leds.insert(n);
    }
  }
  EXPECT_EQ(static_cast<int>(keys.size()), kind.key_count) << layout;
  EXPECT_EQ(static_cast<int>(leds.size()), kind.led_count) << layout;
  ExpectNames(row);
}

// A keyboard page reads its texts through its hidden translator label, and the texts of its
// cards fit their controls in every shipped language.
TEST_P(DevicePageTest, AKeyboardPageShowsTranslatedTextsThatFit) {
  const size_t row = GetParam();
  if (RootClass(LayoutName(row)) != "ZolvarisKeyboardDevice") GTEST_SKIP() << "not a keyboard page";
  auto* keyboard = dynamic_cast<kavulo::CZolvarisKeyboardDevice*>(Build(row));
  ASSERT_NE(keyboard, nullptr);
  keyboard->ShowRepeatDelayTime(1);
  keyboard->SetRepeatTestTip();
  EXPECT_EQ(pm_.FindControl("repeat_delay_time_label1")->GetText().str(), "Repeat delay: 500ms");
  EXPECT_EQ(static_cast<DuiLib::CRichEditUI*>(pm_.FindControl("repeat_input_richedit"))->GetPromptText().str(),
            "Key repeat rate");
  for (const char* language : {"lang/en.xml", "lang/zh_CN.xml", "lang/zh_TW.xml"}) {
    SCOPED_TRACE(language);
    DuiLib::CResourceManager::GetInstance().LoadLanguage(language);
    DuiLib::CResourceManager::GetInstance().ReloadText();
    keyboard->ShowRepeatDelayTime(3);
    pm_.GetRoot()->SetPos(DuiLib::MakeRect(0, 0, 800, 572 - 160));
    for (const char* name : {"winlockflag_option", "wflag_option", "6flag_option", "repeat_delay_time_label1",
                             "default_btn", "polling_rate_option_3", "repeat_delay_check_3"}) {
      auto* c = static_cast<DuiLib::CLabelUI*>(pm_.FindControl(name)->GetInterface("Label"));
      ASSERT_NE(c, nullptr) << name;
      const DuiLib::RECT pad = c->GetTextPadding(), rc = c->GetPos();
      const int room = rc.right - rc.left - pad.left - pad.right;
      EXPECT_LE(DuiLib::MeasureText(c->GetText().str(), pm_.GetFontInfo(c->GetFont())).cx, room)
          << name << ": " << c->GetText().str();
    }
  }
  DuiLib::CResourceManager::GetInstance().LoadLanguage("lang/en.xml");
}

INSTANTIATE_TEST_SUITE_P(EveryModel, DevicePageTest, ::testing::Range(size_t{0}, DeviceKindTable.size()),
                         [](const auto& info) { return "row" + std::to_string(info.param); });

// Every text a page shows is a key of every language file.
TEST(DevicePageTexts, EveryShownTextIsInEveryLanguage) {
  std::vector<std::set<std::string>> languages;
  for (const char* lang : {"en", "zh_CN", "zh_TW"}) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((std::string(KAVULO_SKIN_DIR) + "lang/" + lang + ".xml").c_str())) << lang;
    std::set<std::string> ids;
    for (pugi::xml_node t : doc.child("Language").children("Text")) ids.insert(t.attribute("id").value());
    languages.push_back(std::move(ids));
  }
  std::set<std::string> layouts;
  for (const auto& kind : DeviceKindTable) layouts.insert(kind.page_layout);
  for (const std::string& layout : layouts) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(FileOf(layout).c_str())) << layout;
    int texts = 0;
    for (pugi::xpath_node n : doc.select_nodes("//*[@text]")) {
      const std::string key = n.node().attribute("text").value();
      ++texts;
      for (const auto& ids : languages) EXPECT_TRUE(ids.count(key)) << layout << ": " << key;
    }
    EXPECT_GT(texts, 0) << layout;
  }
}

// The window's paint manager holds every page, and option groups are the manager's: a group shared
// by two pages would let a choice on one page clear the other's.
TEST(DevicePageGroups, NoTwoPagesShareAnOptionGroup) {
  std::set<std::string> layouts;
  for (const auto& kind : DeviceKindTable) layouts.insert(kind.page_layout);
  std::map<std::string, std::string> owner;
  for (const std::string& layout : layouts) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(FileOf(layout).c_str())) << layout;
    for (pugi::xpath_node n : doc.select_nodes("//*[@group]")) {
      const std::string group = n.node().attribute("group").value();
      auto [at, added] = owner.emplace(group, layout);
      EXPECT_EQ(at->second, layout) << "group " << group;
    }
  }
  EXPECT_FALSE(owner.empty());
}

// A page drawn through the canvas: the picture under the keys, a key where the generator put it.
TEST_F(DevicePageTest, KeyboardPageRendersItsPictureAndKeys) {
  kavulo::CZolvarisUSBDevice* device = Build(8);  // T52
  ASSERT_NE(device, nullptr);
  pm_.SetInitSize(800, 428);
  kavulo::test::TempDir dir;
  const std::string png = (dir / "keyboard.png").string();
  ASSERT_TRUE(pm_.RenderToPng(png));
  auto img = DuiLib::UiImage::LoadPng(png);
  ASSERT_NE(img, nullptr);
  DuiLib::RECT esc = device->GetKeyButton(0)->GetPos();
  EXPECT_EQ(img->Pixel(2, 2), 0xFF15171Cu);  // the page's background
  const uint32_t key = img->Pixel((esc.left + esc.right) / 2, (esc.top + esc.bottom) / 2);
  EXPECT_NE(key, 0xFF15171Cu);  // the key (lit white at bind) stands out of the keyboard's plate
  EXPECT_NE(key, img->Pixel(esc.left - 6, esc.top + 4));
}

}  // namespace

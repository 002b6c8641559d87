// The device function editor built from the shipped skin, driven as a user would: what it shows
// for a key's code, what each choice saves, and how it closes.
#include "editor/device_set_wnd.h"
#include "editor/keys/key_set_wnd.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "device/device_hook.h"
#include "device/json_file.h"
#include "device/key_tables.h"
#include "platform/core/files.h"
#include "platform/outside/outside_library.h"
#include "tests/app/app_test_util.h"
#include "tests/editor/modal_run.h"
#include "tests/support/capture_stand_in.h"
#include "tests/support/temp_dir.h"

namespace kavulo {
namespace {

using DuiLib::testing::RunSoon;
using DuiLib::testing::RunSoonAfterInit;
using DuiLib::testing::UiDriver;

constexpr unsigned kDefault = 0x200029;  // Esc

class EditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolderForTest(KAVULO_TEST_BIN_DIR);
    RegisterHookMessages();
    latch_ = std::make_unique<test::CaptureStandIn>();
    ASSERT_TRUE(latch_->ok());
    ASSERT_TRUE(owner_.Create(nullptr, "owner", DuiLib::UI_WNDSTYLE_FRAME, 0, 0, 0, 800, 572));
    std::ofstream(GetUserDataFolder() + "krevo_macro.config")
        << R"({"MacroInfo": [{"Guid": "g0", "MacroName": "Zero"}, {"Guid": "g1", "MacroName": "One"}]})";
  }
  void TearDown() override {
    if (os::IsWindow(owner_.GetHWND())) os::DestroyWindow(owner_.GetHWND());
    latch_.reset();
    SetProgramFolderForTest("");
  }

  // A profile whose section `section` holds 20 keys, key 3 with `code`.
  void WriteProfile(unsigned code, int section = 1, int keys = 20) {
    Json::Value doc;
    for (int k = 0; k < keys; ++k) {
      Json::Value& e = doc["Device"][section]["KeyList"][k];
      e["Assignment"] = k == 3 ? code : kDefault;
      e["DefaultAssignment"] = kDefault;
    }
    ASSERT_TRUE(WriteJsonFile(path_, doc));
  }
  unsigned Saved(int key = 3, int section = 1) {
    const Json::Value doc = ReadJsonFile(path_);
    return doc["Device"][section]["KeyList"][key]["Assignment"].asUInt();
  }

  struct Run {
    int kind = 2;
    int mask = 1;
    int key = 3;
    int section = 1;
    std::vector<uint8_t> selection = std::vector<uint8_t>(26, 1);
    bool driver_mode = false;
  };
  // Opens the editor modally over the owner and lets `act` use it while it is shown; returns
  // the modal result. `editor` is the window while it runs.
  int Open(const Run& r, const std::function<void(UiDriver&)>& act) {
    CKrevoDeviceSetWnd editor;
    editor_ = &editor;
    if (!editor.Create(owner_.GetHWND(), "DeviceSetWnd", 0x90000000, DuiLib::WS_EX_TOOLWINDOW, 0, 0, 800, 572))
      return -2;
    editor.SetDeviceInfoIndexed(r.selection, r.mask, ReadJsonFile(path_), path_, static_cast<uint16_t>(r.key), r.kind,
                                r.section, 96);
    editor.SetDriverModeFlag(r.driver_mode);
    editor.CenterWindow();
    const int result = test::RunModal(editor, act);
    editor_ = nullptr;
    return result;
  }

 public:
  // A key press and release as the capture reports it.
  void PressScanKey(uint32_t vk, uint32_t scan, bool extended = false) {
    latch_->raise_key(vk, scan, extended ? 1 : 0, os::WM_KEYDOWN);
    latch_->raise_key(vk, scan, (extended ? 1 : 0) | outside::LLKHF_UP, os::WM_KEYUP);
  }

 protected:
  apptest::ShippedSkin skin_;
  apptest::OwnerWindow owner_;
  std::unique_ptr<test::CaptureStandIn> latch_;
  std::string path_ = GetUserDataFolder() + "gm.json";
  CKrevoDeviceSetWnd* editor_ = nullptr;
};

struct ChoiceCase {
  const char* name;
  unsigned before;
  std::function<void(UiDriver&, EditorWindowTest&)> choose;
  unsigned saved;
};

// Each kind of function, chosen on a mouse key that held something else, is saved as its code.
TEST_F(EditorWindowTest, EachFunctionChosenIsSavedAsItsCode) {
  auto click = [](std::initializer_list<const char*> list) {
    return [names = std::vector<const char*>(list)](UiDriver& d, EditorWindowTest&) {
      for (const char* n : names) EXPECT_TRUE(d.Click(n)) << n;
    };
  };
  const ChoiceCase cases[] = {
      {"right button", 0x100800, click({"check_function_1"}), 0x100200},
      {"fire key", 0x100800, click({"check_function_5"}), 0x145002},
      {"Windows key", 0x100800, click({"check_function_7"}), 0x208000},
      {"disabled", 0x100800, click({"check_function_9"}), 0xA00000},
      {"DPI up", 0x100800, click({"check_function_11"}), 0x130100},
      {"show window", 0x100800, click({"check_function_14"}), 0x230000},
      {"play/pause", 0x100800, click({"key_multimedia_select", "check_function_16"}), 0x30CD00},
      {"mail", 0x100800, click({"key_multimedia_select", "check_function_32"}), 0x308A01},
      {"paste", 0x100800, click({"key_office_select", "check_function_35"}), 0x220002},
      {"DPI shift 1000", 0x100800,
       [](UiDriver& d, EditorWindowTest&) {
         EXPECT_TRUE(d.Click("check_function_13"));
         EXPECT_TRUE(d.Type("key_DPI_shift_edit", "1000"));
       },
       0x16E803},
      {"smart key 12", 0x100800,
       [](UiDriver& d, EditorWindowTest&) {
         EXPECT_TRUE(d.Click("check_function_8"));
         EXPECT_TRUE(d.Type("smart_key_edit", "12"));
       },
       0xA0020C},
      {"Shift and A", 0x100800,
       [](UiDriver& d, EditorWindowTest& t) {
         EXPECT_TRUE(d.Click("check_function_6"));
         EXPECT_TRUE(d.Click("check_com_key_2"));
         t.PressScanKey('A', 0x1E);
       },
       0x200204},
      {"A alone", 0x100800,
       [](UiDriver& d, EditorWindowTest& t) {
         EXPECT_TRUE(d.Click("check_function_6"));
         t.PressScanKey('A', 0x1E);
       },
       0x200004},
      {"macro One played while held", 0x100800,
       [](UiDriver& d, EditorWindowTest&) {
         EXPECT_TRUE(d.Click("macro_select_option"));
         EXPECT_TRUE(d.Click("macro_name_check_1"));
         EXPECT_TRUE(d.ChooseComboItem("macro_stop_way_combo", 1));
       },
       0x700101},
      {"macro Zero three times", 0x100800,
       [](UiDriver& d, EditorWindowTest&) {
         EXPECT_TRUE(d.Click("macro_select_option"));
         EXPECT_TRUE(d.Click("macro_name_check_0"));
         EXPECT_TRUE(d.ChooseComboItem("macro_stop_way_combo", 4));
         EXPECT_TRUE(d.Type("macro_repeat_time_edit", "3"));
       },
       0x710003},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteProfile(c.before);
    const int result = Open({}, [&](UiDriver& d) {
      c.choose(d, *this);
      EXPECT_TRUE(d.Click("Okbtn"));
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Saved(), c.saved) << std::hex << Saved();
    EXPECT_EQ(Saved(4), kDefault) << "no other key changed";
  }
}

struct ShownCase {
  const char* name;
  unsigned code;
  std::vector<const char*> selected;
  std::vector<std::pair<const char*, const char*>> texts;
};

// Opening on a key shows its code: the option, the page, the field.
TEST_F(EditorWindowTest, OpeningShowsTheKeysCode) {
  const ShownCase cases[] = {
      {"DPI shift 1000", 0x16E803, {"check_function_13"}, {{"key_DPI_shift_edit", "1000"}}},
      {"Shift and A", 0x200204, {"check_function_6", "check_com_key_2"}, {{"com_kbNormalkey_edit", "A"}}},
      {"right-hand Shift and A", 0x202004, {"check_function_6", "check_com_key_2"}, {}},
      {"play/pause", 0x30CD00, {"check_function_16", "key_multimedia_select"}, {}},
      {"macro One three times",
       0x710103,
       {"macro_select_option", "macro_name_check_1"},
       {{"macro_repeat_time_edit", "3"}}},
  };
  for (const ShownCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteProfile(c.code);
    Open({}, [&](UiDriver& d) {
      for (const char* s : c.selected) EXPECT_TRUE(d.IsSelected(s)) << s;
      for (const auto& [control, text] : c.texts) EXPECT_EQ(d.Text(control), text) << control;
      EXPECT_TRUE(d.Click("closebtn"));
    });
    EXPECT_EQ(Saved(), c.code) << "closing saves nothing";
  }
}

TEST_F(EditorWindowTest, ARightHandModifierIsSavedAsTheLeftHandOneItShowsAs) {
  WriteProfile(0x202004);
  EXPECT_EQ(Open({}, [](UiDriver& d) { EXPECT_TRUE(d.Click("Okbtn")); }), 1);
  EXPECT_EQ(Saved(), 0x200204u);
}

// A code no option shows (a system key, several modifiers at once, a macro the library no longer
// has) stays when the user changes nothing; choosing something replaces it.
TEST_F(EditorWindowTest, OkKeepsACodeTheTabCannotShowUntilTheUserChoosesAnother) {
  for (unsigned code : {0x400100u, 0x200304u, 0x700700u, 0xD0A201u}) {
    SCOPED_TRACE(code);
    WriteProfile(code);
    EXPECT_EQ(Open({}, [](UiDriver& d) { EXPECT_TRUE(d.Click("Okbtn")); }), 1);
    EXPECT_EQ(Saved(), code);
  }
  WriteProfile(0x400100);
  Open({}, [](UiDriver& d) {
    EXPECT_TRUE(d.Click("check_function_2"));
    EXPECT_TRUE(d.Click("Okbtn"));
  });
  EXPECT_EQ(Saved(), 0x100400u);
}

TEST_F(EditorWindowTest, CaptureTakesPlainKeysOnlyAndStopsWithTheCombination) {
  WriteProfile(0x100800);
  Open({}, [&](UiDriver& d) {
    EXPECT_TRUE(d.Click("check_function_6"));
    EXPECT_TRUE(CDeviceHook::KeyboardHookActive());
    PressScanKey(0xA0, 0x2A);  // left Shift: a modifier is no combination's key
    EXPECT_EQ(d.Text("com_kbNormalkey_edit"), "");
    PressScanKey(0x70, 0x3B);  // F1
    EXPECT_EQ(d.Text("com_kbNormalkey_edit"), "F1");
    PressScanKey(0x2E, 0x53, true);  // Delete, an extended key
    EXPECT_EQ(d.Text("com_kbNormalkey_edit"), "Delete");
    EXPECT_TRUE(d.Click("check_function_7"));
    EXPECT_FALSE(CDeviceHook::KeyboardHookActive()) << "another function ends the capture";
    EXPECT_EQ(d.Text("com_kbNormalkey_edit"), "");
    EXPECT_FALSE(d.IsSelected("check_com_key_0"));
    EXPECT_TRUE(d.Click("Okbtn"));
  });
  EXPECT_EQ(Saved(), 0x208000u);
  EXPECT_FALSE(CDeviceHook::KeyboardHookActive());
}

// Without a display the capture takes the keys of the program's own windows: they reach the key
// field and type nothing anywhere.
TEST_F(EditorWindowTest, TheWindowsOwnKeysAreCapturedAndTypeNothing) {
  WriteProfile(0x100800);
  Open({}, [&](UiDriver& d) {
    EXPECT_TRUE(d.Click("check_function_8"));
    EXPECT_TRUE(d.Click("check_function_6"));
    d.PressScanKey('Q', 0x10);
    EXPECT_EQ(d.Text("com_kbNormalkey_edit"), "Q");
    d.PressScanKey(0x2E, 0x153);
    EXPECT_EQ(d.Text("com_kbNormalkey_edit"), "Delete");
    d.PressScanKey(0x10, 0x2A);
    EXPECT_EQ(d.Text("com_kbNormalkey_edit"), "Delete");
    d.PressEscape();
    EXPECT_TRUE(os::IsWindow(d.hwnd())) << "Escape is captured too";
    d.Click("smart_key_edit");
    d.TypeText("7");
    EXPECT_EQ(d.Text("smart_key_edit"), "0") << "a captured key types nothing";
    EXPECT_TRUE(d.Click("check_function_8"));
    d.Click("smart_key_edit");
    d.TypeText("7");
    EXPECT_EQ(d.Text("smart_key_edit"), "07") << "the keys type again once the capture ends";
    EXPECT_TRUE(d.Click("closebtn"));
  });
}

TEST_F(EditorWindowTest, AModifierAfterTheKeyOnAMouseButtonEmptiesTheKey) {
  WriteProfile(0x100800);
  Open({}, [&](UiDriver& d) {
    EXPECT_TRUE(d.Click("check_function_6"));
    PressScanKey('A', 0x1E);
    EXPECT_TRUE(d.Click("check_com_key_1"));
    EXPECT_EQ(d.Text("com_kbNormalkey_edit"), "");
    EXPECT_TRUE(d.Click("Okbtn"));
  });
  EXPECT_EQ(Saved(), 0x200100u) << "Ctrl alone";
}

TEST_F(EditorWindowTest, FieldsStayInTheirRanges) {
  WriteProfile(0x100800);
  Open({}, [&](UiDriver& d) {
    EXPECT_TRUE(d.Click("macro_select_option"));
    EXPECT_TRUE(d.ChooseComboItem("macro_stop_way_combo", 4));
    EXPECT_TRUE(d.IsVisible("macro_repeat_time_edit"));
    EXPECT_TRUE(d.Type("macro_repeat_time_edit", "300"));
    EXPECT_EQ(d.Text("macro_repeat_time_edit"), "255");
    EXPECT_TRUE(d.ChooseComboItem("macro_stop_way_combo", 0));
    EXPECT_FALSE(d.IsVisible("macro_repeat_time_edit"));
    EXPECT_TRUE(d.Click("button_select_option"));
    EXPECT_TRUE(d.Click("check_function_13"));
    EXPECT_TRUE(d.Type("key_DPI_shift_edit", "30"));
    EXPECT_TRUE(d.Click("check_function_13"));  // the field loses the focus
    EXPECT_EQ(d.Text("key_DPI_shift_edit"), "200");
    EXPECT_TRUE(d.Type("key_DPI_shift_edit", "9"));
    EXPECT_TRUE(d.Click("Okbtn"));
  });
  EXPECT_EQ(Saved(), 0x16D907u) << "2009 lies in the layout's 200..6500";
}

TEST_F(EditorWindowTest, TheDpiShiftStaysInTheMousesRange) {
  WriteProfile(0x100800);
  const int result = Open({}, [&](UiDriver& d) {
    editor_->SetDpiShiftRange({200, 12800});
    EXPECT_TRUE(d.Click("check_function_13"));
    EXPECT_TRUE(d.Type("key_DPI_shift_edit", "20000"));
    EXPECT_TRUE(d.Click("Okbtn"));
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Saved(), 0x160032u);
}

TEST_F(EditorWindowTest, AKeyboardHasNoFireKeyNoDpiControlsAndNoLightingManager) {
  WriteProfile(kDefault, 0, 126);
  Open({.kind = 1, .section = 0}, [](UiDriver& d) {
    EXPECT_FALSE(d.IsVisible("fire_key"));
    EXPECT_FALSE(d.IsVisible("check_function_5"));
    for (const char* dpi : {"DPI_SELECT_0", "DPI_SELECT_1", "DPI_SELECT_2", "DPI_SELECT_3"})
      EXPECT_FALSE(d.IsVisible(dpi));
    EXPECT_TRUE(d.IsVisible("check_function_1"));
    EXPECT_TRUE(d.Click("key_office_select"));
    EXPECT_FALSE(d.IsVisible("check_function_42"));
    EXPECT_TRUE(d.Click("closebtn"));
  });
  Open({.driver_mode = true}, [](UiDriver& d) {
    EXPECT_TRUE(d.IsVisible("fire_key"));
    EXPECT_FALSE(d.IsVisible("DPI_SELECT_3")) << "a mouse in driver mode has no on-board DPI";
    EXPECT_TRUE(d.Click("closebtn"));
  });
}

struct MaskCase {
  int mask;
  std::vector<uint8_t> selection;
  std::vector<const char*> tabs;
  int page;
};

TEST_F(EditorWindowTest, TheFeatureMaskGivesTheTabsAndTheFirstPage) {
  WriteProfile(0x100800);
  const MaskCase cases[] = {
      {1, std::vector<uint8_t>(26, 1), {"button_select_option", "macro_select_option"}, 0},
      {2, std::vector<uint8_t>(26, 1), {"light_select_option"}, 2},
      {2, {1, 0, 1}, {"light_select_option"}, 4},
      {4, std::vector<uint8_t>(26, 1), {"game_select_option"}, 3},
      {5, std::vector<uint8_t>(26, 1), {"button_select_option", "macro_select_option", "game_select_option"}, 0},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.mask);
    Open({.mask = c.mask, .selection = c.selection}, [&](UiDriver& d) {
      for (const char* tab :
           {"button_select_option", "macro_select_option", "light_select_option", "game_select_option"}) {
        const bool offered = std::find(c.tabs.begin(), c.tabs.end(), std::string(tab)) != c.tabs.end();
        EXPECT_EQ(d.IsVisible(tab), offered) << tab;
      }
      EXPECT_EQ(d.CurSel("device_funtion_select"), c.page);
      EXPECT_TRUE(d.Click("closebtn"));
    });
  }
}

TEST_F(EditorWindowTest, HostileInputSavesNothingItShouldNot) {
  // An unreadable profile closes the editor before anyone sees it.
  std::ofstream(path_) << "{ broken";
  EXPECT_EQ(Open({}, [](UiDriver&) {}), 0);
  // Key 126 is no key; one past the list would grow it.
  WriteProfile(0x100800);
  for (int key : {126, 20, 1000}) {
    SCOPED_TRACE(key);
    const std::string before = ReadFileText(path_);
    EXPECT_EQ(Open({.key = key},
                   [](UiDriver& d) {
                     EXPECT_TRUE(d.Click("check_function_9"));
                     EXPECT_TRUE(d.Click("Okbtn"));
                   }),
              1);
    EXPECT_EQ(ReadFileText(path_), before);
  }
  // A selection longer than the editor's buffer is cut, not written past it.
  Open({.mask = 2, .selection = std::vector<uint8_t>(600, 1)}, [&](UiDriver& d) {
    EXPECT_EQ(editor_->led_count(), 512u);
    EXPECT_TRUE(editor_->all_leds_selected());
    EXPECT_TRUE(d.Click("closebtn"));
  });
}

TEST_F(EditorWindowTest, SystemCloseAndEscapeAnswerZeroEnterDoesNothing) {
  WriteProfile(0x100800);
  EXPECT_EQ(Open({},
                 [](UiDriver& d) {
                   EXPECT_TRUE(d.Click("check_function_1"));
                   os::SendMessage(d.hwnd(), os::WM_SYSCOMMAND, os::SC_CLOSE, 0);
                 }),
            0);
  EXPECT_EQ(Open({},
                 [](UiDriver& d) {
                   d.PressEnter();
                   EXPECT_TRUE(os::IsWindow(d.hwnd())) << "Enter closes nothing";
                   d.PressEscape();
                 }),
            0);
  EXPECT_EQ(Saved(), 0x100800u);
}

TEST_F(EditorWindowTest, TheDpiComesFromTheCallerAndABadOneIs96) {
  WriteProfile(0x100800);
  CKrevoDeviceSetWnd editor;
  ASSERT_TRUE(editor.Create(owner_.GetHWND(), "DeviceSetWnd", 0x90000000, DuiLib::WS_EX_TOOLWINDOW, 0, 0, 800, 572));
  editor.SetDeviceInfo({}, 0, 1, Json::Value(), path_, 3, 2, 144);
  EXPECT_EQ(editor.GetDpi(), 144);
  EXPECT_EQ(editor.device_index(), 1);
  editor.SetDeviceInfo({}, 0, 1, Json::Value(), path_, 3, 9, 100);
  EXPECT_EQ(editor.GetDpi(), 96);
  EXPECT_EQ(editor.device_index(), 0) << "a kind outside 1..5 edits section 0";
  os::DestroyWindow(editor.GetHWND());
}

// The value-key picker: the key's value of its model's list, shown and written back.
class KeyPickerTest : public EditorWindowTest {
 protected:
  // Runs the picker for `key` and list 1 ("KeyValueList1") over the owner.
  int Pick(int key, const std::function<void(UiDriver&)>& act, int list = 1) {
    CKeySetWnd picker(key, path_, list);
    if (!picker.Create(owner_.GetHWND(), "KeySetWnd", 0x90000000, DuiLib::WS_EX_TOOLWINDOW, 0, 0, 800, 572)) return -2;
    picker.SetDpi(96);
    const os::HWND hwnd = picker.GetHWND();
    auto running = std::make_shared<bool>(true);
    RunSoonAfterInit(&picker, [&, running] {
      if (!*running || !os::IsWindow(hwnd)) return;
      UiDriver d(&picker);
      act(d);
    });
    RunSoon(
        [hwnd] {
          if (os::IsWindow(hwnd)) os::DestroyWindow(hwnd);
        },
        5000);
    const int result = picker.ShowModal();
    *running = false;
    return result;
  }
  Json::Value Doc() { return ReadJsonFile(path_); }
  static std::vector<int> Values(const Json::Value& list) {
    std::vector<int> out;
    for (const Json::Value& v : list) out.push_back(v["value"].asInt());
    return out;
  }
};

TEST_F(KeyPickerTest, TheKeysValueIsShownAndTheChoiceWrittenWithTheWholeList) {
  std::ofstream(path_)
      << R"({"KeyValueList": [{"value": 8}], "KeyValueList1": [{"value": 2}, {"value": 5}, {"value": 0}],
                             "Other": 1})";
  EXPECT_EQ(Pick(14,
                 [](UiDriver& d) {
                   EXPECT_TRUE(d.IsSelected("media_select_5"));
                   EXPECT_TRUE(d.Click("media_select_3"));
                   EXPECT_TRUE(d.Click("Okbtn"));
                 }),
            1);
  const Json::Value doc = Doc();
  EXPECT_EQ(doc["KeyIndex"].asInt(), 14);
  EXPECT_EQ(doc["KeyValueIndex"].asInt(), 3);
  EXPECT_EQ(Values(doc["KeyValueList1"]), (std::vector<int>{2, 3, 0}));
  EXPECT_EQ(Values(doc["KeyValueList"]), (std::vector<int>{8})) << "another model's list stays";
  EXPECT_EQ(doc["Other"].asInt(), 1);

  const std::string before = ReadFileText(path_);
  EXPECT_EQ(Pick(13,
                 [](UiDriver& d) {
                   EXPECT_TRUE(d.Click("media_select_9"));
                   EXPECT_TRUE(d.Click("closebtn"));
                 }),
            0);
  EXPECT_EQ(ReadFileText(path_), before) << "closing writes nothing";
}

struct PickCase {
  const char* name;
  const char* profile;
  int key;
  int value;
  std::vector<int> list;  // "KeyValueList1" afterwards
};

// Lists of other lengths or types, and keys without a place in the list.
TEST_F(KeyPickerTest, OnlyTheKeysOwnPlaceOfTheFirstThreeChanges) {
  const PickCase cases[] = {
      {"four entries",
       R"({"KeyValueList1": [{"value": 1}, {"value": 2}, {"value": 3}, {"value": 4}]})",
       13,
       9,
       {9, 2, 3, 4}},
      {"one entry", R"({"KeyValueList1": [{"value": 1}]})", 15, 6, {1, 0, 6}},
      {"no list", R"({"KeyValueList1": "junk"})", 14, 2, {0, 2, 0}},
      {"key 20 has no place", R"({"KeyValueList1": [{"value": 1}, {"value": 2}, {"value": 3}]})", 20, 7, {1, 2, 3}},
      {"key 12 has no place", R"({"KeyValueList1": [{"value": 1}, {"value": 2}, {"value": 3}]})", 12, 7, {1, 2, 3}},
  };
  for (const PickCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path_) << c.profile;
    EXPECT_EQ(Pick(c.key,
                   [&](UiDriver& d) {
                     EXPECT_TRUE(d.Click("media_select_" + std::to_string(c.value)));
                     EXPECT_TRUE(d.Click("Okbtn"));
                   }),
              1);
    const Json::Value doc = Doc();
    EXPECT_EQ(doc["KeyIndex"].asInt(), c.key);
    EXPECT_EQ(doc["KeyValueIndex"].asInt(), c.value);
    EXPECT_EQ(Values(doc["KeyValueList1"]), c.list);
  }
}

TEST_F(KeyPickerTest, AProfileUnreadableAtTheStartIsNeverWritten) {
  std::ofstream(path_) << "not json";
  EXPECT_EQ(Pick(14,
                 [](UiDriver& d) {
                   EXPECT_FALSE(d.IsSelected("media_select_0"));
                   EXPECT_TRUE(d.Click("media_select_3"));
                   EXPECT_TRUE(d.Click("Okbtn"));
                 }),
            0);
  EXPECT_EQ(ReadFileText(path_), "not json");
}

TEST_F(KeyPickerTest, ABadDpiIs96) {
  CKeySetWnd picker(14, path_, 1);
  ASSERT_TRUE(picker.Create(owner_.GetHWND(), "KeySetWnd", 0x90000000, DuiLib::WS_EX_TOOLWINDOW, 0, 0, 800, 572));
  picker.SetDpi(120);
  EXPECT_EQ(picker.GetDpi(), 120);
  picker.SetDpi(100);
  EXPECT_EQ(picker.GetDpi(), 96);
  os::DestroyWindow(picker.GetHWND());
}

}  // namespace
}  // namespace kavulo

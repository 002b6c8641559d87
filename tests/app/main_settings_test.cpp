// The main window's own mouse and keyboard pages: each control's value goes into the window's
// blocks and page values and the shown profile, into the user's input settings when the game mode
// shown is the one in use, and onto the emulated keyboard and mouse while a game mode is viewed.
#include <string>
#include <utility>
#include <vector>

#include "device/input_settings.h"
#include "device/mouse_records.h"
#include "main_wnd_fixture.h"
#include "platform/outside/system_input_settings.h"

namespace kavulo::test {
namespace {

// The game-mode page's tab options (the game-mode subsystem builds the real ones); the mouse and
// keyboard pages' controls are the skin's own.
std::string MainPagesLayout() {
  return "<VerticalLayout name=\"test_main_pages\"><Option name=\"Hardware_gm_tab_option\" group=\"gm_tabs\"/>"
         "<Option name=\"Software_gm_tab_option\" group=\"gm_tabs\"/><TabLayout name=\"krevo_gm_page_bar_tab\">"
         "<Control/><Control/><Control/></TabLayout></VerticalLayout>";
}

// The window with the fixed keyboard and mouse plugged and opened, game mode 1 of 3 in view and in use.
class MainSettingsTest : public MainWndTest {
 protected:
  void SetUp() override {
    MainWndTest::SetUp();
    SetSystemInputSettingsForTest(&input_);
    plugged_ = sim::PlugDevices(bus_, "keyboard,mouse");
    ASSERT_EQ(plugged_.size(), 2u);
    w_ = &Open();
    ASSERT_TRUE(RunUntil(
        [&] { return w_->channel(CMainWnd::kKeyboard).IsOpen() && w_->channel(CMainWnd::kWiredMouse).IsOpen(); }));
    os::RunMessagesFor(100);
    auto* root = static_cast<DuiLib::CContainerUI*>(w_->GetPaintManager().GetRoot()->GetInterface("Container"));
    ASSERT_NE(root, nullptr);
    DuiLib::CDialogBuilder builder;
    ASSERT_NE(builder.Create(MainPagesLayout().c_str(), DuiLib::STRINGorID(""), nullptr, &w_->GetPaintManager(), root),
              nullptr)
        << builder.GetLastErrorMessage();
    ViewGameModeInUse(*w_);
    log_.Clear();
  }
  void TearDown() override {
    WaitForInputSettingsThreads();
    SetSystemInputSettingsForTest(nullptr);
    MainWndTest::TearDown();
  }
  DuiLib::CControlUI* Control(const std::string& name) { return w_->GetPaintManager().FindControl(name.c_str()); }
  DuiLib::COptionUI* Check(const std::string& name) { return dynamic_cast<DuiLib::COptionUI*>(Control(name)); }
  // The user sets a box or option: its state changes and it reports that.
  void Select(const std::string& name, bool on) {
    DuiLib::COptionUI* c = Check(name);
    ASSERT_NE(c, nullptr) << name;
    c->Selected(on, false);
    w_->GetPaintManager().SendNotify(c, DuiLib::DUI_MSGTYPE_SELECTCHANGED);
  }
  void Slide(const std::string& name, int value, const char* message = DuiLib::DUI_MSGTYPE_VALUECHANGED) {
    auto* slider = dynamic_cast<DuiLib::CProgressUI*>(Control(name));
    ASSERT_NE(slider, nullptr) << name;
    slider->SetValue(value);
    w_->GetPaintManager().SendNotify(slider, message);
  }
  void Type(const std::string& name, const char* text) {
    DuiLib::CControlUI* edit = Control(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->SetText(text);
    w_->GetPaintManager().SendNotify(edit, DuiLib::DUI_MSGTYPE_KILLFOCUS);
  }
  // What the emulated keyboard holds for game mode `slot`, and the mouse for its profile `slot`.
  std::vector<uint8_t> KeyboardSlot(int slot) { return plugged_[0]->memory(static_cast<size_t>(slot) * 25, 25); }
  std::vector<uint8_t> MouseSlot(int slot) { return plugged_[1]->memory(static_cast<size_t>(slot) * 128, 69); }
  static int StageDpi(const std::array<uint8_t, 74>& block, int stage) {
    const size_t at =
        MouseProfileBlock::kStageOffset + static_cast<size_t>(stage) * MouseProfileBlock::kStageRecordSize;
    return block[at + 2] | block[at + 3] << 8;
  }
  // The input-setting changes made (without the announcements), after the settings threads finished.
  std::vector<std::string> InputChanges() {
    WaitForInputSettingsThreads();
    std::vector<std::string> out;
    for (const auto& c : input_.changes())
      if (c.what.rfind("Broadcast", 0) != 0)
        out.push_back(c.what + " " + std::to_string(c.what == "Mouse" ? c.mouse.acceleration : c.value));
    return out;
  }

  RecordingInputSettings input_;
  CMainWnd* w_ = nullptr;
};

TEST_F(MainSettingsTest, EachControlSetsItsBlockByteSavesAndReachesTheDeviceInAGameModeView) {
  struct Case {
    const char* control;  // a slider is moved to `value`, anything else selected
    int value;
    bool keyboard;
    size_t byte;  // the byte of the block; for a DPI stage its low byte
    int stored;
  };
  const Case cases[] = {
      {"krevo_polling_rate_option_3", 0, false, 11, 3},   {"krevo_DPI_slider_4", 4200, false, 14 + 4 * 9 + 2, 4200},
      {"krevo_kb_polling_rate_option_2", 0, true, 22, 2}, {"krevo_kb_repeat_delay_option_3", 0, true, 24, 3},
      {"krevo_winflag_option", 0, true, 21, 1},           {"krevo_wflag_option", 0, true, 19, 1},
      {"krevo_key6flag_option", 0, true, 20, 1},          {"krevo_kb_repeat_slider", 7, true, 23, 7},
  };
  w_->mouse_block().bytes[3] = 1;
  w_->keyboard_block().bytes[3] = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    log_.Clear();
    const std::string name = c.control;
    if (name.find("slider") != std::string::npos)
      Slide(name, c.value);
    else
      Select(name, true);
    if (c.keyboard) {
      EXPECT_EQ(w_->keyboard_block().bytes[c.byte], c.stored);
      EXPECT_EQ(log_.calls(), std::vector<std::string>{"SaveKeyboardSettings"});
    } else {
      const auto& block = w_->mouse_block().bytes;
      EXPECT_EQ(c.stored > 255 ? block[c.byte] | block[c.byte + 1] << 8 : block[c.byte], c.stored);
      EXPECT_EQ(log_.calls(), std::vector<std::string>{"SaveMouseSettings"});
    }
  }
  // The keyboard holds the block in slot 1 with its speed byte in the device's sense; the repeat
  // rate went into the block but is not sent by itself.
  std::vector<uint8_t> expected_keyboard(w_->keyboard_block().bytes.begin(), w_->keyboard_block().bytes.end());
  expected_keyboard[3] = 2;
  expected_keyboard[23] = 0;
  EXPECT_EQ(KeyboardSlot(1), expected_keyboard);
  EXPECT_EQ(KeyboardSlot(0), std::vector<uint8_t>(25, 0));
  // The mouse state goes out shortly after, once.
  ASSERT_TRUE(RunUntil([&] { return MouseSlot(1)[11] == 3; }));
  std::vector<uint8_t> mouse = MouseSlot(1);
  EXPECT_EQ(mouse[3], 1);
  EXPECT_EQ(mouse[14 + 4 * 9 + 2] | mouse[14 + 4 * 9 + 3] << 8, 4200);
}

TEST_F(MainSettingsTest, OutsideAGameModeViewTheBlocksAreSavedButNothingGoesToTheDevices) {
  w_->game_mode_state().game_mode_view = false;
  const std::vector<uint8_t> keyboard_before = KeyboardSlot(1), mouse_before = MouseSlot(1);
  Select("krevo_wflag_option", true);
  Select("krevo_polling_rate_option_2", true);
  Slide("krevo_DPI_slider_0", 1600);
  os::RunMessagesFor(100);
  EXPECT_EQ(w_->keyboard_block().bytes[19], 1);
  EXPECT_EQ(w_->mouse_block().bytes[11], 2);
  EXPECT_EQ(StageDpi(w_->mouse_block().bytes, 0), 1600);
  EXPECT_EQ(log_.calls(), (std::vector<std::string>{"SaveKeyboardSettings", "SaveMouseSettings", "SaveMouseSettings"}));
  EXPECT_EQ(KeyboardSlot(1), keyboard_before);
  EXPECT_EQ(MouseSlot(1), mouse_before);
}

// The mouse page values follow the controls; the user's input settings follow only while the game
// mode shown is the one in use (here, unlike the blocks, the view does not matter).
TEST_F(MainSettingsTest, PageValuesAlwaysAndInputSettingsOnlyForTheGameModeInUse) {
  struct Case {
    const char* control;
    int value;  // slider value; for boxes and options 1 selected
    const char* input_change;
  };
  const Case cases[] = {
      {"krevo_pointer_speed_slider", 4, "MouseSpeed 10"},
      {"krevo_scroll_speed_slider", 5, "WheelScrollLines 6"},
      {"krevo_scrolls_page_check", 1, "WheelScrollLines -1"},
      {"krevo_double_click_slider", 3, "DoubleClickTime 690"},  // (10 - 3) * 70 + 200
      {"krevo_pointer_precision_check", 1, "Mouse 1"},
      {"krevo_kb_repeat_slider", 9, "KeyboardSpeed 9"},
      {"krevo_kb_repeat_delay_option_2", 1, "KeyboardDelay 2"},
  };
  for (int active : {2, 1}) {
    SCOPED_TRACE(active);
    w_->game_mode_state().active_slot = active;
    w_->mouse_page_values() = {};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.control);
      const std::string name = c.control;
      if (name.find("slider") != std::string::npos) {
        Slide(name, c.value);
      } else {
        Select(name, false);
        Select(name, true);
      }
      const std::vector<std::string> changes = InputChanges();
      if (active == 1) {
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.back(), c.input_change);
      } else {
        EXPECT_TRUE(changes.empty()) << changes.front();
      }
    }
    const MousePageValues& v = w_->mouse_page_values();
    EXPECT_EQ(v.pointer_speed, 4);
    EXPECT_EQ(v.scroll_speed, 5);
    EXPECT_EQ(v.page_scroll, 1);
    EXPECT_EQ(v.double_click, 3);
    EXPECT_EQ(v.pointer_precision, 1);
    EXPECT_EQ(w_->keyboard_block().bytes[23], 9);
    EXPECT_EQ(w_->repeat_delay_index(), 2);
  }
}

TEST_F(MainSettingsTest, TheSecondLastStageSwitchedOffLocksTheLastAndSwitchingOneOnFreesAll) {
  for (int i = 0; i < kMouseDpiStageCount; ++i) {
    w_->mouse_block().bytes[14 + 9 * i] = 1;
    Check("krevo_DPI_enable_check_" + std::to_string(i))->Selected(true, false);
  }
  for (int i = 0; i < 3; ++i) Select("krevo_DPI_enable_check_" + std::to_string(i), false);
  for (int i = 0; i < kMouseDpiStageCount; ++i)
    EXPECT_TRUE(Control("krevo_DPI_enable_check_" + std::to_string(i))->IsEnabled()) << i;
  Select("krevo_DPI_enable_check_3", false);
  EXPECT_FALSE(Control("krevo_DPI_enable_check_4")->IsEnabled()) << "the last active stage stays";
  for (int i = 0; i < kMouseDpiStageCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w_->mouse_block().bytes[14 + 9 * i], i == 4 ? 1 : 0);
    EXPECT_EQ(Control("krevo_DPI_layout_" + std::to_string(i))->IsEnabled(), i == 4);
  }
  EXPECT_EQ(log_.Count("SaveMouseSettings"), 4);
  Select("krevo_DPI_enable_check_1", true);
  for (int i = 0; i < kMouseDpiStageCount; ++i)
    EXPECT_TRUE(Control("krevo_DPI_enable_check_" + std::to_string(i))->IsEnabled()) << i;
  EXPECT_TRUE(Control("krevo_DPI_layout_1")->IsEnabled());
  EXPECT_EQ(w_->mouse_block().bytes[14 + 9], 1);
  // The stages' flags reach the mouse.
  ASSERT_TRUE(RunUntil([&] { return MouseSlot(1)[14 + 9] == 1; }));
  EXPECT_EQ(MouseSlot(1)[14], 0);
}

TEST_F(MainSettingsTest, TypedDpiIsClampedToTheMainPageRangeAndMovesTheSlider) {
  struct Case {
    const char* typed;
    int stored;
  };
  for (const Case& c :
       {Case{"50", 200}, Case{"9000", 6500}, Case{"1600", 1600}, Case{"x", 200}, Case{"99999999999999999999", 6500}}) {
    SCOPED_TRACE(c.typed);
    log_.Clear();
    Type("krevo_DPI_edit_2", c.typed);
    EXPECT_EQ(StageDpi(w_->mouse_block().bytes, 2), c.stored);
    EXPECT_EQ(Control("krevo_DPI_edit_2")->GetText().str(), std::to_string(c.stored));
    EXPECT_EQ(dynamic_cast<DuiLib::CProgressUI*>(Control("krevo_DPI_slider_2"))->GetValue(), c.stored);
    EXPECT_EQ(log_.calls(), std::vector<std::string>{"SaveMouseSettings"});
  }
  // The last value reaches the mouse's stage 2.
  EXPECT_TRUE(RunUntil([&] { return (MouseSlot(1)[14 + 18 + 2] | MouseSlot(1)[14 + 18 + 3] << 8) == 6500; }));
}

TEST_F(MainSettingsTest, DraggingADpiSliderOnlyUpdatesItsBox) {
  Slide("krevo_DPI_slider_1", 3200, DuiLib::DUI_MSGTYPE_VALUECHANGED_MOVE);
  EXPECT_EQ(Control("krevo_DPI_edit_1")->GetText().str(), "3200");
  EXPECT_EQ(StageDpi(w_->mouse_block().bytes, 1), 0);
  EXPECT_TRUE(log_.calls().empty());
  Slide("krevo_DPI_slider_1", 3200);
  EXPECT_EQ(StageDpi(w_->mouse_block().bytes, 1), 3200);
  EXPECT_EQ(log_.calls(), std::vector<std::string>{"SaveMouseSettings"});
}

TEST_F(MainSettingsTest, TheRepeatDelayLabelShowsTheDelayInMilliseconds) {
  DuiLib::CControlUI* label = Control("repeat_delay_time_label");
  ASSERT_NE(label, nullptr);
  DuiLib::CControlUI* probe = Control("str_test");
  ASSERT_NE(probe, nullptr);
  probe->SetResourceText(true);
  probe->SetText("Repeat_Delay_Time");
  const std::string text = probe->GetText().str();
  ASSERT_NE(text, "Repeat_Delay_Time") << "the language text is loaded";
  Select("krevo_kb_repeat_delay_option_2", true);
  EXPECT_EQ(label->GetText().str(), text + "750ms");
  EXPECT_EQ(w_->keyboard_block().bytes[24], 2);
}

TEST_F(MainSettingsTest, MovingTheScrollSpeedClearsPageScrolling) {
  Select("krevo_scrolls_page_check", true);
  ASSERT_EQ(w_->mouse_page_values().page_scroll, 1);
  log_.Clear();
  Slide("krevo_scroll_speed_slider", 2);
  EXPECT_FALSE(Check("krevo_scrolls_page_check")->IsSelected());
  EXPECT_EQ(w_->mouse_page_values().page_scroll, 0);
  EXPECT_EQ(w_->mouse_page_values().scroll_speed, 2);
  WaitForInputSettingsThreads();
  EXPECT_EQ(input_.Get(InputSetting::WheelScrollLines), 3);
  EXPECT_GE(log_.Count("SaveMouseSettings"), 1);
}

TEST_F(MainSettingsTest, IndicesBeyondThePagesControlsChangeNothing) {
  const auto mouse = w_->mouse_block().bytes;
  const auto keyboard = w_->keyboard_block().bytes;
  for (const char* name :
       {"krevo_DPI_enable_check_5", "krevo_DPI_slider_7", "krevo_DPI_edit_99999999999", "krevo_polling_rate_option_5",
        "krevo_kb_polling_rate_option_4", "krevo_kb_repeat_delay_option_4"}) {
    SCOPED_TRACE(name);
    DuiLib::CSliderUI stray;
    stray.SetName(name);
    stray.SetValue(800);
    stray.SetText("800");
    auto& pm = w_->GetPaintManager();
    for (const char* message : {DuiLib::DUI_MSGTYPE_SELECTCHANGED, DuiLib::DUI_MSGTYPE_VALUECHANGED,
                                DuiLib::DUI_MSGTYPE_VALUECHANGED_MOVE, DuiLib::DUI_MSGTYPE_KILLFOCUS})
      pm.SendNotify(&stray, message);
  }
  EXPECT_EQ(w_->mouse_block().bytes, mouse);
  EXPECT_EQ(w_->keyboard_block().bytes, keyboard);
  EXPECT_TRUE(log_.calls().empty());
}

TEST_F(MainSettingsTest, TheGameModeTabOptionsTurnTheirPageBarWhenSelected) {
  auto* pages = dynamic_cast<DuiLib::CTabLayoutUI*>(Control("krevo_gm_page_bar_tab"));
  ASSERT_NE(pages, nullptr);
  pages->SelectItem(2);
  Select("Software_gm_tab_option", true);
  EXPECT_EQ(pages->GetCurSel(), 1);
  Select("Hardware_gm_tab_option", true);
  EXPECT_EQ(pages->GetCurSel(), 0);
  // The option that went off reports too: it turns nothing.
  pages->SelectItem(2);
  Select("Software_gm_tab_option", false);
  EXPECT_EQ(pages->GetCurSel(), 2);
  EXPECT_TRUE(log_.calls().empty());
}

TEST_F(MainWndTest, AfterADisplayChangeTheWindowsNextSizeChangePutsItBackOnItsMonitor) {
  CMainWnd& w = Open();
  const DuiLib::SIZE init = w.GetPaintManager().GetInitSize();
  auto size_of_window = [&] {
    os::Rect rc;
    EXPECT_TRUE(os::GetWindowRect(w.GetHWND(), &rc));
    return std::pair{rc.width(), rc.height()};
  };
  auto resize = [&](int cx, int cy) {
    os::SetWindowPos(w.GetHWND(), nullptr, 0, 0, cx, cy, os::SWP_NOMOVE | os::SWP_NOZORDER | os::SWP_NOACTIVATE);
  };
  // Without a display change a new size stays.
  resize(300, 200);
  EXPECT_EQ(size_of_window(), (std::pair{300, 200}));
  os::SendMessage(w.GetHWND(), os::WM_DISPLAYCHANGE, 32, (1080 << 16) | 1920);
  ASSERT_EQ(w.display_changed(), 1);
  // Another control's size changes nothing.
  DuiLib::CButtonUI other;
  other.SetName("not_root");
  w.GetPaintManager().SendNotify(&other, DuiLib::DUI_MSGTYPE_WINDOWSIZE);
  EXPECT_EQ(w.display_changed(), 1);
  // The root's size change (the paint manager reports it for "root") places the window once.
  resize(320, 240);
  EXPECT_EQ(w.display_changed(), 0);
  EXPECT_EQ(size_of_window(), (std::pair{init.cx, init.cy}));
  resize(300, 200);
  EXPECT_EQ(size_of_window(), (std::pair{300, 200}));
}

}  // namespace
}  // namespace kavulo::test

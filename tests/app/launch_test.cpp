// The modal sub-windows the main window opens: what they are handed, where they sit, and what
// the main window does with their result.
#include "device/json_file.h"
#include "main_wnd_fixture.h"

namespace kavulo::test {
namespace {

using DuiLib::testing::RunSoon;

// A usage-advisor window that the user confirms at once.
class ConfirmingAdvisorWindow : public UsageAdvisorWindow {
 public:
  explicit ConfirmingAdvisorWindow(CallLog& log) : log_(log) {}
  void SetPromptMode(int mode, int dpi, int rows) override {
    log_.Add("prompt " + std::to_string(mode) + "," + std::to_string(dpi) + "," + std::to_string(rows));
    os::Rect rc;
    os::GetWindowRect(GetHWND(), &rc);
    log_.Add("at " + std::to_string(rc.left) + "," + std::to_string(rc.top) +
             (os::IsWindowVisible(GetHWND()) ? " shown" : " hidden"));
    RunSoon([this] { Close(1); }, 10);
  }

 protected:
  const char* WindowClass() const override { return "VigilOxasWnd"; }
  DuiLib::CDuiString SkinFileName() override { return "<Window size=\"300,200\"><VerticalLayout/></Window>"; }

 private:
  CallLog& log_;
};

class AdvisorGameModes : public RecordingGameModes {
 public:
  using RecordingGameModes::RecordingGameModes;
  CallLog* log = nullptr;
  std::unique_ptr<UsageAdvisorWindow> MakeUsageAdvisorWindow() override {
    return std::make_unique<ConfirmingAdvisorWindow>(*log);
  }
};

TEST_F(MainWndTest, ConfirmedUsageAdvisorIsReadBackAndShowsItsPage) {
  MainWindowServices s;
  s.pages = std::make_unique<RecordingPages>(log_);
  auto gm = std::make_unique<AdvisorGameModes>(log_);
  gm->log = &log_;
  s.game_modes = std::move(gm);
  wnd_ = std::make_unique<CMainWnd>(std::move(s));
  ASSERT_NE(wnd_->Create(nullptr, "Dovra", 0x96CA0000, 0, 0, 0, 800, 572), nullptr);
  os::PumpMessages(200);
  os::SetWindowPos(wnd_->GetHWND(), nullptr, 100, 50, 800, 572, os::SWP_NOZORDER);
  // What the window writes before it closes with 1.
  Json::Value special(Json::objectValue);
  special["VigilOxasInfo"]["ActivateVigilOxas"] = true;
  special["VigilOxasInfo"]["StarteVigilOxas"] = 1;  // integers read as booleans do
  special["VigilOxasInfo"]["VigilOxasSense"][0]["SenseFlags"] = true;
  special["VigilOxasInfo"]["VigilOxasSense"][4]["SenseFlags"] = 1;
  ASSERT_TRUE(WriteJsonFile(GetUserDataFolder() + "krevo_special_gm.config", special));
  log_.Clear();
  wnd_->OpenSceneWindow();
  // Created 800 x 572 and right-aligned: 100 + 800 - 800 - 30, 50 + 60; hidden until the modal
  // run shows it.
  // (The window's own redraws and previews left out.)
  std::vector<std::string> launch;
  for (const auto& c : log_.calls())
    if (c.rfind("redraw", 0) != 0 && c.rfind("previews", 0) != 0) launch.push_back(c);
  EXPECT_EQ(launch, (std::vector<std::string>{"prompt 0,96,0", "at 70,110 hidden", "special 2,0"}));
  EXPECT_TRUE(wnd_->usage_advisor().IsActivated());
  EXPECT_TRUE(wnd_->usage_advisor().IsStarted());
  EXPECT_TRUE(wnd_->usage_advisor().GetSenseFlag(4));
  EXPECT_FALSE(wnd_->usage_advisor().GetSenseFlag(1));
  EXPECT_TRUE(wnd_->game_mode_state().m_bSpecialGm);
  // With a special kind 1 ... 3 in effect the settings are taken but the page stays.
  wnd_->game_mode_state().special_kind = 2;
  log_.Clear();
  wnd_->OpenSceneWindow();
  EXPECT_EQ(log_.Count("special 2,0"), 0);
}

// A row of LED buttons named "light_<k>", marked as `marks` says; -1: hidden and unmarked.
struct LedPanel {
  DuiLib::CHorizontalLayoutUI panel;
  std::map<DuiLib::CControlUI*, int> marks;
  explicit LedPanel(const std::vector<int>& values) {
    for (size_t k = 0; k < values.size(); ++k) {
      auto* b = new StandInKeyButton;
      b->SetName(("light_" + std::to_string(k)).c_str());
      if (values[k] < 0) b->SetVisible(false);
      marks[b] = values[k] < 0 ? 0 : values[k];
      panel.Add(b);
    }
  }
  std::function<int(DuiLib::CControlUI*)> mark() {
    return [this](DuiLib::CControlUI* c) { return marks[c]; };
  }
};

TEST(LedSelection, OpensForTheWholeDeviceOrForAnyMarkOnTheOneKeyboard) {
  int key = -1;
  LedPanel all({1, 1, 1, 1});
  EXPECT_EQ(CMainWnd::CollectLedSelection(&all.panel, 4, false, all.mark(), &key), (std::vector<uint8_t>{1, 1, 1, 1}));
  EXPECT_EQ(key, 3);
  LedPanel but_one({1, 1, 0, 1});
  EXPECT_TRUE(CMainWnd::CollectLedSelection(&but_one.panel, 4, false, but_one.mark(), &key).empty());
  EXPECT_EQ(CMainWnd::CollectLedSelection(&but_one.panel, 4, true, but_one.mark(), &key),
            (std::vector<uint8_t>{1, 1, 0, 1}));
  LedPanel hidden({1, -1, 1, 1});  // a hidden LED counts as selected
  EXPECT_EQ(CMainWnd::CollectLedSelection(&hidden.panel, 4, false, hidden.mark(), &key),
            (std::vector<uint8_t>{1, 1, 1, 1}));
  LedPanel none({0, 0});
  EXPECT_TRUE(CMainWnd::CollectLedSelection(&none.panel, 2, true, none.mark(), &key).empty());
  LedPanel more({1, 1, 1});  // buttons beyond the LED count are left out
  EXPECT_EQ(CMainWnd::CollectLedSelection(&more.panel, 2, false, more.mark(), &key), (std::vector<uint8_t>{1, 1}));
}

}  // namespace
}  // namespace kavulo::test

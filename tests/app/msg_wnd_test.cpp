#include "app/msg_wnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app_test_util.h"
#include "platform/core/trace.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace DuiLib;
using DuiLib::testing::FindWindowByClass;
using DuiLib::testing::RunSoon;
using DuiLib::testing::UiDriver;

class MsgWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner_.Create(nullptr, "owner", UI_WNDSTYLE_FRAME, 0, 100, 100, 800, 572));
    owner_.ShowWindow();
  }
  void TearDown() override {
    if (os::IsWindow(owner_.GetHWND())) os::DestroyWindow(owner_.GetHWND());
    CPaintManagerUI::SetAllDPI(96);
  }
  // Shows a box and acts on it as the user would, once it is on screen; `seen` runs first.
  int Show(const CDuiString& title, const CDuiString& text, bool key, int mode, std::function<void(UiDriver&)> act) {
    RunSoon(
        [] {
          // Whatever the test does, the modal loop ends.
          if (CWindowWnd* w = CWindowWnd::FindByClass("MsgWnd")) os::DestroyWindow(w->GetHWND());
        },
        5000);
    RunSoon([act] {
      WindowImplBase* w = FindWindowByClass("MsgWnd");
      ASSERT_NE(w, nullptr);
      UiDriver d(w);
      act(d);
    });
    return kavulo::ShowMessageBox(owner_.GetHWND(), title, text, 96, key, mode);
  }

  apptest::ShippedSkin skin_;
  apptest::OwnerWindow owner_;
};

TEST_F(MsgWndTest, EachWayOfClosingGivesItsResult) {
  struct Case {
    const char* name;
    std::function<void(UiDriver&)> act;
    int result;
  };
  const Case cases[] = {
      {"confirm", [](UiDriver& d) { EXPECT_TRUE(d.Click("confirm_btn")); }, 1},
      {"cancel", [](UiDriver& d) { EXPECT_TRUE(d.Click("cancel_btn")); }, 0},
      {"close button", [](UiDriver& d) { EXPECT_TRUE(d.Click("closebtn")); }, 0},
      {"escape", [](UiDriver& d) { d.PressEscape(); }, 0},
      // Enter is no answer: the box stays until a button is clicked.
      {"enter then confirm",
       [](UiDriver& d) {
         d.PressEnter();
         d.Pump();
         EXPECT_NE(FindWindowByClass("MsgWnd"), nullptr);
         EXPECT_TRUE(d.Click("confirm_btn"));
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Show("Title", "message_key", true, 1, c.act), c.result);
    // The box deleted itself and gave the owner back.
    EXPECT_EQ(FindWindowByClass("MsgWnd"), nullptr);
    EXPECT_TRUE(os::IsWindowEnabled(owner_.GetHWND()));
  }
}

TEST_F(MsgWndTest, ShowsItsTextsCentredOverTheOwnerWhileTheOwnerWaits) {
  std::string title, text;
  RECT box{};
  bool owner_enabled = true;
  EXPECT_EQ(Show("", "msgbox_cancel", true, 0,
                 [&](UiDriver& d) {
                   title = d.Text("MessageTitle");
                   text = d.Text("MessageText");
                   os::GetWindowRect(d.hwnd(), &box);
                   owner_enabled = os::IsWindowEnabled(owner_.GetHWND());
                   d.Click("confirm_btn");
                 }),
            1);
  EXPECT_EQ(title, "Notice");  // an empty title keeps the layout's own
  EXPECT_EQ(text, "Cancel");   // a language key shows its translation
  EXPECT_FALSE(owner_enabled);
  EXPECT_EQ(box.width(), 400);
  EXPECT_EQ(box.left + box.width() / 2, 100 + 400);
  EXPECT_EQ(box.top + box.height() / 2, 100 + 286);

  EXPECT_EQ(Show("Delete?", "msgbox_cancel", false, 1,
                 [&](UiDriver& d) {
                   title = d.Text("MessageTitle");
                   text = d.Text("MessageText");
                   d.Click("cancel_btn");
                 }),
            0);
  EXPECT_EQ(title, "Delete?");
  EXPECT_EQ(text, "msgbox_cancel");  // plain text stays as it is
}

TEST_F(MsgWndTest, ButtonModesShowOneOrTwoButtonsAndOtherModesKeepTheLayout) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    bool confirm = false, cancel = false;
    Show("t", "m", false, mode, [&](UiDriver& d) {
      confirm = d.IsVisible("confirm_btn");
      cancel = d.IsVisible("cancel_btn");
      d.Click("confirm_btn");
    });
    EXPECT_TRUE(confirm);
    EXPECT_EQ(cancel, mode != 0);  // the layout shows both
  }
}

TEST_F(MsgWndTest, DpiIsTakenOnlyFromTheAcceptedValues) {
  CPaintManagerUI& owner_pm = owner_.GetPaintManager();
  owner_pm.SetDPI(120);
  // The same DPI as the box's own (96 at first) changes no window.
  auto* box = new kavulo::CMsgWnd;
  ASSERT_TRUE(box->Create(owner_.GetHWND(), "msgwnd", WS_POPUP, WS_EX_TOOLWINDOW));
  box->SetDpi(96);
  EXPECT_EQ(owner_pm.GetDPIObj()->GetDPI(), 120);
  box->SetDpi(144);
  EXPECT_EQ(box->GetDpi(), 144);
  EXPECT_EQ(owner_pm.GetDPIObj()->GetDPI(), 144);  // every window follows
  {
    kavulo::TraceCapture trace;
    box->SetDpi(100);
    EXPECT_TRUE(trace.Contains("MSG_WND DPI SET ERROR"));
  }
  EXPECT_EQ(box->GetDpi(), 96);
  EXPECT_EQ(owner_pm.GetDPIObj()->GetDPI(), 96);
  // A monitor's DPI change: the box takes it alone and moves to the suggested rectangle.
  RECT suggested{10, 20, 610, 332};
  os::SendMessage(box->GetHWND(), os::WM_DPICHANGED, MAKELPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(box->GetPaintManager().GetDPIObj()->GetDPI(), 144);
  EXPECT_EQ(owner_pm.GetDPIObj()->GetDPI(), 96);
  RECT now;
  os::GetWindowRect(box->GetHWND(), &now);
  EXPECT_TRUE(now == suggested);
  os::DestroyWindow(box->GetHWND());  // the box deletes itself
}

TEST_F(MsgWndTest, ABoxThatCannotBeBuiltAnswersNo) {
  kavulo::test::TempDir empty;
  CPaintManagerUI::SetResourcePath((empty.path().string() + "/").c_str());
  EXPECT_EQ(kavulo::ShowMessageBox(owner_.GetHWND(), "t", "m", 96, false, 1), 0);
  EXPECT_EQ(FindWindowByClass("MsgWnd"), nullptr);
  EXPECT_TRUE(os::IsWindowEnabled(owner_.GetHWND()));
}

TEST_F(MsgWndTest, PaintsInTheSkinsLook) {
  kavulo::test::TempDir dir;
  const std::string png = (dir / "msg.png").string();
  Show("Title", "msgbox_title", true, 1, [&](UiDriver& d) {
    EXPECT_TRUE(d.RenderPng(png));
    std::vector<std::string> texts = d.PaintedTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "OK"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Cancel"), texts.end());
    d.Click("confirm_btn");
  });
  auto img = UiImage::LoadPng(png);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->width, 400);
  EXPECT_EQ(img->Pixel(10, 100) & 0xFFFFFF, 0x15171Cu);  // the body
}

}  // namespace

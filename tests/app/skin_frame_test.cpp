#include "app/skin_frame.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <fstream>
#include <optional>
#include <vector>

#include "app_test_util.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"
#include "platform/os/file_dialog.h"
#include "platform/os/ini.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace DuiLib;
using DuiLib::testing::UiDriver;
using kavulo::SkinChangedParam;

// Records what reaches it, in order, under its own label.
class Recorder : public kavulo::SkinReceiver {
 public:
  Recorder(std::vector<std::string>* log, std::string label) : log_(log), label_(std::move(label)) {}
  int Receive(SkinChangedParam p) override {
    received.push_back(p);
    if (log_) log_->push_back(label_);
    return 0;
  }
  int Respond(SkinChangedParam) override {
    ++responds;
    return 0;
  }
  std::vector<SkinChangedParam> received;
  int responds = 0;

 private:
  std::vector<std::string>* log_;
  std::string label_;
};

TEST(SkinObserverTest, ReceiversHearEveryBroadcastInRegistrationOrder) {
  kavulo::SkinObserver observer;
  std::vector<std::string> log;
  Recorder a(&log, "a"), b(&log, "b");
  observer.AddReceiver(&a);
  observer.AddReceiver(nullptr);  // ignored
  observer.AddReceiver(&b);
  SkinChangedParam p;
  p.image = "x.png";
  EXPECT_EQ(observer.Broadcast(p), 0);
  p.isColour = true;
  p.colour = 0xFF102030;
  observer.Broadcast(p);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a", "b"}));
  ASSERT_EQ(b.received.size(), 2u);
  EXPECT_EQ(b.received[0].image, "x.png");
  EXPECT_TRUE(b.received[1].isColour);
  EXPECT_EQ(b.received[1].colour, 0xFF102030u);
  observer.NotifyReceivers(p);
  EXPECT_EQ(a.responds, 1);
  EXPECT_EQ(a.received.size(), 2u);  // Respond is not Receive
}

TEST(SkinObserverTest, RemovalTakesTheFirstRegistrationAndAGoneReceiverLeavesOnItsOwn) {
  kavulo::SkinObserver observer;
  std::vector<std::string> log;
  Recorder a(&log, "a");
  observer.AddReceiver(&a);
  observer.AddReceiver(&a);
  observer.RemoveReceiver(&a);
  observer.Broadcast({});
  EXPECT_EQ(log.size(), 1u);  // one registration is left
  {
    Recorder gone(&log, "gone");
    observer.AddReceiver(&gone);
    EXPECT_EQ(observer.ReceiverCount(), 2u);
  }
  // The receiver that went took itself out: nothing reaches a dead object.
  EXPECT_EQ(observer.ReceiverCount(), 1u);
  log.clear();
  observer.Broadcast({});
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  a.RemoveObserver();
  EXPECT_EQ(observer.ReceiverCount(), 0u);
  observer.Broadcast({});  // no receiver: nothing happens
}

TEST(SkinObserverTest, AReceiverLeavingDuringABroadcastIsNotCalledAfterwards) {
  kavulo::SkinObserver observer;
  std::vector<std::string> log;
  Recorder second(&log, "second");
  struct Leaver : Recorder {
    using Recorder::Recorder;
    Recorder* other = nullptr;
    kavulo::SkinObserver* obs = nullptr;
    int Receive(SkinChangedParam p) override {
      obs->RemoveReceiver(other);
      return Recorder::Receive(p);
    }
  } first(&log, "first");
  first.other = &second;
  first.obs = &observer;
  observer.AddReceiver(&first);
  observer.AddReceiver(&second);
  observer.Broadcast({});
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

TEST(SkinObserverTest, TheProcessHasOneObserver) { EXPECT_EQ(&kavulo::GetSkinObserver(), &kavulo::GetSkinObserver()); }

class SkinFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner_.Create(nullptr, "owner", UI_WNDSTYLE_FRAME, 0, 100, 50, 800, 572));
    owner_.ShowWindow();
    owner_driver_.emplace(&owner_);
    owner_driver_->Pump();
    kavulo::GetSkinObserver().AddReceiver(&main_);
    previous_answerer_ = os::SetOpenFileAnswerer(nullptr);
  }
  void TearDown() override {
    os::SetOpenFileAnswerer(previous_answerer_);
    if (HWND h = Chooser()) os::DestroyWindow(h);
    owner_driver_.reset();
    if (os::IsWindow(owner_.GetHWND())) os::DestroyWindow(owner_.GetHWND());
  }
  static HWND Chooser() { return os::FindWindow("UISkinFrame"); }
  kavulo::CSkinFrame* Open() {
    kavulo::CSkinFrame* frame = kavulo::CSkinFrame::Open(owner_.GetHWND(), owner_driver_->Find("skinbtn"));
    owner_driver_->Pump();
    return frame;
  }
  std::string Ini(const std::string& key) {
    return os::GetProfileString(kavulo::GetUserDataFolder() + "main.ini", "SKINIMAGE", key, "<none>");
  }
  // Plays the user in the open-file dialog; records what the dialog offered.
  void Answer(std::optional<std::string> answer) {
    os::SetOpenFileAnswerer([this, answer](const os::OpenFileRequest& r) {
      offered_ = r;
      return answer;
    });
  }

  apptest::ShippedSkin skin_{KAVULO_BUILT_SKIN_DIR};
  apptest::OwnerWindow owner_;
  std::optional<UiDriver> owner_driver_;
  Recorder main_{nullptr, "main"};
  os::OpenFileAnswerer previous_answerer_;
  os::OpenFileRequest offered_;
  kavulo::test::TempDir dir_;
};

TEST_F(SkinFrameTest, OpensUnderTheButtonWithItsRightEdgeOnTheButtons) {
  kavulo::CSkinFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(Chooser(), nullptr);
  EXPECT_TRUE(os::IsWindowVisible(Chooser()));
  EXPECT_EQ(os::GetFocus(), Chooser());
  EXPECT_NE(os::GetForegroundWindow(), Chooser());  // it never takes the activation
  RECT button = owner_driver_->Find("skinbtn")->GetPos();
  RECT popup;
  os::GetWindowRect(Chooser(), &popup);
  EXPECT_EQ(popup.right, 100 + button.right);
  EXPECT_EQ(popup.top, 50 + button.bottom);
  EXPECT_EQ(popup.width(), 312);
}

TEST_F(SkinFrameTest, PresetsAreBroadcastAndPicturesAndResetAreWritten) {
  Open();
  auto* frame = static_cast<kavulo::CSkinFrame*>(CWindowWnd::FromHandle(Chooser()));
  ASSERT_NE(frame, nullptr);
  UiDriver d(&frame->GetPaintManager());

  ASSERT_TRUE(d.Click("skin_image_btn"));
  ASSERT_EQ(main_.received.size(), 1u);
  EXPECT_FALSE(main_.received[0].isColour);
  EXPECT_EQ(main_.received[0].image, "skinframe/background_1.png");
  EXPECT_EQ(Ini("FLAGS"), "1");
  EXPECT_EQ(Ini("IMAGE"), "skinframe/background_1.png");

  ASSERT_TRUE(d.Click("skin_color"));
  EXPECT_EQ(d.CurSel("skin_tab"), 1);
  ASSERT_TRUE(d.Click("skin_color_btn"));
  ASSERT_EQ(main_.received.size(), 2u);
  EXPECT_TRUE(main_.received[1].isColour);
  EXPECT_EQ(main_.received[1].colour, 0xFF15171Cu);
  EXPECT_EQ(Ini("IMAGE"), "skinframe/background_1.png");  // a colour is not written
  ASSERT_TRUE(d.Click("skin_image"));
  EXPECT_EQ(d.CurSel("skin_tab"), 0);

  ASSERT_TRUE(d.Click("skin_reset"));
  ASSERT_EQ(main_.received.size(), 3u);
  EXPECT_EQ(main_.received[2].image, "common/background.png");
  EXPECT_EQ(Ini("FLAGS"), "0");
  EXPECT_EQ(Ini("IMAGE"), "common/background.png");
  EXPECT_NE(Chooser(), nullptr);  // a choice does not close it
  EXPECT_FALSE(d.IsVisible("skin_status"));
}

// A preset whose picture cannot be loaded changes nothing and says so in the chooser, once; the
// next usable choice takes the line away.
TEST_F(SkinFrameTest, APictureThatCannotLoadIsSaidAndNotApplied) {
  Open();
  auto* frame = static_cast<kavulo::CSkinFrame*>(CWindowWnd::FromHandle(Chooser()));
  ASSERT_NE(frame, nullptr);
  UiDriver d(&frame->GetPaintManager());
  d.Find("skin_image_btn")->SetUserData("skinframe/missing.png");
  const std::string saved = Ini("IMAGE");
  kavulo::TraceCapture trace;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(d.Click("skin_image_btn"));
  EXPECT_TRUE(main_.received.empty());
  EXPECT_EQ(Ini("IMAGE"), saved);
  EXPECT_TRUE(d.IsVisible("skin_status"));
  EXPECT_EQ(d.Text("skin_status"), "This picture cannot be used.");
  int loads = 0;
  for (const std::string& line : trace.lines()) loads += line.find("missing.png") != std::string::npos;
  EXPECT_EQ(loads, 1) << "a failed load is not tried again";
  ASSERT_TRUE(d.Click("skin_reset"));
  ASSERT_EQ(main_.received.size(), 1u);
  EXPECT_FALSE(d.IsVisible("skin_status"));
}

TEST_F(SkinFrameTest, OwnPictureIsBroadcastOnlyWhenItIsAPictureWithinTheCap) {
  Open();
  auto* frame = static_cast<kavulo::CSkinFrame*>(CWindowWnd::FromHandle(Chooser()));
  ASSERT_NE(frame, nullptr);
  UiDriver d(&frame->GetPaintManager());

  // A real picture (BMP), a text file, a header claiming 5000 x 5000 pixels, a missing file.
  const unsigned char rgb[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  const std::string bmp = (dir_ / "mine.bmp").string();
  ASSERT_TRUE(stbi_write_bmp(bmp.c_str(), 2, 2, 3, rgb));
  dir_.Write("notes.png", "not a picture");
  constexpr char kHuge[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x13\x88\0\0\x13\x88\x08\x06\0\0\0\0\0\0\0";
  const std::string huge(kHuge, sizeof(kHuge) - 1);
  dir_.Write("huge.png", huge);

  // No file dialog on this desktop: said in the chooser.
  ASSERT_TRUE(d.Click("skin_Custom"));
  EXPECT_TRUE(main_.received.empty());
  EXPECT_EQ(d.Text("skin_status"), "No file chooser on this desktop.");

  Answer(std::nullopt);  // the user cancels
  ASSERT_TRUE(d.Click("skin_Custom"));
  EXPECT_TRUE(main_.received.empty());
  ASSERT_EQ(offered_.filters.size(), 2u);
  EXPECT_EQ(offered_.filters[0].patterns, std::vector<std::string>{"*.png"});
  EXPECT_EQ(offered_.filters[1].patterns, std::vector<std::string>{"*.*"});
  EXPECT_EQ(offered_.default_extension, "png");
  EXPECT_EQ(offered_.initial_name, "*.png");

  for (const char* refused : {"notes.png", "huge.png", "missing.png"}) {
    SCOPED_TRACE(refused);
    Answer((dir_ / refused).string());
    ASSERT_TRUE(d.Click("skin_Custom"));
    EXPECT_TRUE(main_.received.empty());
    EXPECT_EQ(d.Text("skin_status"), "This picture cannot be used.");
  }

  Answer(bmp);
  ASSERT_TRUE(d.Click("skin_Custom"));
  ASSERT_EQ(main_.received.size(), 1u);
  EXPECT_FALSE(main_.received[0].isColour);
  EXPECT_EQ(main_.received[0].image, bmp);
  EXPECT_FALSE(d.IsVisible("skin_status"));
  EXPECT_EQ(Ini("FLAGS"), "<none>");  // an own picture is not written
}

TEST_F(SkinFrameTest, ClosesWhenAnotherWindowTakesTheFocusAndNotOnItsOwnClicks) {
  Open();
  HWND chooser = Chooser();
  ASSERT_NE(chooser, nullptr);
  {
    auto* frame = static_cast<kavulo::CSkinFrame*>(CWindowWnd::FromHandle(chooser));
    UiDriver d(&frame->GetPaintManager());
    d.Click("skin_color");
    d.Pump();
    EXPECT_TRUE(os::IsWindow(chooser));
  }
  // A click on the main window takes the focus away: the chooser closes without a choice.
  ASSERT_TRUE(owner_driver_->Click("body"));
  owner_driver_->Pump();
  EXPECT_FALSE(os::IsWindow(chooser));
  EXPECT_TRUE(main_.received.empty());

  // Another window coming to the front closes it too.
  Open();
  chooser = Chooser();
  ASSERT_NE(chooser, nullptr);
  apptest::OwnerWindow other;
  ASSERT_TRUE(other.Create(nullptr, "other", UI_WNDSTYLE_FRAME, 0));
  os::SetForegroundWindow(other.GetHWND());
  owner_driver_->Pump();
  EXPECT_FALSE(os::IsWindow(chooser));
  os::DestroyWindow(other.GetHWND());
}

TEST_F(SkinFrameTest, AChooserWithoutItsLayoutLeavesNothingBehind) {
  kavulo::test::TempDir empty;
  CPaintManagerUI::SetResourcePath((empty.path().string() + "/").c_str());
  EXPECT_EQ(kavulo::CSkinFrame::Open(owner_.GetHWND(), nullptr), nullptr);
  EXPECT_EQ(Chooser(), nullptr);
}

}  // namespace

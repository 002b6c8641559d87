// Pictures beyond PNG, the pixel cap, and the pointer shape over controls.
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/os/cursor.h"
#include "platform/ui/testing/ui_driver.h"
#include "platform/ui/ui.h"
#include "tests/support/temp_dir.h"
#include "ui_test_util.h"

namespace DuiLib {
namespace {

// A 2 x 1 picture: red, then blue.
const unsigned char kRedBlue[] = {255, 0, 0, 0, 0, 255};

// Two 1 x 1 frames: red shown 100 ms, then green 200 ms (the second with a colour table of its own).
constexpr char kGifBytes[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
    "!\xf9\x04\x00\x0a\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00"
    "!\xf9\x04\x00\x14\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x80\x00\xff\x00\x00\x00\x00\x02\x02\x44\x01\x00"
    ";";
const std::string kTwoFrameGif(kGifBytes, sizeof(kGifBytes) - 1);

// A PNG header that claims 5000 x 5000 pixels, and nothing behind it.
constexpr char kHugePngBytes[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x13\x88\0\0\x13\x88\x08\x06\0\0\0\0\0\0\0";
const std::string kHugePng(kHugePngBytes, sizeof(kHugePngBytes) - 1);

class ImageTest : public ::testing::Test {
 protected:
  kavulo::test::TempDir dir_;
};

TEST_F(ImageTest, JpgBmpAndGifDecodeAsTheirPixels) {
  const std::string jpg = (dir_ / "a.jpg").string(), bmp = (dir_ / "a.bmp").string();
  ASSERT_TRUE(stbi_write_bmp(bmp.c_str(), 2, 1, 3, kRedBlue));
  ASSERT_TRUE(stbi_write_jpg(jpg.c_str(), 2, 1, 3, kRedBlue, 100));
  auto b = UiImage::Load(bmp);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 2);
  EXPECT_EQ(b->Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(b->Pixel(1, 0), 0xFF0000FFu);
  EXPECT_FALSE(b->alpha);
  auto j = UiImage::Load(jpg);
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(j->height, 1);
  EXPECT_GT((j->Pixel(0, 0) >> 16) & 0xFF, 0x80u);  // lossy, but red stays red

  dir_.Write("two.gif", kTwoFrameGif);
  const std::string gif = (dir_ / "two.gif").string();
  std::vector<std::unique_ptr<UiImage>> frames;
  std::vector<int> delays;
  ASSERT_TRUE(UiImage::LoadFrames(gif, &frames, &delays));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0]->Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(frames[1]->Pixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(delays, (std::vector<int>{100, 200}));
  auto first = UiImage::Load(gif);  // a single picture is the first frame
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Pixel(0, 0), 0xFFFF0000u);
  ASSERT_TRUE(UiImage::LoadFrames(bmp, &frames, &delays));
  EXPECT_EQ(frames.size(), 1u);
}

TEST_F(ImageTest, MaskColourBecomesClear) {
  const std::string bmp = (dir_ / "m.bmp").string();
  ASSERT_TRUE(stbi_write_bmp(bmp.c_str(), 2, 1, 3, kRedBlue));
  auto img = UiImage::Load(bmp, 0xFF0000FF);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->Pixel(1, 0), 0u);
  EXPECT_EQ(img->Pixel(0, 0), 0xFFFF0000u);
  EXPECT_TRUE(img->alpha);
}

TEST_F(ImageTest, WhatIsNoPictureOrTooLargeIsRefusedFromItsHeader) {
  dir_.Write("text.png", "just text");
  dir_.Write("huge.png", kHugePng);
  dir_.Write("cut.gif", kTwoFrameGif.substr(0, 20));
  const std::string bmp = (dir_ / "ok.bmp").string();
  ASSERT_TRUE(stbi_write_bmp(bmp.c_str(), 2, 1, 3, kRedBlue));
  struct Case {
    const char* name;
    UiImage::Check check;
  };
  for (const Case& c : {Case{"text.png", UiImage::Check::NotAPicture}, Case{"huge.png", UiImage::Check::TooLarge},
                        Case{"missing.jpg", UiImage::Check::Unreadable}, Case{"ok.bmp", UiImage::Check::Ok}}) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir_ / c.name).string();
    EXPECT_EQ(UiImage::CheckPicture(path), c.check);
    EXPECT_EQ(UiImage::Load(path) != nullptr, c.check == UiImage::Check::Ok);
  }
  int w = 0, h = 0;
  UiImage::CheckPicture((dir_ / "huge.png").string(), &w, &h);
  EXPECT_EQ(w, 5000);
  EXPECT_EQ(h, 5000);
  EXPECT_EQ(UiImage::Load((dir_ / "cut.gif").string()), nullptr);
}

// A GIF of `frames` 1 x 1 images on a `side` x `side` screen: a few bytes that decode to
// side * side pixels per frame.
std::string TinyFramesGif(int side, int frames) {
  std::string gif = "GIF89a";
  gif += {static_cast<char>(side & 0xFF), static_cast<char>(side >> 8), static_cast<char>(side & 0xFF),
          static_cast<char>(side >> 8)};
  gif += std::string("\x80\x00\x00\xff\x00\x00\x00\x00\x00", 9);
  for (int i = 0; i < frames; ++i) gif += std::string(",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 15);
  return gif + ";";
}

// Peak memory (MB) a child process added while loading the frames; 255 when it crashed.
int LoadFramesPeakGrowthMb(const std::string& path, bool* loaded) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return 255;
  pid_t child = fork();
  if (child == 0) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    std::vector<std::unique_ptr<UiImage>> frames;
    std::vector<int> delays;
    const char ok = UiImage::LoadFrames(path, &frames, &delays) ? 1 : 0;
    getrusage(RUSAGE_SELF, &after);
    [[maybe_unused]] ssize_t n = write(pipe_fds[1], &ok, 1);
    _exit(static_cast<int>(std::min<long>((after.ru_maxrss - before.ru_maxrss) / 1024, 254)));
  }
  close(pipe_fds[1]);
  char ok = 0;
  *loaded = read(pipe_fds[0], &ok, 1) == 1 && ok == 1;
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// The frames' total is checked from the blocks before anything is decoded.
TEST_F(ImageTest, AnimationAboveTheCapIsRefusedBeforeDecoding) {
  dir_.Write("within.gif", TinyFramesGif(1024, 16));  // 16 M pixels: the cap
  dir_.Write("above.gif", TinyFramesGif(1024, 60));   // 60 M pixels
  std::vector<std::unique_ptr<UiImage>> frames;
  std::vector<int> delays;
  ASSERT_TRUE(UiImage::LoadFrames((dir_ / "within.gif").string(), &frames, &delays));
  EXPECT_EQ(frames.size(), 16u);
  EXPECT_EQ(frames[15]->width, 1024);
  bool loaded = true;
  EXPECT_LT(LoadFramesPeakGrowthMb((dir_ / "above.gif").string(), &loaded), 32);
  EXPECT_FALSE(loaded);
}

TEST_F(ImageTest, LayoutsShowJpgPictures) {
  ASSERT_TRUE(stbi_write_jpg((dir_ / "bg.jpg").c_str(), 2, 1, 3, kRedBlue, 100));
  uitest::LayoutFolder folder(dir_.path().string() + "/");
  CPaintManagerUI pm;
  CDialogBuilder builder;
  CControlUI* root = builder.Create("<Window size=\"40,20\"><Control name=\"pic\" bkimage=\"bg.jpg\"/></Window>",
                                    STRINGorID(""), nullptr, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  const std::string png = (dir_ / "out.png").string();
  ASSERT_TRUE(pm.RenderToPng(png));
  auto img = UiImage::LoadPng(png);
  ASSERT_NE(img, nullptr);
  EXPECT_GT((img->Pixel(5, 10) >> 16) & 0xFF, 0x80u);  // the red half, stretched
  EXPECT_GT(img->Pixel(35, 10) & 0xFF, 0x80u);         // the blue half
}

// A control that asks for the hand over it, as the picture buttons of the program do.
class HandControl : public CControlUI {
 public:
  UINT GetControlFlags() const override { return UIFLAG_SETCURSOR; }
  void DoEvent(TEventUI& event) override {
    if (event.Type == UIEVENT_SETCURSOR) {
      os::SetCursor(os::LoadCursor(nullptr, os::IDC_HAND));
      return;
    }
    CControlUI::DoEvent(event);
  }
};

TEST(CursorShapeTest, ThePointerTakesTheShapeTheControlUnderItAsksFor) {
  CPaintManagerUI pm;
  auto* root = new CHorizontalLayoutUI;
  auto* hand = new HandControl;
  hand->SetName("hand");
  auto* plain = new CControlUI;
  plain->SetName("plain");
  root->Add(hand);
  root->Add(plain);
  pm.AttachDialog(root);
  pm.SetClientSize(SIZE{100, 20});
  testing::UiDriver d(&pm);
  ASSERT_TRUE(d.Hover("hand"));
  EXPECT_EQ(os::GetCursor(), os::LoadCursor(nullptr, os::IDC_HAND));
  ASSERT_TRUE(d.Hover("plain"));
  EXPECT_EQ(os::GetCursor(), os::LoadCursor(nullptr, os::IDC_ARROW));
}

}  // namespace
}  // namespace DuiLib

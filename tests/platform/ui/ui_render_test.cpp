// Painting: image descriptions on the recording canvas, and whole windows rendered to PNG.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/trace.h"
#include "platform/ui/testing/ui_driver.h"
#include "tests/platform/ui/ui_test_util.h"
#include "tests/support/temp_dir.h"

using namespace DuiLib;
using Op = CRecordingCanvas::Op;

namespace {

// A 20x10 picture: left half red, right half blue, with a magenta pixel at (0,0).
void WriteTestImage(const std::string& path) {
  CCairoCanvas c(20, 10);
  c.FillRect(MakeRect(0, 0, 10, 10), 0xFFFF0000);
  c.FillRect(MakeRect(10, 0, 20, 10), 0xFF0000FF);
  c.FillRect(MakeRect(0, 0, 1, 1), 0xFFFF00FF);
  ASSERT_TRUE(c.WritePng(path));
}

class RenderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteTestImage((dir_ / "img.png").string());
    CPaintManagerUI::SetResourcePath(dir_.path().c_str());
  }
  void TearDown() override { CPaintManagerUI::SetResourcePath(""); }
  kavulo::test::TempDir dir_;
  CPaintManagerUI pm_;
  CRecordingCanvas canvas_;
  const RECT all_ = MakeRect(0, 0, 1000, 1000);
};

TEST_F(RenderFixture, DescriptionPartsReachTheCanvas) {
  TDrawInfo info;
  info.Parse(
      "file='img.png' source='10,0,20,10' dest='5,5,15,15' fade='128' corner='1,1,1,1' hole='true' "
      "xtiled='true' mask='#FFFF00FF'");
  EXPECT_EQ(info.sImageName, "img.png");
  EXPECT_EQ(uitest::S(info.rcSource), "10,0,20,10");
  EXPECT_TRUE(info.bDestSet);
  EXPECT_EQ(info.uFade, 128);
  EXPECT_TRUE(info.bHole);
  EXPECT_TRUE(info.bTiledX);
  EXPECT_FALSE(info.bTiledY);
  EXPECT_EQ(info.dwMask, 0xFFFF00FFu);
  TDrawInfo bare;
  bare.Parse("img.png", "source='0,0,5,5'");
  EXPECT_EQ(bare.sImageName, "img.png");
  EXPECT_EQ(uitest::S(bare.rcSource), "0,0,5,5");

  ASSERT_TRUE(CRenderEngine::DrawImageString(&canvas_, &pm_, MakeRect(100, 100, 140, 120), all_,
                                             "file='img.png' source='10,0,20,10' dest='5,5,15,15' fade='128'"));
  auto images = canvas_.Find(Op::Image);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(uitest::S(images[0].rc), "105,105,115,115");
  EXPECT_EQ(uitest::S(images[0].src), "10,0,20,10");
  EXPECT_EQ(images[0].alpha, 128);
}

TEST_F(RenderFixture, ManagerGivesTheDrawInformationOfADescription) {
  TDrawInfo info = pm_.GetDrawInfo("file='img.png' dest='1,2,11,12' source='0,0,5,5'", "fade='40'");
  EXPECT_EQ(info.sImageName, "img.png");
  EXPECT_TRUE(info.bDestSet);
  EXPECT_EQ(uitest::S(info.rcDest), "1,2,11,12");
  EXPECT_EQ(uitest::S(info.rcSource), "0,0,5,5");
  EXPECT_EQ(info.uFade, 40);
  // Without the modifier the description's own values; a bare name is the file itself.
  EXPECT_EQ(pm_.GetDrawInfo("file='img.png' dest='1,2,11,12' source='0,0,5,5'").uFade, 255);
  EXPECT_EQ(pm_.GetDrawInfo("common/a.png").sImageName, "common/a.png");
  EXPECT_FALSE(pm_.GetDrawInfo("common/a.png").bDestSet);
}

TEST_F(RenderFixture, HtmlTextIsDrawnAsItsPlainText) {
  CRenderEngine::DrawHtmlText(&canvas_, &pm_, MakeRect(0, 0, 100, 20), "{b}Home{/b} <i>page</i>{a}!{/a}", 0xFF112233,
                              -1, DT_SINGLELINE | DT_CENTER);
  auto texts = canvas_.Find(Op::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Home page!");
  EXPECT_EQ(texts[0].color, 0xFF112233u);
  EXPECT_EQ(texts[0].style, DT_SINGLELINE | DT_CENTER);
}

TEST_F(RenderFixture, CornersHolesAndTiling) {
  RECT item = MakeRect(0, 0, 40, 20);
  CRenderEngine::DrawImageString(&canvas_, &pm_, item, all_, "file='img.png' corner='2,2,2,2'");
  EXPECT_EQ(canvas_.Find(Op::Image).size(), 9u);
  canvas_.Clear();
  CRenderEngine::DrawImageString(&canvas_, &pm_, item, all_, "file='img.png' corner='2,2,2,2' hole='true'");
  EXPECT_EQ(canvas_.Find(Op::Image).size(), 8u);
  canvas_.Clear();
  // Without corners the whole picture is the centre: 40 wide tiles of 20 -> 2 copies.
  CRenderEngine::DrawImageString(&canvas_, &pm_, item, all_, "file='img.png' xtiled='true'");
  auto tiles = canvas_.Find(Op::Image);
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_EQ(uitest::S(tiles[1].rc), "20,0,40,20");
  canvas_.Clear();
  // Nothing outside the paint rectangle.
  EXPECT_TRUE(CRenderEngine::DrawImageString(&canvas_, &pm_, item, MakeRect(500, 500, 600, 600), "img.png"));
  EXPECT_TRUE(canvas_.Find(Op::Image).empty());
}

TEST_F(RenderFixture, MissingImagesAndUnsafeNamesDrawNothing) {
  kavulo::TraceCapture trace;
  EXPECT_FALSE(CRenderEngine::DrawImageString(&canvas_, &pm_, MakeRect(0, 0, 10, 10), all_, "nothere.png"));
  EXPECT_FALSE(CRenderEngine::DrawImageString(&canvas_, &pm_, MakeRect(0, 0, 10, 10), all_, "..\\secret.png"));
  EXPECT_FALSE(CRenderEngine::DrawImageString(&canvas_, &pm_, MakeRect(0, 0, 10, 10), all_, ""));
  EXPECT_TRUE(canvas_.entries().empty());
  EXPECT_TRUE(trace.Contains("nothere.png"));
}

// A picture that failed to load is not read again on every repaint; a removal lets it be tried
// again (a file that came meanwhile then loads).
TEST_F(RenderFixture, AFailedLoadIsRememberedUntilTheImageIsRemoved) {
  kavulo::TraceCapture trace;
  EXPECT_EQ(pm_.GetImageEx("late.png"), nullptr);
  ASSERT_TRUE(trace.Contains("late.png"));
  WriteTestImage((dir_ / "late.png").string());
  trace.Clear();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pm_.GetImageEx("late.png"), nullptr);
  EXPECT_FALSE(trace.Contains("late.png")) << "no new attempt";
  pm_.RemoveImage("late.png");
  EXPECT_NE(pm_.GetImageEx("late.png"), nullptr);
  pm_.RemoveAllImages();
  EXPECT_EQ(pm_.GetImageEx("gone.png"), nullptr);
  WriteTestImage((dir_ / "gone.png").string());
  pm_.RemoveAllImages();
  EXPECT_NE(pm_.GetImageEx("gone.png"), nullptr);
}

TEST_F(RenderFixture, MaskAndCache) {
  const UiImage* plain = pm_.GetImageEx("img.png");
  const UiImage* masked = pm_.GetImageEx("img.png", nullptr, 0xFFFF00FF);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(masked, nullptr);
  EXPECT_EQ(plain, pm_.GetImageEx("img.png"));
  EXPECT_EQ(plain->Pixel(0, 0), 0xFFFF00FFu);
  EXPECT_EQ(masked->Pixel(0, 0), 0u);
  EXPECT_EQ(masked->Pixel(1, 0), 0xFFFF0000u);
  EXPECT_EQ(pm_.GetImageCount(), 2);
  pm_.RemoveImage("img.png");
  EXPECT_EQ(pm_.GetImageCount(), 0);
}

TEST_F(RenderFixture, ColourChangedImageTakesTheOverlayColour) {
  // Red 0x11, blue 0x22, green 0x33 in the overlay's packing; full level.
  ASSERT_TRUE(CRenderEngine::DrawImageString(&canvas_, &pm_, MakeRect(0, 0, 20, 10), all_, "img.png", nullptr, 0x332211,
                                             255, 1));
  auto images = canvas_.Find(Op::Image);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].first_pixel, 0xFF113322u);  // ARGB: R 11, G 33, B 22
  canvas_.Clear();
  // Off: the plain picture.
  CRenderEngine::DrawImageString(&canvas_, &pm_, MakeRect(0, 0, 20, 10), all_, "img.png", nullptr, 0x332211, 255, 0);
  EXPECT_EQ(canvas_.Find(Op::Image)[0].first_pixel, 0xFFFF00FFu);
  // Half level halves the alpha.
  auto tinted = CRenderEngine::TintImage(*pm_.GetImageEx("img.png"), 0xFFFFFF, 128);
  EXPECT_EQ(tinted->Pixel(5, 5) >> 24, 128u);
}

TEST_F(RenderFixture, ButtonStateImagesFollowTheMouse) {
  CDialogBuilder b;
  CControlUI* root = b.Create(
      "<Window size=\"100,50\"><HorizontalLayout><Button name=\"b\" normalimage=\"file='img.png' source='0,0,10,10'\" "
      "hotimage=\"file='img.png' source='10,0,20,10'\" pushedimage=\"file='img.png' source='5,0,15,10'\"/>"
      "</HorizontalLayout></Window>",
      STRINGorID(""), nullptr, &pm_);
  pm_.AttachDialog(root);
  DuiLib::testing::UiDriver d(&pm_);
  auto source_painted = [&] {
    canvas_.Clear();
    pm_.Paint(&canvas_);
    auto images = canvas_.Find(Op::Image);
    return images.empty() ? std::string() : uitest::S(images[0].src);
  };
  EXPECT_EQ(source_painted(), "0,0,10,10");
  d.Hover("b");
  EXPECT_EQ(source_painted(), "10,0,20,10");
  d.MoveTo(POINT{50, 25});
  LRESULT result = 0;
  pm_.MessageHandler(os::WM_LBUTTONDOWN, 0, MAKELPARAM(50, 25), result);
  EXPECT_EQ(source_painted(), "5,0,15,10");
}

// A row of a program: the base background, then a frame while hot and unselected.
class FramedRow : public CListContainerElementUI {
 public:
  void DrawItemBk(HDC hDC, const RECT& rcItem) override {
    CListContainerElementUI::DrawItemBk(hDC, rcItem);
    auto* list = static_cast<CListUI*>(GetOwner()->GetInterface("List"));
    if (!IsSelected() && IsHot() && !list->GetHotItemImage().IsEmpty())
      CRenderEngine::DrawRect(hDC, rcItem, 1, list->GetItemDisabledBkColor());
  }
};

TEST_F(RenderFixture, RowsDrawTheirBackgroundThroughAnOverridableSlot) {
  CDialogBuilder b;
  CControlUI* root = b.Create(
      "<Window size=\"100,60\"><List name=\"list\" itemhotbkcolor=\"#FF00FF00\" itemselectedbkcolor=\"#FF0000FF\" "
      "itemdisabledbkcolor=\"#FF123456\" itemhotimage=\"file='img.png' source='10,0,20,10'\">"
      "<ListLabelElement name=\"plain\" text=\"p\" height=\"20\"/></List></Window>",
      STRINGorID(""), nullptr, &pm_);
  ASSERT_NE(root, nullptr);
  pm_.AttachDialog(root);
  auto* list = static_cast<CListUI*>(pm_.FindControl("list")->GetInterface("List"));
  auto* row = new FramedRow;
  row->SetName("framed");
  row->SetFixedHeight(20);
  ASSERT_TRUE(list->Add(row));
  DuiLib::testing::UiDriver d(&pm_);
  auto paint = [&] {
    canvas_.Clear();
    pm_.Paint(&canvas_);
  };
  ASSERT_TRUE(d.Hover("framed"));
  paint();
  const std::string rc = uitest::S(row->GetPos());
  bool hot_fill = false;
  for (auto& e : canvas_.Find(Op::FillRect)) hot_fill |= uitest::S(e.rc) == rc && e.color == 0xFF00FF00u;
  EXPECT_TRUE(hot_fill);
  auto images = canvas_.Find(Op::Image);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(uitest::S(images[0].rc), rc);
  auto frames = canvas_.Find(Op::StrokeRect);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].color, 0xFF123456u);
  // Selected: the list's selected colour, no hot image and no frame.
  ASSERT_TRUE(d.SelectListItem("list", 1));
  paint();
  EXPECT_TRUE(canvas_.Find(Op::StrokeRect).empty());
  EXPECT_TRUE(canvas_.Find(Op::Image).empty());
  bool selected_fill = false;
  for (auto& e : canvas_.Find(Op::FillRect)) selected_fill |= uitest::S(e.rc) == rc && e.color == 0xFF0000FFu;
  EXPECT_TRUE(selected_fill);
}

TEST_F(RenderFixture, WindowRendersToPngWithControlsAtTheirPlaces) {
  CDialogBuilder b;
  CControlUI* root = b.Create(
      "<Window size=\"120,80\"><VerticalLayout bkcolor=\"#FF336699\">"
      "<HorizontalLayout height=\"20\" bkcolor=\"#FF00FF00\"/>"
      "<Control name=\"pic\" float=\"true\" pos=\"40,30,60,40\" bkimage=\"img.png\"/>"
      "<Control name=\"border\" float=\"true\" pos=\"80,30,110,70\" bordersize=\"2\" bordercolor=\"#FFFFFF00\"/>"
      "<Label name=\"l\" float=\"true\" pos=\"0,50,70,80\" text=\"Hi\" textcolor=\"#FF000000\" bkcolor=\"#FFFFFFFF\" "
      "font=\"0\"/>"
      "</VerticalLayout></Window>",
      STRINGorID(""), nullptr, &pm_);
  ASSERT_NE(root, nullptr);
  pm_.AttachDialog(root);
  pm_.AddFont(0, "sans-serif", 20, true, false, false);
  std::string png = (dir_ / "window.png").string();
  ASSERT_TRUE(pm_.RenderToPng(png));
  auto img = UiImage::LoadPng(png);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->width, 120);
  EXPECT_EQ(img->height, 80);
  EXPECT_EQ(img->Pixel(5, 5), 0xFF00FF00u);    // the green bar
  EXPECT_EQ(img->Pixel(5, 30), 0xFF336699u);   // the background
  EXPECT_EQ(img->Pixel(40, 30), 0xFFFF00FFu);  // the picture's marked corner
  EXPECT_EQ(img->Pixel(45, 35), 0xFFFF0000u);  // its red half
  EXPECT_EQ(img->Pixel(55, 35), 0xFF0000FFu);  // its blue half
  EXPECT_EQ(img->Pixel(61, 35), 0xFF336699u);  // just beyond it
  EXPECT_EQ(img->Pixel(80, 50), 0xFFFFFF00u);  // the border
  EXPECT_EQ(img->Pixel(95, 50), 0xFF336699u);  // inside the border
  int dark = 0;
  for (int y = 50; y < 80; ++y)
    for (int x = 0; x < 70; ++x)
      if ((img->Pixel(x, y) & 0xFF) < 0x80) ++dark;
  EXPECT_GT(dark, 20);  // the text left ink on the white label
}

TEST(UiRender, PiesAndEllipsesAreFilledOnTheRaster) {
  CCairoCanvas c(100, 100);
  c.FillRect(MakeRect(0, 0, 100, 100), 0xFFFFFFFF);
  // A quarter from 0 degrees clockwise: the lower right quadrant.
  CRenderEngine::FillPie(&c, MakeRect(0, 0, 100, 100), 0, 90, 0xFFFF0000);
  EXPECT_EQ(c.GetPixel(70, 70), 0xFFFF0000u);
  EXPECT_EQ(c.GetPixel(30, 70), 0xFFFFFFFFu);
  EXPECT_EQ(c.GetPixel(70, 30), 0xFFFFFFFFu);
  CRenderEngine::FillEllipse(&c, MakeRect(0, 0, 40, 40), 0xFF0000FF);
  EXPECT_EQ(c.GetPixel(20, 20), 0xFF0000FFu);
  EXPECT_EQ(c.GetPixel(1, 1), 0xFFFFFFFFu);  // outside the circle
  // The edge is anti-aliased: some pixel on it is a blend.
  bool blended = false;
  for (int x = 0; x < 40 && !blended; ++x) {
    DWORD p = c.GetPixel(x, 6);
    blended = p != 0xFF0000FFu && p != 0xFFFFFFFFu;
  }
  EXPECT_TRUE(blended);
  // A negative sweep goes the other way.
  CRenderEngine::FillPie(&c, MakeRect(0, 0, 100, 100), 0, -90, 0xFF00FF00);
  EXPECT_EQ(c.GetPixel(70, 30), 0xFF00FF00u);
}

// A new canvas is transparent; a repaint clears its rectangle first: exactly that rectangle,
// cut to the canvas, for a small canvas and for one whose pages are mapped at once; what is
// drawn after lands as usual.
TEST(UiRender, ClearEmptiesItsRectangleOnlyAndLaterDrawingShows) {
  for (const auto& [w, h] : {std::pair{30, 20}, std::pair{800, 572}}) {
    SCOPED_TRACE(w);
    CCairoCanvas c(w, h);
    EXPECT_EQ(c.GetPixel(0, 0), 0u);  // new: transparent, so a first paint need not clear it
    EXPECT_EQ(c.GetPixel(w - 1, h - 1), 0u);
    c.FillRect(MakeRect(0, 0, w, h), 0xFF336699);
    EXPECT_EQ(c.GetPixel(5, 5), 0xFF336699u);  // read once, so the clear must tell the canvas
    c.Clear(MakeRect(4, 3, w + 50, 9));
    EXPECT_EQ(c.GetPixel(4, 3), 0u);
    EXPECT_EQ(c.GetPixel(w - 1, 8), 0u);
    EXPECT_EQ(c.GetPixel(3, 3), 0xFF336699u);
    EXPECT_EQ(c.GetPixel(4, 2), 0xFF336699u);
    EXPECT_EQ(c.GetPixel(4, 9), 0xFF336699u);
    c.Clear(MakeRect(-10, -10, -1, -1));  // wholly outside: nothing
    EXPECT_EQ(c.GetPixel(0, 0), 0xFF336699u);
    c.FillRect(MakeRect(5, 4, 7, 6), 0xFFFF0000);
    EXPECT_EQ(c.GetPixel(5, 4), 0xFFFF0000u);
    EXPECT_EQ(c.GetPixel(8, 4), 0u);
  }
}

TEST(UiRender, LongTextsEndWithAnEllipsisAtACharacterBoundary) {
  TFontInfo font;
  font.iSize = 14;
  EXPECT_EQ(EllipsizeText("short", font, 500), "short");
  std::string cut = EllipsizeText("ééééééééééééééééééééééé", font, 60);
  EXPECT_LE(MeasureText(cut, font).cx, 60);
  ASSERT_GE(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  std::string body = cut.substr(0, cut.size() - 3);
  EXPECT_EQ(body.size() % 2, 0u);  // whole two-byte characters only
  EXPECT_EQ(EllipsizeText("abc", font, 0), "...");
}

// A wrapped text that ends with an ellipsis shows whole lines only; without the ellipsis the
// next line shows cut by the rectangle.
TEST(UiRender, WrappedTextWithAnEllipsisShowsWholeLinesOnly) {
  TFontInfo font;
  font.iSize = 14;
  const int line = MeasureText("Hg", font).cy;
  ASSERT_GT(line, 0);
  const RECT rc = MakeRect(0, 0, 120, line * 3 / 2);
  auto ink_rows = [&](UINT style, int from, int to) {
    CCairoCanvas c(120, 2 * line);
    c.FillRect(MakeRect(0, 0, 120, 2 * line), 0xFFFFFFFF);
    c.DrawText(rc, "alpha beta gamma delta epsilon zeta eta theta", font, 0xFF000000, style);
    int rows = 0;
    for (int y = from; y < to; ++y)
      for (int x = 0; x < 120; ++x)
        if ((c.GetPixel(x, y) & 0xFF) < 0x80) {
          ++rows;
          break;
        }
    return rows;
  };
  EXPECT_GT(ink_rows(DT_WORDBREAK | DT_END_ELLIPSIS, 0, line), 0);
  EXPECT_EQ(ink_rows(DT_WORDBREAK | DT_END_ELLIPSIS, line, rc.bottom), 0);
  EXPECT_GT(ink_rows(DT_WORDBREAK, line, rc.bottom), 0);
}

TEST(UiRender, RecordingCanvasKeepsTheOrderOfThePaintSlots) {
  CPaintManagerUI pm;
  CDialogBuilder b;
  pm.AttachDialog(
      b.Create("<Window size=\"50,50\"><Progress name=\"p\" value=\"50\" bkcolor=\"#FF111111\" forecolor=\"#FF222222\" "
               "bordersize=\"1\" bordercolor=\"#FF333333\" text=\"t\"/></Window>",
               STRINGorID(""), nullptr, &pm));
  CRecordingCanvas canvas;
  pm.Paint(&canvas);
  std::vector<std::string> seen;
  for (const auto& e : canvas.entries()) {
    if (e.op == Op::FillRect) seen.push_back("fill:" + uitest::S(e.rc));
    if (e.op == Op::Text) seen.push_back("text");
    if (e.op == Op::StrokeRect) seen.push_back("border");
  }
  EXPECT_THAT(seen, ::testing::ElementsAre("fill:0,0,50,50", "fill:0,0,25,50", "text", "border"));
}

// While it has the focus, an edit keeps the end of a text wider than itself in view, and a whole
// selection shows behind the text, so that a user sees that typing replaces it.
TEST(UiRender, AFocusedEditShowsTheEndOfItsTextAndAWholeSelection) {
  CPaintManagerUI pm;
  CDialogBuilder b;
  pm.AttachDialog(
      b.Create("<Window size=\"120,30\"><Edit name=\"e\" focusbordercolor=\"#FF2EC4B6\" "
               "textcolor=\"#FFE8EAED\"/></Window>",
               STRINGorID(""), nullptr, &pm));
  auto* edit = static_cast<CEditUI*>(pm.FindControl("e")->GetInterface("Edit"));
  ASSERT_NE(edit, nullptr);
  const std::string long_text = "/home/user/a/folder/deep/below/with/a/long/name.png";
  struct Case {
    std::string text;
    bool focus, select_all;
    bool right_aligned, selection;
  };
  const Case cases[] = {
      {long_text, false, false, false, false}, {long_text, true, false, true, false},
      {long_text, true, true, true, true},     {"short", true, true, false, true},
      {"short", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + (c.focus ? " focused" : "") + (c.select_all ? " selected" : ""));
    edit->SetText(c.text.c_str());
    if (c.focus)
      edit->SetFocus();
    else
      pm.SetFocus(nullptr);
    edit->SetSel(c.select_all ? 0 : -1, -1);
    CRecordingCanvas canvas;
    pm.Paint(&canvas);
    const auto texts = canvas.Find(Op::Text, c.text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ((texts[0].style & DT_RIGHT) != 0, c.right_aligned);
    const auto fills = canvas.Find(Op::FillRect);
    const bool selection = std::any_of(fills.begin(), fills.end(), [](const CRecordingCanvas::Entry& e) {
      return (e.color & 0xFFFFFF) == 0x2EC4B6 && (e.color >> 24) < 0xFF;
    });
    EXPECT_EQ(selection, c.selection);
  }
}

}  // namespace

// The game-mode card: which zone a click lands in, what each kind of card sends, and how its
// pictures and colours are drawn.
#include "controls/wp_button.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "controls/register_controls.h"
#include "platform/ui/testing/ui_driver.h"
#include "platform/ui/ui.h"
#include "tests/support/temp_dir.h"

using namespace DuiLib;
using Op = CRecordingCanvas::Op;

namespace {

POINT Inside(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class CardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCustomControls();
    CCairoCanvas c(10, 10);
    c.FillRect(MakeRect(0, 0, 10, 10), 0xFFFF0000);
    ASSERT_TRUE(c.WritePng((dir_ / "skin_pic.png").string()));
    ASSERT_TRUE(c.WritePng((outside_ / "own_pic.png").string()));
    CPaintManagerUI::SetResourcePath(dir_.path().c_str());
    const std::string xml =
        "<Window size=\"400,400\"><HorizontalLayout name=\"root\"><WPButton name=\"card\" width=\"222\" "
        "height=\"322\"/></HorizontalLayout></Window>";
    CDialogBuilder builder;
    CControlUI* root = builder.Create(STRINGorID(xml.c_str()), STRINGorID(""), nullptr, &pm_);
    ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage();
    pm_.AttachDialog(root);
    pm_.SetClientSize(SIZE{400, 400});
    pm_.UpdateLayout();
    card_ = static_cast<CWPButton*>(pm_.FindControl("card")->GetInterface("WPButton"));
    ASSERT_NE(card_, nullptr);
  }
  void TearDown() override { CPaintManagerUI::SetResourcePath(""); }
  // What a click at `pt` sends, with the card as sender.
  std::vector<std::string> ClickAt(POINT pt) {
    DuiLib::testing::UiDriver d(&pm_);
    d.ClickAt(pt);
    std::vector<std::string> out;
    for (const std::string& line : d.Log())
      if (line.rfind("click", 0) == 0) out.push_back(line);
    return out;
  }
  std::vector<CRecordingCanvas::Entry> Paint(Op op) {
    CRecordingCanvas canvas;
    card_->DoPaint(&canvas, card_->GetPos());
    return canvas.Find(op);
  }

  kavulo::test::TempDir dir_, outside_;
  CPaintManagerUI pm_;
  CWPButton* card_ = nullptr;
};

TEST_F(CardTest, EachZoneSendsItsNoticeByCardKind) {
  using V = std::vector<std::string>;
  struct Case {
    int type;
    RECT (CWPButton::*zone)() const;
    V sent;
  };
  const Case cases[] = {
      {CWPButton::kGameModeCard, &CWPButton::RemoveZone, V{"click_wpremove:card"}},
      {CWPButton::kGameModeCard, &CWPButton::EditZone, V{"click_wpedit:card"}},
      {CWPButton::kGameModeCard, &CWPButton::SelectZone, V{"click:card"}},
      {CWPButton::kGameModeCard, &CWPButton::SwatchZone, V{"click_wpselect:card"}},
      {CWPButton::kSpecialCard, &CWPButton::RemoveZone, V{}},
      {CWPButton::kSpecialCard, &CWPButton::EditZone, V{"click_wpedit:card"}},
      {CWPButton::kSpecialCard, &CWPButton::SelectZone, V{"click:card"}},
      {CWPButton::kAddCard, &CWPButton::SwatchZone, V{"click_wpadd:card"}},
      {CWPButton::kAddCard, &CWPButton::EditZone, V{}},
      {CWPButton::kAddCard, &CWPButton::SelectZone, V{"click_wpadd:card"}},
  };
  for (const Case& c : cases) {
    card_->SetCardType(c.type);
    EXPECT_EQ(ClickAt(Inside((card_->*c.zone)())), c.sent) << "type " << c.type;
  }
  // Between the zones: the top edge of a card holds none.
  card_->SetCardType(CWPButton::kGameModeCard);
  const RECT pos = card_->GetPos();
  EXPECT_EQ(ClickAt(POINT{pos.left + 5, pos.top + 10}), V{});
}

TEST_F(CardTest, APressReleasedOutsideTheCardSendsNothing) {
  card_->SetCardType(CWPButton::kGameModeCard);
  DuiLib::testing::UiDriver d(&pm_);
  const RECT pos = card_->GetPos();
  ASSERT_TRUE(d.Drag(Inside(card_->PictureZone()), POINT{pos.right + 50, pos.top + 50}));
  for (const std::string& line : d.Log()) EXPECT_NE(line.rfind("click", 0), 0u) << line;
}

TEST_F(CardTest, ABlankCardIsHiddenAndDisabled) {
  card_->SetCardType(CWPButton::kGameModeCard);
  EXPECT_TRUE(card_->IsEnabled());
  card_->SetCardType(CWPButton::kBlank);
  EXPECT_FALSE(card_->IsVisible());
  EXPECT_FALSE(card_->IsEnabled());
  card_->SetVisible(true);
  pm_.UpdateLayout();
  EXPECT_EQ(ClickAt(Inside(card_->PictureZone())), std::vector<std::string>{});
}

// A card of another size than 222 x 322 scales its zones by the smaller of its two ratios to
// that size: a card of the same proportions keeps a square picture, and no zone leaves the card.
TEST_F(CardTest, ZonesFollowTheCardsSize) {
  struct Case {
    int width, height;
    RECT picture;  // relative to the card
  };
  const Case cases[] = {
      {222, 322, {10, 40, 212, 242}},
      {111, 161, {5, 20, 106, 121}},
      {113, 164, {5, 20, 108, 123}},
      {222, 161, {5, 20, 217, 121}},  // wider than the design: the height sets the scale
  };
  for (const Case& c : cases) {
    card_->SetFixedWidth(c.width);
    card_->SetFixedHeight(c.height);
    pm_.UpdateLayout();
    const RECT card = card_->GetPos();
    ASSERT_EQ(card.right - card.left, c.width);
    const RECT p = card_->PictureZone();
    EXPECT_TRUE((RECT{p.left - card.left, p.top - card.top, p.right - card.left, p.bottom - card.top} == c.picture))
        << c.width << "x" << c.height << ": " << p.left - card.left << "," << p.top - card.top << ","
        << p.right - card.left << "," << p.bottom - card.top;
    for (RECT (CWPButton::*zone)() const : {&CWPButton::OverlayZone, &CWPButton::RemoveZone, &CWPButton::EditZone,
                                            &CWPButton::SelectZone, &CWPButton::NameZone, &CWPButton::SwatchZone}) {
      const RECT z = (card_->*zone)();
      EXPECT_TRUE(z.left >= card.left && z.top >= card.top && z.right <= card.right && z.bottom <= card.bottom &&
                  z.left < z.right && z.top < z.bottom)
          << c.width << "x" << c.height;
    }
  }
}

TEST_F(CardTest, PicturesComeFromTheSkinOrFromTheirOwnPath) {
  card_->SetCardType(CWPButton::kGameModeCard);
  EXPECT_TRUE(IsImageInResourcePath("skin_pic.png"));
  EXPECT_FALSE(IsImageInResourcePath("missing.png"));
  EXPECT_FALSE(IsImageInResourcePath("C:/skin_pic.png"));
  const std::string own = (outside_ / "own_pic.png").string();
  EXPECT_FALSE(IsImageInResourcePath(own.c_str()));
  for (const std::string& picture : {std::string("skin_pic.png"), own}) {
    card_->SetGameImage(picture.c_str());
    const auto images = Paint(Op::Image);
    ASSERT_EQ(images.size(), 1u) << picture;
    EXPECT_TRUE(images[0].rc == card_->PictureZone()) << picture;
  }
  card_->SetGameImage("missing.png");
  EXPECT_TRUE(Paint(Op::Image).empty());
}

TEST_F(CardTest, NameSwatchAndMarkAreDrawnTheColourIndicatorIsNot) {
  card_->SetCardType(CWPButton::kGameModeCard);
  card_->SetModeName("Quake");
  card_->SetLedColor(0xFF00FF00);
  card_->SetIndicatorColour(0xFF123456);
  card_->SetAttribute("gmselectimage", "skin_pic.png");
  EXPECT_EQ(card_->GetLedColor(), 0xFF123456u);
  auto fills = Paint(Op::FillRect);
  ASSERT_TRUE(std::any_of(fills.begin(), fills.end(),
                          [&](const auto& f) { return f.color == 0xFF00FF00u && f.rc == card_->SwatchZone(); }));
  EXPECT_FALSE(std::any_of(fills.begin(), fills.end(), [](const auto& f) { return f.color == 0xFF123456u; }));
  const auto texts = Paint(Op::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Quake");
  EXPECT_TRUE(texts[0].rc == card_->NameZone());
  card_->SetShowSwatch(false);
  fills = Paint(Op::FillRect);
  EXPECT_FALSE(std::any_of(fills.begin(), fills.end(), [](const auto& f) { return f.color == 0xFF00FF00u; }));
  EXPECT_TRUE(Paint(Op::Image).empty()) << "no overlay while unmarked";
  card_->SetChecked(true);
  const auto images = Paint(Op::Image);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_TRUE(images[0].rc == card_->OverlayZone());
}

TEST_F(CardTest, ColourAttributesAreHexWithAnOptionalHash) {
  card_->SetCardType(CWPButton::kGameModeCard);
  card_->SetModeName("x");
  for (const char* value : {"#FF112233", "FF112233", "112233"}) {
    card_->SetAttribute("gmnametextcolor", value);
    const auto texts = Paint(Op::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].color, 0xFF112233u) << value;
  }
}

}  // namespace

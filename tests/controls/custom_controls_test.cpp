// The program's own controls built from layouts as the skin uses them, driven and painted.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "controls/chart_controls.h"
#include "controls/device_key_button.h"
#include "controls/host_controls.h"
#include "controls/picture_buttons.h"
#include "controls/register_controls.h"
#include "platform/ui/testing/ui_driver.h"
#include "platform/ui/ui.h"
#include "tests/support/temp_dir.h"

using namespace DuiLib;
using Op = CRecordingCanvas::Op;

namespace {

void WriteImage(const std::string& path, int w, int h) {
  CCairoCanvas c(w, h);
  c.FillRect(MakeRect(0, 0, w, h), 0xFFFF0000);
  ASSERT_TRUE(c.WritePng(path));
}

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCustomControls();
    WriteImage((dir_ / "light.png").string(), 10, 10);
    WriteImage((dir_ / "mark.png").string(), 10, 10);
    WriteImage((dir_ / "big.png").string(), 200, 100);
    CPaintManagerUI::SetResourcePath(dir_.path().c_str());
  }
  void TearDown() override { CPaintManagerUI::SetResourcePath(""); }
  // Builds `body` inside a 400 x 300 window layout and lays it out.
  void Build(const std::string& body) {
    const std::string xml =
        "<Window size=\"400,300\"><VerticalLayout name=\"root\">" + body + "</VerticalLayout></Window>";
    CDialogBuilder builder;
    CControlUI* root = builder.Create(STRINGorID(xml.c_str()), STRINGorID(""), nullptr, &pm_);
    ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage();
    pm_.AttachDialog(root);
    pm_.SetClientSize(SIZE{400, 300});
    pm_.UpdateLayout();
  }
  template <typename T>
  T* Find(const char* name, const char* iface) {
    CControlUI* c = pm_.FindControl(name);
    return c ? static_cast<T*>(c->GetInterface(iface)) : nullptr;
  }
  size_t Images(CControlUI* c) {
    CRecordingCanvas canvas;
    c->DoPaint(&canvas, c->GetPos());
    return canvas.Find(Op::Image).size();
  }
  kavulo::test::TempDir dir_;
  CPaintManagerUI pm_;
};

TEST_F(ControlsTest, EveryControlIsKnownByItsClassName) {
  struct Case {
    const char* factory;
    const char* cls;
  };
  const Case cases[] = {{"CDeviceKeyButtonUI", "DeviceKeyButton"},
                        {"CSelectPanelUI", "SelectPanel"},
                        {"CHandImgButtonUI", "HandImgButton"},
                        {"CHandImgSelectButtonUI", "HandImgSelectButton"},
                        {"CRedioMacroButtonUI", "RedioMacroButton"},
                        {"CCircleProgressUI", "CircleProgress"},
                        {"CChartViewUI", nullptr},
                        {"CWndUI", "Wnd"},
                        {"CComboEditContainerElementUI", "ComboEditContainerElement"},
                        {"CWPButton", "WPButton"}};
  for (const Case& c : cases) {
    CControlUI* control = CControlFactory::GetInstance()->CreateControl(c.factory);
    ASSERT_NE(control, nullptr) << c.factory;
    if (c.cls) {
      EXPECT_STREQ(control->GetClass(), c.cls);
    } else {
      EXPECT_STREQ(control->GetClass(), CControlUI().GetClass());  // the chart keeps the base's
    }
    delete control;
  }
  Build("<DeviceKeyButton name=\"k\"/><SelectPanel name=\"p\"/>");
  EXPECT_NE(Find<CDeviceKeyButtonUI>("k", "DeviceKeyButton"), nullptr);
  EXPECT_NE(Find<CSelectPanelUI>("p", "SelectPanel"), nullptr);
}

TEST_F(ControlsTest, KeyButtonDrawsOverlayAndMarkOnlyWhenAsked) {
  Build("<DeviceKeyButton name=\"k\" height=\"20\" LightImage=\"light.png\"/>");
  auto* k = Find<CDeviceKeyButtonUI>("k", "DeviceKeyButton");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->GetLightImage(), "light.png");
  EXPECT_EQ(k->GetDefaultState(), 1);
  EXPECT_EQ(Images(k), 0u) << "the overlay starts off";
  k->SetLightState(0x0000FF, 255, 1);
  EXPECT_EQ(Images(k), 1u);
  k->SetKeySetImage("mark.png");
  EXPECT_EQ(Images(k), 1u) << "a default key shows no mark";
  k->SetDefaultState(0);
  EXPECT_EQ(Images(k), 2u);
  k->SetLightState(0x00FF00, 10, 0);
  EXPECT_EQ(Images(k), 1u) << "with the overlay off the light image is not drawn";
  k->SetKeySetImage("");
  EXPECT_EQ(Images(k), 0u);
}

TEST_F(ControlsTest, KeyButtonDoubleClickStillClicksOnRelease) {
  Build("<DeviceKeyButton name=\"k\" height=\"20\"/>");
  DuiLib::testing::UiDriver d(&pm_);
  ASSERT_TRUE(d.DoubleClick("k"));
  std::vector<std::string> log = d.Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "dbclick:k"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "click:k"), log.end());
}

TEST_F(ControlsTest, BandSelectsDirectKeyButtonsOnly) {
  Build(
      "<SelectPanel name=\"p\" height=\"200\">"
      "<DeviceKeyButton name=\"a\" float=\"true\" pos=\"10,10,30,30\"/>"
      "<DeviceKeyButton name=\"b\" float=\"true\" pos=\"100,100,120,120\"/>"
      "<HorizontalLayout float=\"true\" pos=\"10,40,60,60\"><DeviceKeyButton name=\"nested\"/></HorizontalLayout>"
      "</SelectPanel>");
  auto* a = Find<CDeviceKeyButtonUI>("a", "DeviceKeyButton");
  auto* b = Find<CDeviceKeyButtonUI>("b", "DeviceKeyButton");
  auto* nested = Find<CDeviceKeyButtonUI>("nested", "DeviceKeyButton");
  ASSERT_TRUE(a && b && nested);
  DuiLib::testing::UiDriver d(&pm_);
  const RECT p = pm_.FindControl("p")->GetPos();
  // A press and release without a move selects nothing and sends nothing.
  ASSERT_TRUE(d.ClickAt(POINT{p.left + 200, p.top + 150}));
  {
    auto l = d.Log();
    EXPECT_EQ(std::count(l.begin(), l.end(), "click_select_end:p"), 0);
  }
  ASSERT_TRUE(d.Drag(POINT{p.left + 5, p.top + 5}, POINT{p.left + 70, p.top + 70}));
  EXPECT_EQ(a->GetFade(), 1);
  EXPECT_EQ(b->GetFade(), 0);
  EXPECT_EQ(nested->GetFade(), 0);
  std::vector<std::string> log = d.Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "click_select_end:p"), 1);
  // A band that touches no button clears them all and still reports.
  ASSERT_TRUE(d.Drag(POINT{p.left + 200, p.top + 150}, POINT{p.left + 250, p.top + 180}));
  EXPECT_EQ(a->GetFade(), 0);
  log = d.Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "click_select_end:p"), 2);
}

TEST_F(ControlsTest, PictureButtonBadgeOnlyForUserPictures) {
  Build("<HandImgButton name=\"h\" height=\"100\" handimage=\"big.png\" deletenormalimage=\"mark.png\"/>");
  auto* h = Find<CHandImgButtonUI>("h", "HandImgButton");
  ASSERT_NE(h, nullptr);
  DuiLib::testing::UiDriver d(&pm_);
  const RECT badge = h->GetDeleteRect();
  const POINT on_badge{badge.left + 5, badge.top + 5};
  ASSERT_TRUE(d.ClickAt(on_badge));
  std::vector<std::string> log = d.Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "click_handdelete:h"), 0) << "a placeholder has no badge";
  EXPECT_EQ(std::count(log.begin(), log.end(), "click:h"), 1);
  h->SetDefaultImageFlag(0);
  ASSERT_TRUE(d.ClickAt(on_badge));
  log = d.Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "click_handdelete:h"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "click:h"), 1);
}

TEST_F(ControlsTest, PannedPictureStaysInsideThePicture) {
  Build("<HandImgSelectButton name=\"s\" width=\"100\" height=\"50\" cursor=\"HAND\"/>");
  auto* s = Find<CHandImgSelectButtonUI>("s", "HandImgSelectButton");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetCursor(), os::IDC_HAND);
  s->SetHandImage("big.png");
  EXPECT_EQ(s->GetComposedImage(), "file='big.png' source='0,0,100,50'");
  DuiLib::testing::UiDriver d(&pm_);
  const RECT r = s->GetPos();
  // Dragging left shows more of the right side, up to the picture's edge.
  ASSERT_TRUE(d.Drag(POINT{r.left + 90, r.top + 25}, POINT{r.left + 30, r.top + 25}));
  RECT sel = s->GetSelection();
  EXPECT_EQ(sel.left, 60);
  EXPECT_EQ(sel.right, 160);
  // Dragging right past the left edge stops at 0 with the width kept.
  ASSERT_TRUE(d.Drag(POINT{r.left + 10, r.top + 25}, POINT{r.left + 95, r.top + 25}, 1));
  sel = s->GetSelection();
  EXPECT_EQ(sel.left, 0);
  EXPECT_EQ(sel.right, 100);
  // A picture that fits: no edge can move.
  WriteImage((dir_ / "small.png").string(), 20, 20);
  s->SetHandImage("small.png");
  EXPECT_EQ(s->GetComposedImage(), "small.png");
  ASSERT_TRUE(d.Drag(POINT{r.left + 50, r.top + 25}, POINT{r.left + 10, r.top + 10}));
  sel = s->GetSelection();
  EXPECT_EQ(sel.left, 0);
  EXPECT_EQ(sel.top, 0);
  EXPECT_EQ(sel.right, 100);
  EXPECT_EQ(sel.bottom, 50);
}

// A fast move near the far edge stops the window at the edge: the picture's right and bottom
// edges hold as its left and top do.
TEST_F(ControlsTest, FastDragStopsAtThePicturesFarEdges) {
  Build("<HandImgSelectButton name=\"s\" width=\"100\" height=\"50\"/>");
  auto* s = Find<CHandImgSelectButtonUI>("s", "HandImgSelectButton");
  ASSERT_NE(s, nullptr);
  s->SetHandImage("big.png");  // 200 x 100
  DuiLib::testing::UiDriver d(&pm_);
  const RECT r = s->GetPos();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(d.Drag(POINT{r.left + 95, r.top + 48}, POINT{r.left + 5, r.top + 3}, 1));
  const RECT sel = s->GetSelection();
  EXPECT_EQ(sel.left, 100);
  EXPECT_EQ(sel.right, 200);
  EXPECT_EQ(sel.top, 50);
  EXPECT_EQ(sel.bottom, 100);
  EXPECT_EQ(s->GetComposedImage(), "file='big.png' source='100,50,200,100'");
}

TEST_F(ControlsTest, MacroButtonPulsesBetween80And255) {
  Build("<RedioMacroButton name=\"m\" RedioImage=\"light.png\"/>");
  auto* m = Find<CRedioMacroButtonUI>("m", "RedioMacroButton");
  ASSERT_NE(m, nullptr);
  m->SetBlink(1);
  EXPECT_TRUE(pm_.HasTimer(m, CRedioMacroButtonUI::kPulseTimer));
  std::vector<int> fades;
  for (int i = 0; i < 12; ++i) {
    TEventUI e;
    e.Type = UIEVENT_TIMER;
    e.wParam = CRedioMacroButtonUI::kPulseTimer;
    m->Event(e);
    fades.push_back(m->GetFade());
  }
  EXPECT_EQ(fades, (std::vector<int>{235, 215, 195, 175, 155, 135, 115, 95, 80, 100, 120, 140}));
  EXPECT_EQ(m->GetNormalImage(), "res='light.png' fade='140'");
  EXPECT_TRUE(pm_.HasTimer(m, CRedioMacroButtonUI::kPulseTimer));
  m->SetBlink(0);
  TEventUI e;
  e.Type = UIEVENT_TIMER;
  e.wParam = CRedioMacroButtonUI::kPulseTimer;
  m->Event(e);
  EXPECT_FALSE(pm_.HasTimer(m, CRedioMacroButtonUI::kPulseTimer)) << "the last step is not re-armed";
}

TEST_F(ControlsTest, RingAndChartDrawTheirShapes) {
  Build(
      "<CircleProgress name=\"c\" width=\"100\" height=\"100\" min=\"0\" max=\"100\" value=\"25\" "
      "bkcolor=\"#FF000000\" forecolor=\"#FF00FF00\"/>"
      "<ChartView name=\"pie\" height=\"150\" view=\"Pie\" showtext=\"false\"/>");
  auto* c = Find<CCircleProgressUI>("c", "CircleProgress");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->SweepDegrees(), 90);
  c->SetMaxValue(0);  // an empty range draws no sweep rather than dividing by zero
  c->SetMinValue(0);
  EXPECT_EQ(c->SweepDegrees(), 0);
  auto* chart = static_cast<CChartViewUI*>(pm_.FindControl("pie"));
  ASSERT_NE(chart, nullptr);
  EXPECT_FALSE(chart->IsBarView()) << "\"Pie\" in another case changes nothing";
  chart->AddItem("a", 1);
  chart->AddItem("b", 3);
  CRecordingCanvas canvas;
  chart->DoPaint(&canvas, chart->GetPos());
  auto pies = canvas.Find(Op::Pie);
  ASSERT_EQ(pies.size(), 2u);
  EXPECT_DOUBLE_EQ(pies[0].sweep, 90.0);
  EXPECT_DOUBLE_EQ(pies[1].sweep, 270.0);
  chart->RemoveAllItems();
  chart->AddItem("zero", 0);
  CRecordingCanvas zero;
  chart->DoPaint(&zero, chart->GetPos());
  EXPECT_TRUE(zero.Find(Op::Pie).empty());
  chart->SetAttribute("view", "histpgram");
  EXPECT_TRUE(chart->IsBarView());
  CRecordingCanvas bars;
  chart->DoPaint(&bars, chart->GetPos());  // no pillar width: nothing, and no division by zero
}

// Ranges from a layout at the ends of the int range: the sweep is computed without overflow
// and more than a full turn draws a full ring.
TEST_F(ControlsTest, RingSweepOverTheWholeIntRange) {
  Build("<CircleProgress name=\"c\" width=\"100\" height=\"100\"/>");
  auto* c = Find<CCircleProgressUI>("c", "CircleProgress");
  ASSERT_NE(c, nullptr);
  struct Case {
    int min, max, value, sweep;
  };
  const Case cases[] = {{INT_MIN, INT_MAX, INT_MAX, 179},
                        {INT_MIN, INT_MAX, INT_MIN, -180},
                        {2000000000, 2000000001, 2000000001, 360},
                        {-2000000001, -2000000000, -2000000001, -360}};
  for (const Case& k : cases) {
    c->SetMaxValue(INT_MAX);
    c->SetMinValue(k.min);
    c->SetMaxValue(k.max);
    c->SetValue(k.value);
    EXPECT_EQ(c->SweepDegrees(), k.sweep) << k.min << ".." << k.max << " at " << k.value;
  }
}

TEST_F(ControlsTest, ComboRowIgnoresStateImagesAndReportsKeysAndTimers) {
  kavulo::test::TempDir skin;
  std::filesystem::create_directories(skin.path() / "XML" / "CustomControlXML");
  skin.Write("XML/CustomControlXML/ComboEditElementItem.xml",
             "<HorizontalLayout><Label name=\"text1\"/><Label name=\"text2\"/><Edit name=\"delay_edit\"/>"
             "</HorizontalLayout>");
  CPaintManagerUI::SetResourcePath(skin.path().c_str());
  Build("<List name=\"list\"><ComboEditContainerElement name=\"row\" height=\"20\" normalimage=\"x.png\"/></List>");
  auto* row = Find<CComboEditContainerElementUI>("row", "ComboEditContainerElement");
  ASSERT_NE(row, nullptr);
  EXPECT_NE(row->GetText1(), nullptr);
  EXPECT_NE(row->GetText2(), nullptr);
  EXPECT_NE(row->GetDelayEdit(), nullptr);
  DuiLib::testing::UiDriver d(&pm_);
  TEventUI e;
  e.Type = UIEVENT_TIMER;
  e.wParam = 7;
  row->Event(e);
  e.Type = UIEVENT_KEYDOWN;
  e.chKey = VK_RETURN;
  row->Event(e);
  std::vector<std::string> log = d.Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "timer:row"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "return:row"), log.end());
}

}  // namespace

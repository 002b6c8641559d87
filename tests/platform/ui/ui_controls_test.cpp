// Controls, layouts and the notification contract on a paint manager without a window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/core/trace.h"
#include "platform/ui/testing/ui_driver.h"
#include "tests/platform/ui/ui_test_util.h"
#include "tests/support/temp_dir.h"

using namespace DuiLib;
using DuiLib::testing::UiDriver;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class MainLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    CDialogBuilder builder;
    root_ = builder.Create("main.xml", STRINGorID(""), nullptr, &pm_);
    ASSERT_NE(root_, nullptr) << builder.GetLastErrorMessage();
    pm_.AttachDialog(root_);
    pm_.AddNotifier(&recorder_);
    pm_.UpdateLayout();
  }
  template <typename T>
  T* Get(const char* name, const char* iface) {
    CControlUI* c = pm_.FindControl(name);
    EXPECT_NE(c, nullptr) << name;
    return c ? static_cast<T*>(c->GetInterface(iface)) : nullptr;
  }
  uitest::LayoutFolder folder_;
  CPaintManagerUI pm_;
  CControlUI* root_ = nullptr;
  uitest::Recorder recorder_;
};

TEST_F(MainLayout, WindowAttributesFontsDefaultsAndStylesReachTheManager) {
  EXPECT_EQ(pm_.GetInitSize().cx, 400);
  EXPECT_EQ(pm_.GetInitSize().cy, 300);
  EXPECT_EQ(pm_.GetCaptionRect().bottom, 30);
  EXPECT_EQ(pm_.GetRoundCorner().cx, 4);
  EXPECT_TRUE(pm_.GetFontInfo(1).bBold);
  EXPECT_EQ(pm_.GetFontInfo(1).iSize, 16);
  EXPECT_EQ(pm_.GetFontInfo(-1).iSize, 12);
  EXPECT_EQ(Get<CLabelUI>("title", "Label")->GetTextColor(), 0xFF101010u);  // <Default>
  auto* ok = Get<CButtonUI>("ok", "Button");
  EXPECT_EQ(ok->GetBkColor(), 0xFFFF0000u);  // style="red_style"
  EXPECT_EQ(ok->GetTextColor(), 0xFFFFFFFFu);
}

TEST_F(MainLayout, LayoutPlacesFixedAndStretchedChildren) {
  EXPECT_EQ(uitest::S(root_->GetPos()), "0,0,400,300");
  EXPECT_EQ(uitest::S(pm_.FindControl("titlebar")->GetPos()), "0,0,400,30");
  // Title label takes what the two 30-pixel buttons leave.
  EXPECT_EQ(uitest::S(pm_.FindControl("title")->GetPos()), "0,0,340,30");
  EXPECT_EQ(uitest::S(pm_.FindControl("closebtn")->GetPos()), "370,0,400,30");
  // Inset 4 and child padding 4 in the option bar.
  EXPECT_EQ(uitest::S(pm_.FindControl("opt_a")->GetPos()), "4,34,64,66");
  EXPECT_EQ(uitest::S(pm_.FindControl("opt_b")->GetPos()), "68,34,128,66");
  EXPECT_EQ(uitest::S(pm_.FindControl("tabs")->GetPos()), "0,70,400,300");
  EXPECT_EQ(uitest::S(pm_.FindControl("edit")->GetPos()), "0,70,400,94");
  EXPECT_EQ(uitest::S(pm_.FindControl("slider")->GetPos()), "0,118,400,138");
  // The hidden page is not laid out and cannot be hit.
  EXPECT_FALSE(pm_.FindControl("list")->IsVisible());
  EXPECT_EQ(pm_.FindControl(POINT{5, 75}), pm_.FindControl("edit"));
}

TEST(UiLayout, FloatPaddingAlignmentMinMaxAndDpi) {
  CPaintManagerUI pm;
  CDialogBuilder b;
  CControlUI* root = b.Create(
      "<Window size=\"200,100\"><HorizontalLayout childalign=\"center\" childvalign=\"vcenter\">"
      "<Control name=\"a\" width=\"40\" height=\"20\" padding=\"5,0,5,0\"/>"
      "<Control name=\"b\" width=\"30\" height=\"10\"/>"
      "<Control name=\"f\" float=\"true\" pos=\"10,10,30,40\"/>"
      "</HorizontalLayout></Window>",
      STRINGorID(""), nullptr, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  pm.UpdateLayout();
  // 40+10 padding + 30 = 80 wide, centred in 200: starts at 60.
  EXPECT_EQ(uitest::S(pm.FindControl("a")->GetPos()), "65,40,105,60");
  EXPECT_EQ(uitest::S(pm.FindControl("b")->GetPos()), "110,45,140,55");
  EXPECT_EQ(uitest::S(pm.FindControl("f")->GetPos()), "10,10,30,40");

  pm.SetDPI(192);  // everything doubles, the client area included
  pm.UpdateLayout();
  EXPECT_EQ(pm.GetClientSize().cx, 400);
  EXPECT_EQ(uitest::S(pm.FindControl("f")->GetPos()), "20,20,60,80");
  EXPECT_EQ(pm.GetDPIObj()->Scale(10), 20);
  EXPECT_EQ(pm.FindControl("a")->GetFixedWidth(), 80);
}

// Finding by name and deselecting a group follow the tree as it changes: renamed, removed
// without being destroyed, added back, deleted, moved to another window; a name that repeats is
// found first in the tree's order, and under a given part of the tree there.
TEST(UiTree, NamesAndGroupsFollowTheTreeAsItChanges) {
  CPaintManagerUI pm;
  CDialogBuilder b;
  CControlUI* root = b.Create(
      "<Window size=\"200,100\"><VerticalLayout name=\"top\">"
      "<HorizontalLayout name=\"page1\"><Control name=\"Key\"/><Option name=\"o1\" group=\"g\" selected=\"true\"/>"
      "</HorizontalLayout>"
      "<HorizontalLayout name=\"page2\"><Control name=\"key\"/><Option name=\"o2\" group=\"g\"/></HorizontalLayout>"
      "<Control name=\"lone\"/></VerticalLayout></Window>",
      STRINGorID(""), nullptr, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  auto* page1 = static_cast<CContainerUI*>(pm.FindControl("page1"));
  auto* page2 = static_cast<CContainerUI*>(pm.FindControl("page2"));
  auto* top = static_cast<CContainerUI*>(pm.FindControl("top"));
  ASSERT_TRUE(page1 && page2 && top);
  CControlUI* key1 = page1->GetItemAt(0);
  CControlUI* key2 = page2->GetItemAt(0);
  auto* o1 = static_cast<COptionUI*>(pm.FindControl("o1"));
  auto* o2 = static_cast<COptionUI*>(pm.FindControl("o2"));
  ASSERT_TRUE(o1 && o2);

  // Names match whatever the case; a repeated one is the first in order, or the one below.
  EXPECT_EQ(pm.FindControl("KEY"), key1);
  EXPECT_EQ(pm.FindSubControlByName(page2, "Key"), key2);
  EXPECT_EQ(pm.FindSubControlByName(page1, "lone"), nullptr);
  EXPECT_EQ(pm.FindControl("nowhere"), nullptr);
  // A part built without a window and not yet added is still searched below itself.
  CDialogBuilder loose_builder;
  std::unique_ptr<CControlUI> loose(
      loose_builder.Create("<VerticalLayout><Control name=\"inner\"/></VerticalLayout>", STRINGorID("")));
  ASSERT_NE(loose, nullptr);
  CControlUI* inner = static_cast<CContainerUI*>(loose.get())->GetItemAt(0);
  EXPECT_EQ(pm.FindSubControlByName(loose.get(), "inner"), inner);
  EXPECT_EQ(pm.FindControl("inner"), nullptr);

  // Renamed: found by the new name only.
  CControlUI* lone = pm.FindControl("lone");
  lone->SetName("single");
  EXPECT_EQ(pm.FindControl("lone"), nullptr);
  EXPECT_EQ(pm.FindControl("Single"), lone);

  // Removed but kept: not found and not deselected; added back: both again.
  ASSERT_TRUE(page2->Remove(o2, true));
  EXPECT_EQ(pm.FindControl("o2"), nullptr);
  o2->Selected(true, false);
  o1->Selected(true, false);
  EXPECT_TRUE(o2->IsSelected());
  ASSERT_TRUE(page2->Add(o2));
  EXPECT_EQ(pm.FindControl("o2"), o2);
  o1->Selected(true, false);  // already selected: nothing changes
  o2->Selected(false, false);
  o1->Selected(false, false);
  o2->Selected(true, false);
  o1->Selected(true, false);
  EXPECT_FALSE(o2->IsSelected());
  // Regrouped: selecting it no longer touches the old group.
  o2->SetGroup("h");
  o2->Selected(true, false);
  EXPECT_TRUE(o1->IsSelected());

  // Removed from the first page: the name left is the second page's.
  ASSERT_TRUE(page1->Remove(key1, true));
  EXPECT_EQ(pm.FindControl("key"), key2);
  ASSERT_TRUE(page1->AddAt(key1, 0));
  EXPECT_EQ(pm.FindControl("key"), key1);
  // Destroyed: never handed out again.
  ASSERT_TRUE(page1->Remove(key1));
  EXPECT_EQ(pm.FindControl("key"), key2);

  // Moved to another window: found there, not here.
  CPaintManagerUI other;
  auto* other_root = new CVerticalLayoutUI;
  other.AttachDialog(other_root);
  ASSERT_TRUE(top->Remove(page2, true));
  ASSERT_TRUE(other_root->Add(page2));
  EXPECT_EQ(pm.FindControl("key"), nullptr);
  EXPECT_EQ(other.FindControl("key"), key2);
  EXPECT_EQ(other.FindControl("o2"), o2);
}

TEST(UiLayout, VerticalStretchSharesTheRestAndRespectsMinMax) {
  CPaintManagerUI pm;
  CDialogBuilder b;
  CControlUI* root = b.Create(
      "<VerticalLayout><Control name=\"fix\" height=\"10\"/><Control name=\"s1\"/>"
      "<Control name=\"s2\" maxheight=\"20\"/><Control name=\"hidden\" visible=\"false\" "
      "height=\"50\"/></VerticalLayout>",
      STRINGorID(""), nullptr, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  pm.SetClientSize(SIZE{50, 110});
  pm.UpdateLayout();
  EXPECT_EQ(uitest::S(pm.FindControl("fix")->GetPos()), "0,0,50,10");
  EXPECT_EQ(uitest::S(pm.FindControl("s1")->GetPos()), "0,10,50,60");
  EXPECT_EQ(uitest::S(pm.FindControl("s2")->GetPos()), "0,60,50,80");
}

// Cells a column wide in rows of three; a child without a height is as high as the cell is wide,
// one narrower than the cell keeps its width, a hidden one takes no cell; rows beyond scroll.
TEST(UiLayout, ATileLayoutFillsRowsOfCellsAndScrollsTheRest) {
  CPaintManagerUI pm;
  CDialogBuilder b;
  CControlUI* root = b.Create(
      "<TileLayout columns=\"3\" childpadding=\"10\"><Control name=\"a\" height=\"40\"/>"
      "<Control name=\"b\" height=\"60\"/><Control name=\"c\"/><Control name=\"d\" height=\"40\"/>"
      "<Control name=\"hidden\" visible=\"false\" height=\"40\"/><Control name=\"f\" width=\"50\" "
      "height=\"40\"/></TileLayout>",
      STRINGorID(""), nullptr, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  pm.SetClientSize(SIZE{320, 100});
  pm.UpdateLayout();
  EXPECT_EQ(uitest::S(pm.FindControl("a")->GetPos()), "0,0,100,40");
  EXPECT_EQ(uitest::S(pm.FindControl("b")->GetPos()), "110,0,210,60");
  EXPECT_EQ(uitest::S(pm.FindControl("c")->GetPos()), "220,0,320,100");
  EXPECT_EQ(uitest::S(pm.FindControl("d")->GetPos()), "0,110,100,150");
  EXPECT_EQ(uitest::S(pm.FindControl("f")->GetPos()), "110,110,160,150");
  auto* tiles = static_cast<CContainerUI*>(root->GetInterface("TileLayout"));
  ASSERT_NE(tiles, nullptr);
  EXPECT_EQ(tiles->GetScrollRange().cy, 50);
  tiles->SetScrollPos(SIZE{0, 80});  // beyond the end: to the end
  pm.UpdateLayout();
  EXPECT_EQ(uitest::S(pm.FindControl("d")->GetPos()), "0,60,100,100");
}

class Gauge : public CControlUI {
 public:
  const char* GetClass() const override { return "Gauge"; }
};
class Dial : public CControlUI {
 public:
  const char* GetClass() const override { return "Dial"; }
};
CControlUI* MakeGauge() { return new Gauge; }
CControlUI* MakeDial() { return new Dial; }

class DialCallback : public IDialogBuilderCallback {
 public:
  CControlUI* CreateControl(const char* cls) override {
    asked.push_back(cls);
    return std::string(cls) == "Dial" ? new Dial : nullptr;
  }
  std::vector<std::string> asked;
};

TEST(UiBuilder, UnknownClassesGoToTheCallbackThenToTheFactory) {
  CControlFactory::GetInstance()->RegistControl("CGaugeUI", MakeGauge);
  CControlFactory::GetInstance()->RegistControl("Dial", MakeDial);  // the callback wins over this
  CControlFactory::GetInstance()->RegistControl("CPlainDevice", MakeGauge);
  CControlUI* plain = CControlFactory::GetInstance()->CreateControl("PlainDevice");
  ASSERT_NE(plain, nullptr);
  delete plain;
  EXPECT_EQ(CControlFactory::GetInstance()->CreateControl("Unregistered"), nullptr);
  CPaintManagerUI pm;
  DialCallback cb;
  kavulo::TraceCapture trace;
  CDialogBuilder b;
  CControlUI* root = b.Create(
      "<VerticalLayout><Gauge name=\"g\"/><Dial name=\"d\"/><Button name=\"btn\"/><Nonsense name=\"n\"><Button "
      "name=\"inner\"/></Nonsense></VerticalLayout>",
      STRINGorID(""), &cb, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  EXPECT_STREQ(pm.FindControl("g")->GetClass(), "Gauge");
  EXPECT_STREQ(pm.FindControl("d")->GetClass(), "Dial");
  EXPECT_EQ(pm.FindControl("n"), nullptr);
  EXPECT_EQ(pm.FindControl("inner"), nullptr);
  EXPECT_TRUE(trace.Contains("Nonsense"));
  // The layer's own classes never reach the callback.
  EXPECT_THAT(cb.asked, ElementsAre("Gauge", "Dial", "Nonsense"));
}

// An attribute no class of the element's chain knows is traced once per class and name; the
// control is built with the attributes it knows.
TEST(UiBuilder, Rule9UnknownAttributeIsTracedOncePerClassAndName) {
  CPaintManagerUI pm;
  kavulo::TraceCapture trace;
  CDialogBuilder b;
  CControlUI* root = b.Create(
      "<VerticalLayout><Label name=\"a\" widht=\"30\" height=\"20\"/><Label name=\"b\" widht=\"40\"/>"
      "<Button name=\"c\" widht=\"50\"/><Label name=\"d\" hieght=\"5\" width=\"60\"/></VerticalLayout>",
      STRINGorID(""), nullptr, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  EXPECT_EQ(pm.FindControl("a")->GetFixedHeight(), 20);
  EXPECT_EQ(pm.FindControl("d")->GetFixedWidth(), 60);
  auto count = [&](const std::string& line) {
    auto lines = trace.lines();
    return std::count(lines.begin(), lines.end(), line);
  };
  EXPECT_EQ(count("ui: unknown attribute widht of LabelUI"), 1);
  EXPECT_EQ(count("ui: unknown attribute widht of ButtonUI"), 1);
  EXPECT_EQ(count("ui: unknown attribute hieght of LabelUI"), 1);
  // A second layout with the same mistake says nothing new.
  trace.Clear();
  CDialogBuilder again;
  delete again.Create("<Label widht=\"30\"/>", STRINGorID(""), nullptr, nullptr);
  EXPECT_TRUE(trace.lines().empty());
}

TEST(UiBuilder, SkinNamesBackslashesAndBrokenFiles) {
  uitest::LayoutFolder folder;
  ASSERT_TRUE(CResourceManager::GetInstance().LoadResource("res.xml"));
  EXPECT_EQ(CResourceManager::GetInstance().GetXmlPath("XML_MSG"), "sub\\msg.xml");
  CPaintManagerUI pm;
  CDialogBuilder b;
  CControlUI* root = b.Create("XML_MSG", STRINGorID(""), nullptr, &pm);
  ASSERT_NE(root, nullptr) << b.GetLastErrorMessage();
  EXPECT_EQ(root->GetName(), "msgroot");
  delete root;

  kavulo::TraceCapture trace;
  EXPECT_EQ(b.Create("broken.xml", STRINGorID(""), nullptr, &pm), nullptr);
  EXPECT_FALSE(b.GetLastErrorMessage().empty());
  EXPECT_EQ(b.Create("missing.xml", STRINGorID(""), nullptr, &pm), nullptr);
  EXPECT_EQ(b.Create("..\\..\\etc\\passwd", STRINGorID(""), nullptr, &pm), nullptr);
  EXPECT_FALSE(CResourceManager::GetInstance().LoadLanguage("missing.xml"));
}

TEST(UiBuilder, IncludesBuildSubLayoutsAndCannotLoop) {
  kavulo::test::TempDir dir;
  dir.Write("row.xml", "<HorizontalLayout name=\"row\"><Label name=\"cell\"/></HorizontalLayout>");
  dir.Write("self.xml", "<VerticalLayout name=\"self\"><Include source=\"self.xml\"/></VerticalLayout>");
  uitest::LayoutFolder folder(dir.path().string());
  CPaintManagerUI pm;
  CDialogBuilder b;
  CControlUI* root = b.Create("<VerticalLayout><Include source=\"row.xml\" count=\"3\"/></VerticalLayout>",
                              STRINGorID(""), nullptr, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  EXPECT_EQ(static_cast<CContainerUI*>(root->GetInterface("Container"))->GetCount(), 3);
  kavulo::TraceCapture trace;
  CControlUI* loop = b.Create("self.xml", STRINGorID(""), nullptr, &pm);
  ASSERT_NE(loop, nullptr);
  EXPECT_TRUE(trace.Contains("nested too deeply"));
  delete loop;
}

TEST(UiBuilder, BuildsIntoAParentContainer) {
  CPaintManagerUI pm;
  CDialogBuilder b;
  CControlUI* root = b.Create("<VerticalLayout name=\"host\"/>", STRINGorID(""), nullptr, &pm);
  pm.AttachDialog(root);
  auto* host = static_cast<CContainerUI*>(root->GetInterface("Container"));
  CControlUI* first = b.Create("<HorizontalLayout name=\"row\"><Label name=\"l\"/></HorizontalLayout>", STRINGorID(""),
                               nullptr, &pm, host);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(host->GetCount(), 1);
  EXPECT_EQ(pm.FindControl("l")->GetParent(), pm.FindControl("row"));
}

// ---- the rules of platform/ui/contract.h ----
// ---- rule 1: synchronous notifications ----
TEST_F(MainLayout, ASetterRepaintsOnlyWhenWhatTheControlShowsChanges) {
  CLabelUI* title = Get<CLabelUI>("title", "Label");
  CEditUI* edit = Get<CEditUI>("edit", "Edit");
  ASSERT_TRUE(title && edit);
  struct Setter {
    const char* what;
    std::function<void(int)> set;  // a value per argument: 1 and 2 differ
  };
  const std::vector<Setter> setters = {
      {"text", [&](int v) { title->SetText(v == 1 ? "one" : "two"); }},
      {"background", [&](int v) { title->SetBkColor(0xFF000000u + static_cast<DWORD>(v)); }},
      {"border colour", [&](int v) { title->SetBorderColor(0xFF000000u + static_cast<DWORD>(v)); }},
      {"border size", [&](int v) { title->SetBorderSize(v); }},
      {"border round",
       [&](int v) {
         title->SetBorderRound(SIZE{v, v});
       }},
      {"fore colour", [&](int v) { title->SetForeColor(static_cast<DWORD>(v)); }},
      {"changer colour", [&](int v) { title->SetChangerColor(static_cast<DWORD>(v)); }},
      {"changer alpha", [&](int v) { title->SetChangerAlpha(v); }},
      {"changer on", [&](int v) { title->SetIsChangerColor(v == 2); }},
      {"text colour", [&](int v) { title->SetTextColor(static_cast<DWORD>(v)); }},
      {"font", [&](int v) { title->SetFont(v); }},
      {"text style", [&](int v) { title->SetTextStyle(static_cast<UINT>(v)); }},
      {"text padding",
       [&](int v) {
         title->SetTextPadding(RECT{v, v, v, v});
       }},
      {"background image", [&](int v) { title->SetBkImage(v == 1 ? "a.png" : "b.png"); }},
      {"read only", [&](int v) { edit->SetReadOnly(v == 2); }},
  };
  for (const Setter& s : setters) {
    SCOPED_TRACE(s.what);
    s.set(1);
    const int after_first = pm_.GetInvalidateCount();
    s.set(1);
    EXPECT_EQ(pm_.GetInvalidateCount(), after_first) << "the same value again repaints nothing";
    s.set(2);
    EXPECT_GT(pm_.GetInvalidateCount(), after_first);
  }
}

class Counter : public INotifyUI {
 public:
  explicit Counter(int* n) : n_(n) {}
  void Notify(TNotifyUI&) override { ++*n_; }
  int* n_;
};

TEST_F(MainLayout, Rule1SendNotifyReturnsAfterEveryNotifierRan) {
  int count = 0;
  Counter a(&count), b(&count);
  pm_.AddNotifier(&a);
  pm_.AddNotifier(&b);
  pm_.SendNotify(pm_.FindControl("ok"), "custom_type", 7, 9);
  EXPECT_EQ(count, 2);
  EXPECT_THAT(recorder_.log, ElementsAre("custom_type:ok"));
}

class SelfRemover : public INotifyUI {
 public:
  SelfRemover(CPaintManagerUI* pm, INotifyUI* other) : pm_(pm), other_(other) {}
  void Notify(TNotifyUI&) override {
    ++calls;
    pm_->RemoveNotifier(this);
    pm_->RemoveNotifier(other_);
  }
  CPaintManagerUI* pm_;
  INotifyUI* other_;
  int calls = 0;
};

TEST_F(MainLayout, Rule1NotifierRemovedDuringDispatchIsNotCalled) {
  int count = 0;
  Counter later(&count);
  SelfRemover remover(&pm_, &later);
  pm_.RemoveNotifier(&recorder_);
  pm_.AddNotifier(&remover);
  pm_.AddNotifier(&later);
  pm_.SendNotify(nullptr, "x");
  pm_.SendNotify(nullptr, "x");
  EXPECT_EQ(remover.calls, 1);
  EXPECT_EQ(count, 0);
}

// ---- rule 2: programmatic changes are silent ----
TEST_F(MainLayout, Rule2ProgrammaticChangesSendNothing) {
  Get<CEditUI>("edit", "Edit")->SetText("abc");
  Get<CSliderUI>("slider", "Slider")->SetValue(50);
  Get<CCheckBoxUI>("check", "CheckBox")->Selected(true, false);
  Get<COptionUI>("opt_b", "Option")->Selected(true, false);
  Get<CListUI>("list", "List")->SelectItem(2, false);
  Get<CComboUI>("combo", "Combo")->SelectItem(1, false);
  Get<CTabLayoutUI>("tabs", "TabLayout")->SelectItem(0, false);
  EXPECT_THAT(recorder_.log, IsEmpty());
  EXPECT_TRUE(Get<COptionUI>("opt_b", "Option")->IsSelected());
  EXPECT_FALSE(Get<COptionUI>("opt_a", "Option")->IsSelected());
  EXPECT_EQ(Get<CListUI>("list", "List")->GetCurSel(), 2);
  EXPECT_EQ(Get<CComboUI>("combo", "Combo")->GetText(), "second");
}

TEST_F(MainLayout, Rule2SameStateSendsNothingEvenWithTheEventAsked) {
  Get<COptionUI>("opt_a", "Option")->Selected(true, true);  // already selected
  Get<CCheckBoxUI>("check", "CheckBox")->Selected(false, true);
  EXPECT_THAT(recorder_.log, IsEmpty());
  Get<CCheckBoxUI>("check", "CheckBox")->Selected(true, true);
  EXPECT_THAT(recorder_.log, ElementsAre("selectchanged:check"));
}

// ---- rule 3: groups ----
TEST_F(MainLayout, DriversOfOneWindowNest) {
  UiDriver outer(&pm_);
  {
    UiDriver inner(&pm_);
    inner.Click("ok");
    EXPECT_THAT(inner.Log(), ElementsAre("click:ok"));
  }
  outer.Click("ok");
  EXPECT_THAT(outer.Log(), ElementsAre("click:ok", "click:ok"));
}

TEST_F(MainLayout, Rule3SelectingAGroupOptionDeselectsOthersSilentlyNewEventLast) {
  UiDriver d(&pm_);
  ASSERT_TRUE(d.Click("opt_b"));
  // opt_a is deselected without an event of its own.
  EXPECT_THAT(d.Log(), ElementsAre("click:opt_b", "selectchanged:opt_b", "checkclick:opt_b"));
  EXPECT_FALSE(d.IsSelected("opt_a"));
  EXPECT_TRUE(d.IsSelected("opt_b"));
  // The bound tab follows.
  EXPECT_EQ(d.CurSel("tabs"), 1);
  EXPECT_TRUE(d.IsVisible("list"));
  // Clicking the selected option of a group changes nothing.
  d.ClearLog();
  ASSERT_TRUE(d.Click("opt_b"));
  EXPECT_THAT(d.Log(), ElementsAre("click:opt_b"));
  EXPECT_TRUE(d.IsSelected("opt_b"));
}

// A selection deselects every selected member of its group in its own window however the member
// got selected: before its group was given, under a group since changed, or beside one destroyed.
TEST(UiLayout, SelectingAGroupOptionDeselectsTheSelectedMembersOfItsWindowOnly) {
  const char* layout =
      "<VerticalLayout><Option name=\"early\" selected=\"true\" group=\"g\"/><Option name=\"a\" group=\"g\"/>"
      "<Option name=\"moved\" group=\"g\"/><Option name=\"h\" group=\"h\"/>"
      "<VerticalLayout name=\"box\"><Option name=\"doomed\" group=\"g\"/></VerticalLayout></VerticalLayout>";
  CPaintManagerUI pm, other;
  CDialogBuilder b1, b2;
  pm.AttachDialog(b1.Create(layout, STRINGorID(""), nullptr, &pm));
  other.AttachDialog(b2.Create(layout, STRINGorID(""), nullptr, &other));
  const auto option = [](CPaintManagerUI& m, const char* name) {
    return static_cast<COptionUI*>(m.FindControl(name)->GetInterface("Option"));
  };
  ASSERT_TRUE(option(pm, "early")->IsSelected());

  option(pm, "a")->Selected(true, false);  // the layout selected "early" before it had a group
  EXPECT_FALSE(option(pm, "early")->IsSelected());
  EXPECT_TRUE(option(other, "early")->IsSelected()) << "another window's group is its own";

  option(pm, "moved")->Selected(true, false);
  EXPECT_FALSE(option(pm, "a")->IsSelected());
  option(pm, "moved")->SetGroup("h");
  option(pm, "a")->Selected(true, false);
  EXPECT_TRUE(option(pm, "moved")->IsSelected()) << "no longer of group g";
  option(pm, "h")->Selected(true, false);
  EXPECT_FALSE(option(pm, "moved")->IsSelected()) << "now of group h";

  option(pm, "doomed")->Selected(true, false);
  EXPECT_FALSE(option(pm, "a")->IsSelected());
  static_cast<CContainerUI*>(pm.FindControl("box"))->RemoveAll();
  option(pm, "a")->Selected(true, false);
  EXPECT_TRUE(option(pm, "a")->IsSelected());
  option(other, "a")->Selected(true, false);
  EXPECT_FALSE(option(other, "early")->IsSelected());
}

// ---- rule 4: toggling check boxes ----
TEST_F(MainLayout, Rule4ClickTogglingSendsSelectChangedThenCheckClick) {
  UiDriver d(&pm_);
  ASSERT_TRUE(d.Click("check"));
  EXPECT_TRUE(d.IsSelected("check"));
  ASSERT_TRUE(d.Click("check"));
  EXPECT_FALSE(d.IsSelected("check"));
  EXPECT_THAT(d.Log(), ElementsAre("click:check", "selectchanged:check", "checkclick:check", "click:check",
                                   "selectchanged:check", "checkclick:check"));
  EXPECT_EQ(d.Notifications()[4].wParam, 0u);  // selectchanged carries the new state
  EXPECT_EQ(d.Notifications()[1].wParam, 1u);
}

// ---- rule 5: resource text ----
TEST_F(MainLayout, Rule5ResourceTextShowsTheCurrentLanguage) {
  auto& rm = CResourceManager::GetInstance();
  auto* label = Get<CLabelUI>("langtext", "Label");
  EXPECT_EQ(label->GetText(), "hello_key");  // no table: the key itself
  ASSERT_TRUE(rm.LoadLanguage("lan_en.xml"));
  rm.SetLanguage("en");
  EXPECT_EQ(label->GetText(), "Hello");
  EXPECT_EQ(label->GetTextKey(), "hello_key");
  ASSERT_TRUE(rm.LoadLanguage("lan_de.xml"));
  rm.ReloadText();
  EXPECT_EQ(label->GetText(), "Hallo");
  UiDriver d(&pm_);
  EXPECT_THAT(d.PaintedTexts(), ::testing::Contains("Hallo"));
  EXPECT_THAT(d.PaintedTexts(), ::testing::Not(::testing::Contains("hello_key")));
  // A plain control shows its text literally even when it looks like a key.
  auto* title = Get<CLabelUI>("title", "Label");
  title->SetText("hello_key");
  EXPECT_EQ(title->GetText(), "hello_key");
}

class Query : public IQueryControlText {
 public:
  const char* QueryControlText(const char* id, const char*) override {
    return std::string(id) == "titletext" ? "From query" : nullptr;
  }
};

TEST_F(MainLayout, Rule5KeysMissingFromTheTableAskTheQueryInterface) {
  Query q;
  auto& rm = CResourceManager::GetInstance();
  rm.SetTextQueryInterface(&q);
  auto* label = Get<CLabelUI>("langtext", "Label");
  label->SetText("titletext");
  EXPECT_EQ(label->GetText(), "From query");
  label->SetText("other");
  EXPECT_EQ(label->GetText(), "other");
  rm.SetTextQueryInterface(nullptr);
}

// ---- rule 6: list rows and check boxes inside them ----
TEST_F(MainLayout, Rule6RowSelectionIsSeparateFromCheckBoxesInRows) {
  UiDriver d(&pm_);
  ASSERT_TRUE(d.Click("opt_b"));
  d.ClearLog();
  ASSERT_TRUE(d.SelectListItem("list", 0));
  EXPECT_EQ(d.CurSel("list"), 0);
  EXPECT_THAT(d.Log(), ElementsAre("itemselect:list", "itemclick:row0"));
  d.ClearLog();
  ASSERT_TRUE(d.Click("rowcheck"));
  EXPECT_TRUE(d.IsSelected("rowcheck"));
  EXPECT_EQ(d.CurSel("list"), 0);
  EXPECT_FALSE(d.IsSelected("row1"));
  EXPECT_THAT(d.Log(), ElementsAre("click:rowcheck", "selectchanged:rowcheck", "checkclick:rowcheck"));
  // Clicking the row's own text selects the row, and leaves the check box alone.
  d.ClearLog();
  ASSERT_TRUE(d.Click("row1text"));
  EXPECT_EQ(d.CurSel("list"), 1);
  EXPECT_TRUE(d.IsSelected("rowcheck"));
  EXPECT_THAT(d.Log(), ElementsAre("itemselect:list", "itemclick:row1"));
}

TEST_F(MainLayout, ListOperations) {
  auto* list = Get<CListUI>("list", "List");
  UiDriver d(&pm_);
  ASSERT_TRUE(d.Click("opt_b"));
  d.ClearLog();
  EXPECT_EQ(list->GetItemAt(0)->GetUserData(), "u0");
  list->SelectItem(1, false);
  auto* extra = new CListLabelElementUI;
  extra->SetName("extra");
  extra->SetText("Extra");
  extra->SetFixedHeight(20);
  ASSERT_TRUE(list->AddAt(extra, 0));
  EXPECT_EQ(list->GetCurSel(), 2);  // the selected row moved down
  EXPECT_EQ(static_cast<IListItemUI*>(extra->GetInterface("ListItem"))->GetIndex(), 0);
  ASSERT_TRUE(list->RemoveAt(0));
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_EQ(static_cast<IListItemUI*>(pm_.FindControl("row2")->GetInterface("ListItem"))->GetIndex(), 2);
  // Scrolling: 4 rows of 84 pixels in a 64-pixel list.
  pm_.UpdateLayout();
  list->EnsureVisible(3);
  pm_.UpdateLayout();
  EXPECT_LE(pm_.FindControl("row3")->GetPos().bottom, list->GetPos().bottom);
  SIZE before = list->GetScrollPos();
  list->SetScrollPos(SIZE{0, 0});
  list->LineDown();
  EXPECT_GT(list->GetScrollPos().cy, 0);
  EXPECT_GT(before.cy, 0);
  // Activate: double click and select-and-activate.
  d.ClearLog();
  ASSERT_TRUE(list->SelectItemActivate(2));
  EXPECT_THAT(d.Log(), ElementsAre("itemselect:list", "itemactivate:row2"));
  list->UnSelectAllItems();
  EXPECT_EQ(list->GetCurSel(), -1);
  EXPECT_FALSE(d.IsSelected("row2"));
  list->RemoveAll();
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(pm_.FindControl("row2"), nullptr);
}

TEST_F(MainLayout, ListHotStateAndKeys) {
  UiDriver d(&pm_);
  ASSERT_TRUE(d.Click("opt_b"));
  ASSERT_TRUE(d.Hover("row0"));
  auto* row0 = static_cast<CListLabelElementUI*>(pm_.FindControl("row0"));
  EXPECT_TRUE(row0->IsHot());
  ASSERT_TRUE(d.Hover("combo"));
  EXPECT_FALSE(row0->IsHot());
  ASSERT_TRUE(d.SelectListItem("list", 0));
  d.ClearLog();
  d.PressKey(VK_DOWN);
  EXPECT_EQ(d.CurSel("list"), 1);
  EXPECT_THAT(d.Log(), ElementsAre("itemselect:list"));
}

TEST_F(MainLayout, MultiSelectWithCtrlKeepsRowsApart) {
  UiDriver d(&pm_);
  ASSERT_TRUE(d.Click("opt_b"));
  auto* list = Get<CListUI>("list", "List");
  ASSERT_TRUE(d.Click("row0"));
  ASSERT_TRUE(d.CtrlClick("row2"));  // not multi-select yet: a plain selection
  EXPECT_THAT(list->GetSelectItems(), ElementsAre(2));
  list->SetMultiSelect(true);
  ASSERT_TRUE(d.CtrlClick("row0"));
  EXPECT_THAT(list->GetSelectItems(), ElementsAre(0, 2));
  EXPECT_EQ(list->GetCurSel(), 0);
  ASSERT_TRUE(d.CtrlClick("row0"));  // toggles out again
  EXPECT_THAT(list->GetSelectItems(), ElementsAre(2));
  EXPECT_EQ(list->GetCurSel(), 2);
  EXPECT_FALSE(d.Click("row3"));             // scrolled out of sight
  ASSERT_TRUE(d.SelectListItem("list", 3));  // a plain click selects that row alone
  EXPECT_THAT(list->GetSelectItems(), ElementsAre(3));
}

TEST(UiLayout, OptionSelectedByTheLayoutShowsItsBoundPage) {
  CPaintManagerUI pm;
  CDialogBuilder b;
  pm.AttachDialog(
      b.Create("<VerticalLayout><Option name=\"o1\" group=\"g\" bindtablayoutname=\"t\" bindtabindex=\"0\"/>"
               "<Option name=\"o2\" group=\"g\" selected=\"true\" bindtablayoutname=\"t\" "
               "bindtabindex=\"1\"/><TabLayout name=\"t\"><Control name=\"p0\"/><Control name=\"p1\"/>"
               "</TabLayout></VerticalLayout>",
               STRINGorID(""), nullptr, &pm));
  EXPECT_TRUE(pm.FindControl("p1")->IsVisible());
  EXPECT_FALSE(pm.FindControl("p0")->IsVisible());
}

TEST(UiLayout, SeparatorDragResizesAVerticalLayout) {
  CPaintManagerUI pm;
  CDialogBuilder b;
  pm.AttachDialog(
      b.Create("<Window size=\"100,200\"><VerticalLayout><VerticalLayout name=\"top\" height=\"50\" "
               "sepheight=\"4\" minheight=\"20\"/><Control name=\"rest\"/></VerticalLayout></Window>",
               STRINGorID(""), nullptr, &pm));
  UiDriver d(&pm);
  pm.UpdateLayout();
  auto* top = static_cast<CVerticalLayoutUI*>(pm.FindControl("top"));
  EXPECT_EQ(uitest::S(top->GetSeparatorRect()), "0,46,100,50");
  d.Drag(POINT{50, 48}, POINT{50, 78});
  pm.UpdateLayout();
  EXPECT_FALSE(top->IsSeparatorCaptured());
  EXPECT_EQ(top->GetPos().bottom, 80);
  EXPECT_EQ(pm.FindControl("rest")->GetPos().top, 80);
  d.Drag(POINT{50, 78}, POINT{50, 0});  // not below its minimum height
  pm.UpdateLayout();
  EXPECT_EQ(top->GetPos().bottom, 20);
  EXPECT_THAT(d.Log(), IsEmpty());
}

TEST(UiLayout, SwitchingTabsLeavesTheFocusOutsideThemAlone) {
  uitest::LayoutFolder folder;
  CPaintManagerUI pm;
  CDialogBuilder b;
  pm.AttachDialog(
      b.Create("<Window size=\"200,200\"><VerticalLayout><Edit name=\"outside\" height=\"24\"/><TabLayout name=\"t\">"
               "<VerticalLayout><Edit name=\"inside\" height=\"24\"/></VerticalLayout><VerticalLayout/></TabLayout>"
               "</VerticalLayout></Window>",
               STRINGorID(""), nullptr, &pm));
  auto* tabs = static_cast<CTabLayoutUI*>(pm.FindControl("t")->GetInterface("TabLayout"));
  UiDriver d(&pm);
  ASSERT_TRUE(d.Click("outside"));
  d.ClearLog();
  ASSERT_TRUE(tabs->SelectItem(1, false));
  ASSERT_TRUE(tabs->SelectItem(0, false));
  EXPECT_THAT(d.Log(), IsEmpty());
  EXPECT_EQ(pm.GetFocus(), pm.FindControl("outside"));
  // A focused control on the page that goes out of view does lose the focus.
  ASSERT_TRUE(d.Click("inside"));
  d.ClearLog();
  ASSERT_TRUE(tabs->SelectItem(1, false));
  EXPECT_THAT(d.Log(), ElementsAre("killfocus:inside"));
  EXPECT_EQ(pm.GetFocus(), nullptr);
}

TEST(UiLayout, TabSelectedIdMayComeBeforeItsPages) {
  CPaintManagerUI pm;
  CDialogBuilder b;
  pm.AttachDialog(
      b.Create("<TabLayout name=\"t\" selectedid=\"2\"><Control name=\"p0\"/><Control name=\"p1\"/>"
               "<Control name=\"p2\"/></TabLayout>",
               STRINGorID(""), nullptr, &pm));
  auto* tab = static_cast<CTabLayoutUI*>(pm.FindControl("t")->GetInterface("TabLayout"));
  EXPECT_EQ(tab->GetCurSel(), 2);
  EXPECT_FALSE(pm.FindControl("p0")->IsVisible());
  EXPECT_TRUE(pm.FindControl("p2")->IsVisible());
  EXPECT_FALSE(tab->SelectItem(5));
  ASSERT_TRUE(tab->Remove(pm.FindControl("p2")));
  EXPECT_EQ(tab->GetCurSel(), 1);
  EXPECT_TRUE(pm.FindControl("p1")->IsVisible());
}

TEST_F(MainLayout, ComboChoicesAndTheEditableEntry) {
  UiDriver d(&pm_);
  ASSERT_TRUE(d.Click("opt_b"));
  d.ClearLog();
  ASSERT_TRUE(d.ChooseComboItem("combo", 1));
  EXPECT_EQ(d.Text("combo"), "second");
  EXPECT_THAT(d.Log(), ElementsAre("dropdown:combo", "itemselect:combo", "itemclick:c1"));
  d.ClearLog();
  ASSERT_TRUE(d.ChooseComboItem("loopcombo", 0));
  EXPECT_EQ(d.Text("loopcombo"), "1");
  d.ClearLog();
  auto* combo = Get<CComboUI>("loopcombo", "Combo");
  ASSERT_NE(combo->GetEdit(), nullptr);
  POINT pt{(combo->GetPos().left + combo->GetPos().right) / 2, (combo->GetPos().top + combo->GetPos().bottom) / 2};
  d.ClickAt(pt);
  d.TypeText("5");
  d.PressEnter();
  EXPECT_EQ(d.Text("loopcombo"), "15");
  EXPECT_THAT(d.Log(), ::testing::Contains("itemeditreturn:loopcombo"));
  EXPECT_THAT(d.Log(), ::testing::Contains("textchanged:"));
}

// A combo refilled by the handler of its own choice, as a list of languages may be.
TEST_F(MainLayout, ComboRefilledWhileItsChoiceIsHandled) {
  auto* combo = Get<CComboUI>("combo", "Combo");
  struct Refill : INotifyUI {
    CComboUI* combo;
    void Notify(TNotifyUI& msg) override {
      if (msg.sType != "itemselect" || msg.pSender != combo) return;
      combo->RemoveAll();
      for (const char* t : {"x", "y", "z"}) {
        auto* row = new CListLabelElementUI;
        row->SetText(t);
        combo->Add(row);
      }
      combo->SelectItem(2, false);
    }
  } refill;
  refill.combo = combo;
  pm_.AddNotifier(&refill);
  UiDriver d(&pm_);
  ASSERT_TRUE(d.Click("opt_b"));  // the combo's page
  d.ClearLog();
  d.ChooseComboItem("combo", 1);
  EXPECT_EQ(combo->GetCount(), 3);
  EXPECT_EQ(combo->GetText(), "z");
  EXPECT_THAT(d.Log(), ElementsAre("dropdown:combo", "itemselect:combo"));
  pm_.RemoveNotifier(&refill);
}

TEST_F(MainLayout, EditTypingLimitsAndFocus) {
  UiDriver d(&pm_);
  ASSERT_TRUE(d.Type("edit", "héllo wörld"));  // max 8 characters
  EXPECT_EQ(d.Text("edit"), "héllo wö");
  d.PressKey(VK_BACK);
  EXPECT_EQ(d.Text("edit"), "héllo w");
  d.PressEnter();
  EXPECT_THAT(d.Log(), ::testing::Contains("return:edit"));
  d.ClearLog();
  ASSERT_TRUE(d.Type("number", "12a3x4"));
  EXPECT_EQ(d.Text("number"), "1234");
  EXPECT_THAT(d.Log(), ::testing::Contains("killfocus:edit"));
  // Leaving the field clamps to the bounds.
  d.ClearLog();
  ASSERT_TRUE(d.Click("edit"));
  EXPECT_EQ(d.Text("number"), "100");
  EXPECT_THAT(d.Log(), ElementsAre("textchanged:number", "killfocus:number", "setfocus:edit"));
  auto* edit = Get<CEditUI>("edit", "Edit");
  edit->SetText("ab");
  edit->SetSel(-1, -1);
  EXPECT_EQ(edit->GetCaretPos(), 2);
  edit->SetText("");
  CRecordingCanvas canvas;
  pm_.SetFocus(nullptr);
  pm_.Paint(&canvas);
  EXPECT_EQ(canvas.Find(CRecordingCanvas::Op::Text, "type here").size(), 1u);
}

// A "range" bounds what is typed: on Enter and on leaving the field, numbers or not.
TEST_F(MainLayout, AnEditsRangeBoundsTypedText) {
  UiDriver d(&pm_);
  auto* edit = Get<CEditUI>("edit", "Edit");
  edit->SetAttribute("maxchar", "16");
  edit->SetAttribute("range", "1,999");
  struct Case {
    const char* typed;
    bool enter;
    const char* kept;
  } cases[] = {{"5000", true, "999"}, {"0", false, "1"}, {"42", true, "42"}, {"abc", true, "1"}, {"-7", false, "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    edit->SetText("");
    ASSERT_TRUE(d.Type("edit", c.typed));
    if (c.enter)
      d.PressEnter();
    else
      d.Click("number");
    EXPECT_EQ(d.Text("edit"), c.kept);
  }
}

TEST_F(MainLayout, SliderDragSendsMoveValuesThenTheValue) {
  UiDriver d(&pm_);
  ASSERT_TRUE(d.DragSlider("slider", 70));
  EXPECT_EQ(d.Value("slider"), 70);
  ASSERT_FALSE(d.Log().empty());
  EXPECT_EQ(d.Log().back(), "valuechanged:slider");
  for (size_t i = 0; i + 1 < d.Log().size(); ++i) EXPECT_EQ(d.Log()[i], "movevaluechanged:slider");
  auto* slider = Get<CSliderUI>("slider", "Slider");
  slider->SetValue(1000);
  EXPECT_EQ(slider->GetValue(), 100);
  slider->SetEnabled(false);
  d.ClearLog();
  d.DragSlider("slider", 10);
  EXPECT_EQ(slider->GetValue(), 100);
  EXPECT_THAT(d.Log(), IsEmpty());
}

TEST_F(MainLayout, SpacePressesTheFocusedButtonEnterDoesNot) {
  UiDriver d(&pm_);
  ASSERT_TRUE(d.Click("ok"));
  d.ClearLog();
  d.PressEnter();
  EXPECT_THAT(d.Log(), IsEmpty());
  d.PressKey(VK_SPACE);
  EXPECT_THAT(d.Log(), ElementsAre("click:ok"));
}

TEST_F(MainLayout, DisabledAndHiddenControlsTakeNoClicks) {
  UiDriver d(&pm_);
  pm_.FindControl("ok")->SetEnabled(false);
  EXPECT_TRUE(d.Click("ok"));
  pm_.FindControl("check")->SetVisible(false);
  EXPECT_FALSE(d.Click("check"));
  pm_.FindControl("opt_b")->SetMouseEnabled(false);
  d.Click("opt_b");
  EXPECT_THAT(d.Log(), IsEmpty());
}

TEST_F(MainLayout, ContainerRemoveDestroysAndHiddenParentHidesChildren) {
  auto* bar = Get<CContainerUI>("bar", "Container");
  int before = bar->GetCount();
  ASSERT_TRUE(bar->Remove(pm_.FindControl("check")));
  EXPECT_EQ(bar->GetCount(), before - 1);
  EXPECT_EQ(pm_.FindControl("check"), nullptr);
  EXPECT_FALSE(bar->Remove(pm_.FindControl("root")));
  bar->SetVisible(false);
  EXPECT_FALSE(pm_.FindControl("ok")->IsVisible());
  EXPECT_TRUE(pm_.FindControl("ok")->IsOwnVisible());
  bar->SetVisible(true);
  EXPECT_TRUE(pm_.FindControl("ok")->IsVisible());
  bar->RemoveAll();
  EXPECT_EQ(bar->GetCount(), 0);
  EXPECT_EQ(pm_.FindSubControlByName(root_, "opt_a"), nullptr);
  EXPECT_EQ(pm_.FindSubControlByName(pm_.FindControl("tabs"), "edit"), pm_.FindControl("edit"));
}

class RemovesSender : public INotifyUI {
 public:
  explicit RemovesSender(CContainerUI* c) : c_(c) {}
  void Notify(TNotifyUI& msg) override {
    if (msg.sType == "click") c_->Remove(msg.pSender);
  }
  CContainerUI* c_;
};

TEST_F(MainLayout, Rule8ControlRemovedByItsOwnNotificationIsDestroyedAfterTheDispatch) {
  RemovesSender remover(Get<CContainerUI>("bar", "Container"));
  pm_.AddNotifier(&remover);
  UiDriver d(&pm_);
  ASSERT_TRUE(d.Click("check"));  // click, then selectchanged/checkclick from the removed box
  EXPECT_EQ(pm_.FindControl("check"), nullptr);
  EXPECT_THAT(d.Log(), ElementsAre("click:check", "selectchanged:check", "checkclick:check"));
  pm_.RemoveNotifier(&remover);
}

// A press moves the focus first; the control pressed may be removed by the "killfocus" that
// the focus change sends before the press itself reaches it.
TEST_F(MainLayout, Rule8ControlRemovedWhileTheFocusMovesToItTakesNoPress) {
  auto* bar = Get<CContainerUI>("bar", "Container");
  struct RemoveOnKillFocus : INotifyUI {
    CContainerUI* bar;
    CControlUI* target;
    void Notify(TNotifyUI& msg) override {
      if (msg.sType == "killfocus" && target) bar->Remove(target), target = nullptr;
    }
  } remover;
  remover.bar = bar;
  remover.target = nullptr;
  UiDriver d(&pm_);
  ASSERT_TRUE(d.Click("edit"));
  ASSERT_EQ(pm_.GetFocus(), pm_.FindControl("edit"));
  remover.target = pm_.FindControl("ok");
  pm_.AddNotifier(&remover);
  d.ClearLog();
  ASSERT_TRUE(d.Click("ok"));
  EXPECT_EQ(pm_.FindControl("ok"), nullptr);
  EXPECT_THAT(d.Log(), ElementsAre("killfocus:edit"));
  EXPECT_EQ(pm_.GetFocus(), nullptr);
  // The window goes on working.
  EXPECT_TRUE(d.Click("check"));
  EXPECT_TRUE(d.IsSelected("check"));
  pm_.RemoveNotifier(&remover);
}

// Programs set styles on controls they create, sometimes before the control is in a window.
TEST_F(MainLayout, StyleAttributeSetInCodeBeforeAndAfterTheControlJoinsAWindow) {
  kavulo::TraceCapture trace;
  pm_.AddStyle("shared_blue", "bkcolor=\"#FF0000FF\" width=\"33\"", true);
  CButtonUI loose;
  loose.SetAttribute("style", "shared_blue");
  EXPECT_EQ(loose.GetBkColor(), 0xFF0000FFu);
  EXPECT_EQ(loose.GetFixedWidth(), 33);
  // The window's own styles need the window; without it the miss is traced, not silent.
  loose.SetAttribute("style", "red_style");
  EXPECT_EQ(loose.GetBkColor(), 0xFF0000FFu);
  EXPECT_TRUE(trace.Contains("red_style"));
  auto* added = new CButtonUI;
  Get<CContainerUI>("bar", "Container")->Add(added);
  added->SetAttribute("style", "red_style");
  EXPECT_EQ(added->GetBkColor(), 0xFFFF0000u);
  added->SetAttribute("style", "shared_blue");
  EXPECT_EQ(added->GetBkColor(), 0xFF0000FFu);
}

// Removing the part of the tree that holds the focus, from inside a handler, is as quiet as
// removing it anywhere else: the focused edit sends no "killfocus" on its way out.
TEST_F(MainLayout, Rule8RemovingTheFocusedPartFromAHandlerSendsNoKillFocus) {
  auto* tabs = Get<CContainerUI>("tabs", "Container");
  struct RemoveOnReturn : INotifyUI {
    CContainerUI* tabs;
    CControlUI* page;
    void Notify(TNotifyUI& msg) override {
      if (msg.sType == "return") tabs->Remove(page);
    }
  } remover;
  remover.tabs = tabs;
  remover.page = pm_.FindControl("page0");
  pm_.AddNotifier(&remover);
  UiDriver d(&pm_);
  ASSERT_TRUE(d.Click("edit"));
  d.ClearLog();
  d.PressEnter();
  EXPECT_THAT(d.Log(), ElementsAre("return:edit"));
  EXPECT_EQ(pm_.FindControl("edit"), nullptr);
  EXPECT_EQ(pm_.GetFocus(), nullptr);
  pm_.RemoveNotifier(&remover);
}

TEST(UiControls, ControlKeptAfterItsManagerWentCanStillBeDeleted) {
  CControlUI* kept = nullptr;
  {
    CPaintManagerUI pm;
    CDialogBuilder b;
    pm.AttachDialog(b.Create("<VerticalLayout><Button name=\"b\"/></VerticalLayout>", STRINGorID(""), nullptr, &pm));
    kept = pm.FindControl("b");
    ASSERT_TRUE(static_cast<CContainerUI*>(pm.GetRoot()->GetInterface("Container"))->Remove(kept, true));
  }
  delete kept;
}

TEST_F(MainLayout, TooltipsUserDataAndChangerColour) {
  CControlUI* ok = pm_.FindControl("ok");
  ok->SetUserToolTitle("T");
  ok->SetUserToolText("body");
  ok->SetToolTip("tip_key");
  EXPECT_EQ(ok->GetUserToolTitle(), "T");
  EXPECT_EQ(ok->GetUserToolText(), "body");
  EXPECT_EQ(ok->GetToolTip(), "tip_key");
  ok->SetIsChangerColor(true);
  ok->SetChangerColor(0x123456);
  ok->SetChangerAlpha(0);
  CRecordingCanvas canvas;
  pm_.Paint(&canvas);
  for (const auto& e : canvas.Find(CRecordingCanvas::Op::FillRect)) EXPECT_NE(e.color & 0xFFFFFF, 0x123456u);
  ok->SetChangerAlpha(128);
  canvas.Clear();
  pm_.Paint(&canvas);
  auto fills = canvas.Find(CRecordingCanvas::Op::FillRect);
  ASSERT_FALSE(fills.empty());
  bool found = false;
  for (const auto& e : fills) found = found || (e.color == 0x80123456u && e.rc == ok->GetPos());
  EXPECT_TRUE(found);
}

TEST(UiControls, ColourPaletteReportsTheChosenColour) {
  CPaintManagerUI pm;
  CDialogBuilder b;
  pm.AttachDialog(
      b.Create("<VerticalLayout><ColorPalette name=\"pal\"/></VerticalLayout>", STRINGorID(""), nullptr, &pm));
  pm.SetClientSize(SIZE{361, 101});
  UiDriver d(&pm);
  auto* pal = d.FindAs<CColorPaletteUI>("pal", "ColorPalette");
  ASSERT_NE(pal, nullptr);
  pal->SetSelectColor(0x00ABCDEF);
  EXPECT_EQ(pal->GetSelectColor(), 0xFFABCDEFu);
  EXPECT_THAT(d.Log(), IsEmpty());
  d.ClickAt(POINT{120, 0});  // hue 120: pure green at full saturation
  EXPECT_EQ(pal->GetSelectColor(), 0xFF00FF00u);
  EXPECT_THAT(d.Log(), ElementsAre("colorchanged:pal"));
  d.ClickAt(POINT{0, 100});  // bottom: white
  EXPECT_EQ(pal->GetSelectColor(), 0xFFFFFFFFu);
}

TEST(UiControls, DeletePtrFreesOnlyWhatTheLayerHandedOut) {
  kavulo::TraceCapture trace;
  int local = 0;
  CPaintManagerUI::DeletePtr(&local);
  EXPECT_TRUE(trace.Contains("DeletePtr"));
  auto* rec = CPaintManagerUI::NewPtr(std::string("x"));
  CPaintManagerUI::DeletePtr(rec);
  CPaintManagerUI::DeletePtr(rec);  // a second free is refused, not a double delete
  CPaintManagerUI::DeletePtr(nullptr);
}

TEST(UiControls, AttributeParsingEdgeCases) {
  EXPECT_EQ(ParseColor("#FF0000"), 0xFFFF0000u);
  EXPECT_EQ(ParseColor("#80FF0000"), 0x80FF0000u);
  EXPECT_EQ(ParseColor("0x12345678"), 0x12345678u);
  EXPECT_EQ(ParseColor("#GG0000"), 0u);
  EXPECT_EQ(ParseColor(""), 0u);
  EXPECT_EQ(uitest::S(ParseRect("1,2,3")), "1,2,3,0");
  EXPECT_EQ(uitest::S(ParseRect("x")), "0,0,0,0");
  EXPECT_EQ(ParseInt("12x", 5), 5);
  CLabelUI label;
  label.ApplyAttributeList("text=\"a b\" bkcolor='#FF00FF00' broken=");
  EXPECT_EQ(label.GetText(), "a b");
  EXPECT_EQ(label.GetBkColor(), 0xFF00FF00u);
  label.SetAttribute("width", "-5");  // refused
  EXPECT_EQ(label.GetFixedWidth(), 0);
}

// ---- the slots the programs' own controls override ----
// Each class overrides exactly what a program control of that base overrides; `override` makes
// a missing or non-virtual slot a build error, and the calls below show the layer goes
// through them.
std::vector<std::string> g_slots;

class KeyButton : public CButtonUI {
 public:
  const char* GetClass() const override { return "DeviceKeyButton"; }
  void DoEvent(TEventUI& e) override {
    if (e.Type == UIEVENT_DBLCLICK) {
      m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
      if (m_pManager) m_pManager->SendNotify(this, "dbclick");
      return;
    }
    CButtonUI::DoEvent(e);
  }
  void SetAttribute(const char* n, const char* v) override {
    if (std::string(n) == "lightimage")
      light = v;
    else
      CButtonUI::SetAttribute(n, v);
  }
  void PaintBkColor(HDC hDC) override { CButtonUI::PaintBkColor(hDC); }
  void PaintStatusImage(HDC hDC) override {
    CButtonUI::PaintStatusImage(hDC);
    g_slots.push_back("key:status");
    CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, light.c_str(), nullptr, 0xFF, 200, 1);
  }
  std::string light;
};

class SelectPanel : public CVerticalLayoutUI {
 public:
  const char* GetClass() const override { return "SelectPanel"; }
  void DoEvent(TEventUI& e) override {
    CVerticalLayoutUI::DoEvent(e);
    if (e.Type == UIEVENT_BUTTONUP && !IsSeparatorCaptured() && m_pManager)
      m_pManager->SendNotify(this, "click_select_end");
  }
  void DoPaint(HDC hDC, const RECT& rc) override {
    CVerticalLayoutUI::DoPaint(hDC, rc);
    g_slots.push_back("panel:paint");
  }
};

class RingProgress : public CProgressUI {
 public:
  const char* GetClass() const override { return "CircleProgress"; }
  void PaintBkColor(HDC hDC) override { CRenderEngine::FillPie(hDC, m_rcItem, 0, 360, GetAdjustColor(m_dwBackColor)); }
  void PaintForeColor(HDC hDC) override {
    g_slots.push_back("ring:fore");
    CRenderEngine::FillPie(hDC, m_rcItem, 90, 360.0 * m_nValue / (m_nMax - m_nMin), m_dwForeColor);
  }
  void PaintForeImage(HDC) override {}
};

class PulseButton : public CButtonUI {
 public:
  const char* GetClass() const override { return "RedioMacroButton"; }
  void DoEvent(TEventUI& e) override {
    if (e.Type == UIEVENT_TIMER && e.wParam == 100) {
      g_slots.push_back("pulse:timer");
      m_pManager->KillTimer(this, 100);
      return;
    }
    CButtonUI::DoEvent(e);
  }
  void SetAttribute(const char* n, const char* v) override { CButtonUI::SetAttribute(n, v); }
  void PaintStatusImage(HDC hDC) override { CButtonUI::PaintStatusImage(hDC); }
};

class HostedWnd : public CControlUI {
 public:
  const char* GetClass() const override { return "Wnd"; }
  void SetPos(RECT rc, bool b = true) override {
    CControlUI::SetPos(rc, b);
    g_slots.push_back("wnd:setpos");
  }
  void SetVisible(bool b = true) override { CControlUI::SetVisible(b); }
  void SetInternVisible(bool b = true) override {
    CControlUI::SetInternVisible(b);
    g_slots.push_back(std::string("wnd:intern") + (b ? "1" : "0"));
  }
};

class EditRow : public CListContainerElementUI, public INotifyUI {
 public:
  const char* GetClass() const override { return "ComboEditContainerElement"; }
  void* GetInterface(const char* n) override {
    return std::string(n) == "ComboEditContainerElement" ? this : CListContainerElementUI::GetInterface(n);
  }
  UINT GetControlFlags() const override { return CListContainerElementUI::GetControlFlags(); }
  void DoInit() override { g_slots.push_back("row:init"); }
  void DoEvent(TEventUI& e) override {
    if (e.Type == UIEVENT_BUTTONDOWN && IsEnabled() && GetOwner()) {
      auto* list = static_cast<CListUI*>(GetOwner()->GetInterface("List"));
      if (e.wKeyState & MK_CONTROL)
        list->SelectMultiItem(GetIndex());
      else
        list->SelectItem(GetIndex(), true);
      return;
    }
    CListContainerElementUI::DoEvent(e);
  }
  void SetAttribute(const char* n, const char* v) override { CContainerUI::SetAttribute(n, v); }
  void PaintStatusImage(HDC) override {}
  void DrawItemBk(HDC hDC, const RECT& rc) override {
    CListContainerElementUI::DrawItemBk(hDC, rc);
    g_slots.push_back("row:itembk");
  }
  bool Activate() override { return CListContainerElementUI::Activate(); }
  void Notify(TNotifyUI&) override {}
};

class DeviceOption : public CHorizontalLayoutUI {
 public:
  const char* GetClass() const override { return "DeviceOption"; }
  void* GetInterface(const char* n) override { return CHorizontalLayoutUI::GetInterface(n); }
  bool Activate() override { return CHorizontalLayoutUI::Activate(); }
  void SetVisible(bool b = true) override { CHorizontalLayoutUI::SetVisible(b); }
  void DoEvent(TEventUI& e) override { CHorizontalLayoutUI::DoEvent(e); }
};

TEST(UiProgramControls, SubclassesOverrideTheSlotsAndTheLayerCallsThem) {
  uitest::LayoutFolder folder;
  g_slots.clear();
  auto* f = CControlFactory::GetInstance();
  f->RegistControl("CDeviceKeyButtonUI", [] { return static_cast<CControlUI*>(new KeyButton); });
  f->RegistControl("CSelectPanelUI", [] { return static_cast<CControlUI*>(new SelectPanel); });
  f->RegistControl("CCircleProgressUI", [] { return static_cast<CControlUI*>(new RingProgress); });
  f->RegistControl("CRedioMacroButtonUI", [] { return static_cast<CControlUI*>(new PulseButton); });
  f->RegistControl("CWndUI", [] { return static_cast<CControlUI*>(new HostedWnd); });
  f->RegistControl("CComboEditContainerElementUI", [] { return static_cast<CControlUI*>(new EditRow); });
  f->RegistControl("CDeviceOptionUI", [] { return static_cast<CControlUI*>(new DeviceOption); });
  CPaintManagerUI pm;
  CDialogBuilder b;
  CControlUI* root = b.Create(
      "<Window size=\"300,200\"><VerticalLayout>"
      "<SelectPanel name=\"panel\" height=\"60\"><DeviceKeyButton name=\"key\" width=\"20\" height=\"20\" "
      "lightimage=\"file='none.png'\"/></SelectPanel>"
      "<HorizontalLayout height=\"40\"><CircleProgress name=\"ring\" width=\"40\" value=\"50\" bkcolor=\"#FF000000\" "
      "forecolor=\"#FFFF0000\"/><RedioMacroButton name=\"pulse\" width=\"40\"/><Wnd name=\"host\" width=\"40\"/>"
      "<DeviceOption name=\"devopt\" width=\"40\"/></HorizontalLayout>"
      "<List name=\"list\" multiselect=\"true\"><ComboEditContainerElement name=\"r0\" height=\"20\"/>"
      "<ComboEditContainerElement name=\"r1\" height=\"20\"/></List>"
      "</VerticalLayout></Window>",
      STRINGorID(""), nullptr, &pm);
  ASSERT_NE(root, nullptr) << b.GetLastErrorMessage();
  pm.AttachDialog(root);
  ASSERT_NE(pm.FindControl("devopt"), nullptr);
  EXPECT_EQ(std::count(g_slots.begin(), g_slots.end(), "row:init"), 2);
  CRecordingCanvas canvas;
  pm.Paint(&canvas);
  for (const char* s : {"key:status", "panel:paint", "ring:fore", "wnd:setpos", "row:itembk"})
    EXPECT_NE(std::find(g_slots.begin(), g_slots.end(), s), g_slots.end()) << s;
  ASSERT_EQ(canvas.Find(CRecordingCanvas::Op::Pie).size(), 2u);
  EXPECT_EQ(canvas.Find(CRecordingCanvas::Op::Pie)[1].sweep, 180.0);
  // Events reach the overridden DoEvent; hiding the parent reaches SetInternVisible.
  UiDriver d(&pm);
  ASSERT_TRUE(d.DoubleClick("key"));
  const RECT panel = pm.FindControl("panel")->GetPos();
  ASSERT_TRUE(d.Drag(POINT{panel.left + 100, panel.top + 10}, POINT{panel.left + 150, panel.top + 40}));
  ASSERT_TRUE(d.Click("r0"));
  ASSERT_TRUE(d.CtrlClick("r1"));
  EXPECT_EQ(d.CurSel("list"), 1);
  EXPECT_TRUE(static_cast<IListItemUI*>(pm.FindControl("r0")->GetInterface("ListItem"))->IsSelected());
  std::vector<std::string> log = d.Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "dbclick:key"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "click_select_end:panel"), log.end());
  pm.FindControl("host")->GetParent()->SetVisible(false);
  EXPECT_EQ(g_slots.back(), "wnd:intern0");
  // A control timer is a DoEvent of the control.
  auto* pulse = pm.FindControl("pulse");
  ASSERT_TRUE(pm.SetTimer(pulse, 100, 10));
  LRESULT r = 0;
  pm.MessageHandler(os::WM_TIMER, kControlTimerFirstId, 0, r);
  EXPECT_EQ(g_slots.back(), "pulse:timer");
  EXPECT_FALSE(pm.HasTimer(pulse, 100));
}

}  // namespace

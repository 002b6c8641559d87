// What the layout builder refuses: extra roots, runaway includes, numbers that do not fit, and
// layout names that are no file of the skin folder.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/core/trace.h"
#include "tests/platform/ui/ui_test_util.h"
#include "tests/support/temp_dir.h"

using namespace DuiLib;

namespace {

class UiBuilderLimits : public ::testing::Test {
 protected:
  UiBuilderLimits() : folder_(dir_.path().string()) {
    dir_.Write("row.xml", "<HorizontalLayout name=\"row\"><Label name=\"cell\"/></HorizontalLayout>");
  }
  CContainerUI* AsContainer(CControlUI* c) { return static_cast<CContainerUI*>(c->GetInterface("Container")); }
  kavulo::test::TempDir dir_;
  uitest::LayoutFolder folder_;
  CPaintManagerUI pm_;
  CDialogBuilder b_;
};

TEST_F(UiBuilderLimits, ALayoutHasOneRoot) {
  const char* layouts[] = {
      "<Include source=\"row.xml\"/><Label name=\"extra\"/>",
      "<Window><Include source=\"row.xml\"/><Label name=\"extra\"/><Include source=\"row.xml\"/></Window>",
      "<Window><HorizontalLayout name=\"row\"/><Label name=\"extra\"/></Window>",
  };
  for (const char* xml : layouts) {
    SCOPED_TRACE(xml);
    kavulo::TraceCapture trace;
    CControlUI* root = b_.Create(xml, STRINGorID(""), nullptr, &pm_);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), "row");
    EXPECT_TRUE(trace.Contains("one root"));
    delete root;  // the extra roots were never built: nothing else to free (the leak check sees it)
  }
}

TEST_F(UiBuilderLimits, IncludeCountsAreBoundedInTotal) {
  dir_.Write("self3.xml", "<VerticalLayout name=\"self\"><Include source=\"self3.xml\" count=\"3\"/></VerticalLayout>");
  kavulo::TraceCapture trace;
  CControlUI* loop = b_.Create("self3.xml", STRINGorID(""), nullptr, &pm_);
  ASSERT_NE(loop, nullptr);
  EXPECT_TRUE(trace.Contains("included layouts"));
  delete loop;
  // The budget is per layout: the next one builds its includes again.
  CControlUI* root = b_.Create("<VerticalLayout><Include source=\"row.xml\" count=\"5\"/></VerticalLayout>",
                               STRINGorID(""), nullptr, &pm_);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(AsContainer(root)->GetCount(), 5);
  delete root;
}

TEST_F(UiBuilderLimits, NumbersOutOfRangeAreRefused) {
  struct Case {
    const char* attributes;
    int width, height;
    const char* traced;  // why the width was refused
  } cases[] = {
      {"width=\"4294967396\" height=\"7\"", 0, 7, "out of range"},  // 2^32 + 100 is not 100
      {"width=\"-4294967396\"", 0, 0, "out of range"},
      {"width=\"99999999999999999999999\"", 0, 0, "out of range"},
      {"width=\"2147483647\"", 0, 0, "cannot be placed"},
      {"width=\"1048577\"", 0, 0, "cannot be placed"},
      {"width=\"1048576\"", 1048576, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    kavulo::TraceCapture trace;
    std::string xml = std::string("<Control ") + c.attributes + "/>";
    CControlUI* root = b_.Create(xml.c_str(), STRINGorID(""), nullptr, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetFixedWidth(), c.width);
    EXPECT_EQ(root->GetFixedHeight(), c.height);
    if (c.traced) {
      EXPECT_TRUE(trace.Contains(c.traced));
    }
    delete root;
  }
  kavulo::TraceCapture trace;
  EXPECT_EQ(uitest::S(ParseRect("1,2,3,4")), "1,2,3,4");
  EXPECT_EQ(uitest::S(ParseRect("1,4294967298,3,4")), "0,0,0,0");
  EXPECT_TRUE(trace.Contains("out of range"));
  EXPECT_EQ(uitest::S(ParseRect("2,0-2147483647")), "0,0,0,0");
  EXPECT_TRUE(trace.Contains("cannot be placed"));
}

// Extremes an int takes either are refused or are placed without wrapping around.
TEST_F(UiBuilderLimits, ExtremesArePlacedWithoutOverflow) {
  std::string xml =
      "<Window size=\"100,50\"><VerticalLayout>"
      "<HorizontalLayout name=\"box\" inset=\"-2147483648,0,0,0\" height=\"20\">"
      "<Control name=\"first\" width=\"10\"/><Control name=\"float\" float=\"true\" pos=\"2,0-2147483647\"/>"
      "</HorizontalLayout><HorizontalLayout name=\"long\">";
  // Each as wide as a layout takes; together far more than an int.
  for (int i = 0; i < 3000; ++i) xml += "<Control width=\"1048576\" maxwidth=\"1048576\"/>";
  xml += "</HorizontalLayout></VerticalLayout></Window>";
  CControlUI* root = b_.Create(xml.c_str(), STRINGorID(""), nullptr, &pm_);
  ASSERT_NE(root, nullptr);
  pm_.AttachDialog(root);
  pm_.UpdateLayout();
  const RECT first = pm_.FindControl("first")->GetPos(), floating = pm_.FindControl("float")->GetPos();
  EXPECT_EQ(uitest::S(first), "0,0,10,20");
  EXPECT_GE(floating.right - floating.left, 0);
  EXPECT_LE(floating.right - floating.left, 100);
  auto* row = AsContainer(pm_.FindControl("long"));
  int left = INT_MIN;
  for (int i = 0; i < row->GetCount(); ++i) {
    const RECT r = row->GetItemAt(i)->GetPos();
    ASSERT_GE(r.left, left) << "child " << i << " wrapped around";
    ASSERT_GE(r.right, r.left) << i;
    left = r.left;
  }
}

TEST_F(UiBuilderLimits, DpiScalingCannotOverflow) {
  CDPI dpi;
  dpi.SetScale(192);
  EXPECT_EQ(dpi.Scale(100), 200);
  EXPECT_EQ(dpi.Scale(INT_MAX / 2 + 10), INT_MAX);
  EXPECT_EQ(dpi.Scale(INT_MIN), INT_MIN);
  dpi.SetScale(INT_MAX);
  EXPECT_EQ(dpi.Scale(1000), INT_MAX);
  EXPECT_EQ(dpi.Scale(-1000), INT_MIN);
}

TEST_F(UiBuilderLimits, LayoutNamesAreFilesOfTheSkinFolder) {
  namespace fs = std::filesystem;
  fs::create_directories(dir_.path() / "folder.xml");
  kavulo::test::TempDir outside;
  outside.Write("secret.xml", "<Label name=\"secret\"/>");
  fs::create_symlink(outside.path() / "secret.xml", dir_.path() / "link.xml");
  fs::create_symlink(dir_.path() / "row.xml", dir_.path() / "alias.xml");
  ASSERT_EQ(mkfifo((dir_.path() / "fifo.xml").c_str(), 0600), 0);
  struct Case {
    std::string name;
    const char* error;
  } cases[] = {
      {"folder.xml", "folder"},
      {".", "folder"},
      {"link.xml", "outside the skin folder"},
      {(outside.path() / "secret.xml").string(), "refused"},
      {"..\\secret.xml", "refused"},
      {"fifo.xml", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kavulo::TraceCapture trace;
    EXPECT_EQ(b_.Create(c.name.c_str(), STRINGorID(""), nullptr, &pm_), nullptr);
    EXPECT_NE(b_.GetLastErrorMessage().find(c.error), std::string::npos) << b_.GetLastErrorMessage();
    EXPECT_TRUE(trace.Contains(c.error));
  }
  for (const char* name : {"row.xml", "alias.xml"}) {
    CControlUI* root = b_.Create(name, STRINGorID(""), nullptr, &pm_);
    ASSERT_NE(root, nullptr) << name << ": " << b_.GetLastErrorMessage();
    EXPECT_EQ(root->GetName(), "row");
    delete root;
  }
}

// A layout file is parsed once for all the controls built from it, yet a change to it (here in
// place, same size, within one tick of the file system's clock) is what the next build shows.
TEST_F(UiBuilderLimits, ALayoutBuiltAgainShowsTheFileAsItIsNow) {
  const std::filesystem::path file = dir_.Write("cell.xml", "<Label name=\"aaaa\" text=\"one\"/>");
  for (const char* name : {"aaaa", "aaaa", "bbbb", "bbbb", "cccc"}) {
    SCOPED_TRACE(name);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "<Label name=\"" << name << "\" text=\"one\"/>";
    CControlUI* built = b_.Create("cell.xml", STRINGorID(""), nullptr, &pm_);
    ASSERT_NE(built, nullptr) << b_.GetLastErrorMessage();
    EXPECT_EQ(built->GetName(), name);
    delete built;
  }
  std::filesystem::remove(file);
  EXPECT_EQ(b_.Create("cell.xml", STRINGorID(""), nullptr, &pm_), nullptr);
  EXPECT_NE(b_.GetLastErrorMessage().find("cannot read layout"), std::string::npos);
}

// A layout kept from an earlier build is used again without opening its file only while the file
// is still the same one: a link to a file outside the skin folder put in its place is refused, as
// on a first build. (Kept long enough for its stamp to tell: file times can be coarse.)
TEST_F(UiBuilderLimits, AKeptLayoutReplacedByALinkOutsideIsRefused) {
  namespace fs = std::filesystem;
  dir_.Write("swap.xml", "<Label name=\"inside\"/>");
  kavulo::test::TempDir outside;
  outside.Write("secret.xml", "<Label name=\"secret\"/>");
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  for (int i = 0; i < 2; ++i) {
    CControlUI* built = b_.Create("swap.xml", STRINGorID(""), nullptr, &pm_);
    ASSERT_NE(built, nullptr) << b_.GetLastErrorMessage();
    EXPECT_EQ(built->GetName(), "inside");
    delete built;
  }
  fs::remove(dir_.path() / "swap.xml");
  fs::create_symlink(outside.path() / "secret.xml", dir_.path() / "swap.xml");
  EXPECT_EQ(b_.Create("swap.xml", STRINGorID(""), nullptr, &pm_), nullptr);
  EXPECT_NE(b_.GetLastErrorMessage().find("outside the skin folder"), std::string::npos) << b_.GetLastErrorMessage();
}

TEST_F(UiBuilderLimits, LayoutsReadAheadOnAnotherThreadBuildAsTheirFilesAreAndRefusalsStayTheBuildsToTell) {
  dir_.Write("part.xml", "<Label name=\"part\" text=\"one\"/>");
  std::thread ahead([] {
    CDialogBuilder::ReadAhead({"row.xml", "part.xml", "missing.xml", "../row.xml", "/etc/hosts"});
  });
  CControlUI* row = b_.Create("row.xml", STRINGorID(""), nullptr, &pm_);
  ahead.join();
  ASSERT_NE(row, nullptr) << b_.GetLastErrorMessage();
  EXPECT_EQ(row->GetName(), "row");
  delete row;
  CControlUI* part = b_.Create("part.xml", STRINGorID(""), nullptr, &pm_);
  ASSERT_NE(part, nullptr) << b_.GetLastErrorMessage();
  EXPECT_EQ(part->GetName(), "part");
  delete part;
  struct Refused {
    const char* name;
    const char* reason;
  };
  for (const Refused& r : {Refused{"missing.xml", "cannot read layout"}, Refused{"../row.xml", "refused layout name"},
                           Refused{"/etc/hosts", "refused layout name"}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(b_.Create(r.name, STRINGorID(""), nullptr, &pm_), nullptr);
    EXPECT_NE(b_.GetLastErrorMessage().find(r.reason), std::string::npos) << b_.GetLastErrorMessage();
  }
}

}  // namespace

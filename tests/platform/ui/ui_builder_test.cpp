// What the layout builder refuses: extra roots, runaway includes, numbers that do not fit, and
// layout names that are no file of the skin folder.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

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
  } cases[] = {
      {"width=\"4294967396\" height=\"7\"", 0, 7},  // 2^32 + 100 is not 100
      {"width=\"-4294967396\"", 0, 0},
      {"width=\"99999999999999999999999\"", 0, 0},
      {"width=\"2147483647\"", INT_MAX, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    kavulo::TraceCapture trace;
    std::string xml = std::string("<Control ") + c.attributes + "/>";
    CControlUI* root = b_.Create(xml.c_str(), STRINGorID(""), nullptr, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetFixedWidth(), c.width);
    EXPECT_EQ(root->GetFixedHeight(), c.height);
    EXPECT_EQ(trace.Contains("out of range"), c.width == 0);
    delete root;
  }
  kavulo::TraceCapture trace;
  EXPECT_EQ(uitest::S(ParseRect("1,2,3,4")), "1,2,3,4");
  EXPECT_EQ(uitest::S(ParseRect("1,4294967298,3,4")), "0,0,0,0");
  EXPECT_TRUE(trace.Contains("out of range"));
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
  CControlUI* root = b_.Create("row.xml", STRINGorID(""), nullptr, &pm_);
  ASSERT_NE(root, nullptr) << b_.GetLastErrorMessage();
  delete root;
}

}  // namespace

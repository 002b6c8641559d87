// The on-screen open-file dialog driven as a user would, from the shipped skin: the folder's
// listing under each filter, typing a path, double-clicks, up, the flags' refusals and cancels.
#include "controls/open_file_wnd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/ui/testing/ui_driver.h"
#include "tests/support/temp_dir.h"

namespace kavulo {
namespace {

namespace fs = std::filesystem;
using DuiLib::testing::UiDriver;

class OpenFileWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DuiLib::CPaintManagerUI::SetResourcePath(KAVULO_SKIN_DIR);
    DuiLib::CResourceManager::GetInstance().LoadLanguage("lang/en.xml");
    dir_.Write("Games/tool", "#!/bin/sh\n");
    fs::permissions(dir_ / "Games/tool", fs::perms::owner_exec, fs::perm_options::add);
    dir_.Write("pictures/inner.png", "x");
    dir_.Write(".hidden/secret.png", "x");
    dir_.Write(".dot.png", "x");
    dir_.Write("b.png", "x");
    dir_.Write("A.PNG", "x");
    dir_.Write("notes.txt", "x");
    dir_.Write("Game.exe", "x");
    dir_.Write("run", "#!/bin/sh\n");
    fs::permissions(dir_ / "run", fs::perms::owner_exec, fs::perm_options::add);
    request_.initial_folder = dir_.path().string();
    request_.flags = os::OFN_EXPLORER | os::OFN_FILEMUSTEXIST | os::OFN_PATHMUSTEXIST;
    request_.filters = {{"HandImage Files(*.png,*.jpg,etc)", {"*.png", "*.jpg"}, false},
                        {"file_dialog_programs", {"*"}, true}};
  }
  void TearDown() override {
    DuiLib::CPaintManagerUI::SetResourcePath("");
    DuiLib::CResourceManager::GetInstance().Release();
  }
  // Shows the dialog and lets `act` play the user once it is up.
  std::optional<std::string> Run(const std::function<void(UiDriver&)>& act) {
    // A dialog a failed step left open ends after a generous while, never hanging the test.
    DuiLib::testing::RunSoon(
        [] {
          if (auto* w = DuiLib::testing::FindWindowByClass("OpenFileWnd")) w->Close(0);
        },
        60000);
    DuiLib::testing::RunSoon([&] {
      auto* window = DuiLib::testing::FindWindowByClass("OpenFileWnd");
      ASSERT_NE(window, nullptr);
      DuiLib::testing::RunSoonAfterInit(window, [&, window] {
        UiDriver user(window);
        act(user);
        // A dialog the user left open is closed, so that a failing step cannot hang the test.
        if (DuiLib::testing::FindWindowByClass("OpenFileWnd")) window->Close(0);
      });
    });
    return ShowOpenFileWindow(request_);
  }
  static std::vector<std::string> Rows(UiDriver& user) {
    std::vector<std::string> rows;
    for (int i = 0; user.Find("file_row_" + std::to_string(i)); ++i)
      rows.push_back(user.Text("file_row_" + std::to_string(i)));
    return rows;
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  test::TempDir dir_;
  os::OpenFileRequest request_;
};

TEST_F(OpenFileWndTest, AFolderListsItsSubfoldersThenTheFilesTheFilterTakes) {
  std::vector<std::string> pictures, programs;
  std::string path_shown;
  EXPECT_FALSE(Run([&](UiDriver& user) {
    path_shown = user.Text("file_path_edit");
    pictures = Rows(user);
    ASSERT_TRUE(user.ChooseComboItem("file_filter_combo", 1));
    programs = Rows(user);
    user.Click("file_cancel_btn");
  }));
  EXPECT_EQ(path_shown, dir_.path().string());
  // Hidden entries are left out; letter case neither hides a file nor changes its order.
  EXPECT_EQ(pictures, (std::vector<std::string>{"Games/", "pictures/", "A.PNG", "b.png"}));
  EXPECT_EQ(programs, (std::vector<std::string>{"Games/", "pictures/", "Game.exe", "run"}));
}

TEST_F(OpenFileWndTest, TypingAPathAndEnterGoesToAFolderOrPicksAFile) {
  std::vector<std::string> inside;
  std::string shown;
  auto chosen = Run([&](UiDriver& user) {
    user.TypeText("pictures");  // relative to the folder shown; typing replaces the path shown
    user.PressEnter();
    shown = user.Text("file_path_edit");
    inside = Rows(user);
    // A click into the path keeps it, to add a name to.
    ASSERT_TRUE(user.Type("file_path_edit", "/none.png"));
    user.PressEnter();
    EXPECT_EQ(user.Text("file_path_edit"), Path("pictures/none.png")) << "a refused name stays to be mended";
    user.TypeText(Path("b.png"));
    user.PressEnter();
  });
  EXPECT_EQ(shown, Path("pictures"));
  EXPECT_EQ(inside, std::vector<std::string>{"inner.png"});
  EXPECT_EQ(chosen, Path("b.png"));
}

TEST_F(OpenFileWndTest, DoubleClicksEnterFoldersAndPickFilesAndUpGoesBack) {
  std::vector<std::string> in_games, back_up;
  auto chosen = Run([&](UiDriver& user) {
    ASSERT_TRUE(user.ChooseComboItem("file_filter_combo", 1));
    ASSERT_TRUE(user.DoubleClick("file_row_0"));  // "Games/"
    in_games = Rows(user);
    ASSERT_TRUE(user.Click("file_up_btn"));
    back_up = Rows(user);
    ASSERT_TRUE(user.DoubleClick("file_row_0"));
    ASSERT_TRUE(user.DoubleClick("file_row_0"));  // "tool"
  });
  EXPECT_EQ(in_games, std::vector<std::string>{"tool"});
  EXPECT_EQ(back_up.size(), 4u);
  EXPECT_EQ(chosen, Path("Games/tool"));
}

TEST_F(OpenFileWndTest, ASelectedFileIsTakenByOpen) {
  auto chosen = Run([&](UiDriver& user) {
    ASSERT_TRUE(user.SelectListItem("file_list", 3));  // "b.png"
    EXPECT_EQ(user.Text("file_path_edit"), Path("b.png"));
    user.Click("file_open_btn");
  });
  EXPECT_EQ(chosen, Path("b.png"));
}

TEST_F(OpenFileWndTest, WhatTheFlagsRefuseKeepsTheDialogOpenWithTheReason) {
  struct Case {
    int filter;
    std::string typed;
    const char* shown;
  };
  const Case cases[] = {
      {1, "missing.png", "There is no such file."},
      {1, "nofolder/x.png", "There is no such folder."},
      {2, "notes.txt", "This file is not a program."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string error;
    bool still_open = false;
    auto chosen = Run([&](UiDriver& user) {
      if (c.filter != 1) user.ChooseComboItem("file_filter_combo", c.filter - 1);
      user.TypeText(c.typed);
      user.PressEnter();
      error = user.IsVisible("file_error_label") ? user.Text("file_error_label") : "";
      still_open = DuiLib::testing::FindWindowByClass("OpenFileWnd") != nullptr;
      user.TypeText(c.filter == 2 ? "run" : "A.PNG");  // then a file it takes
      user.Click("file_open_btn");
    });
    EXPECT_EQ(error, c.shown);
    EXPECT_TRUE(still_open);
    EXPECT_EQ(chosen, Path(c.filter == 2 ? "run" : "A.PNG"));
  }
}

TEST_F(OpenFileWndTest, EveryWayOutButOpenCancels) {
  for (const char* way : {"file_cancel_btn", "closebtn", "escape"}) {
    SCOPED_TRACE(way);
    auto chosen = Run([&](UiDriver& user) {
      user.SelectListItem("file_list", 2);
      if (std::string(way) == "escape")
        user.PressEscape();
      else
        user.Click(way);
    });
    EXPECT_FALSE(chosen.has_value());
  }
}

TEST_F(OpenFileWndTest, AFolderThatCannotBeReadIsRefusedAndTheListStays) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  fs::create_directories(dir_ / "locked");
  fs::permissions(dir_ / "locked", fs::perms::none);
  std::string error, shown;
  std::vector<std::string> rows;
  Run([&](UiDriver& user) {
    user.TypeText(Path("locked"));
    user.PressEnter();
    error = user.Text("file_error_label");
    shown = user.Text("file_path_edit");
    rows = Rows(user);
  });
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
  EXPECT_EQ(error, "This folder cannot be opened.");
  EXPECT_EQ(rows.size(), 5u);
}

TEST_F(OpenFileWndTest, InstalledItAnswersTheProgramsRequestsAndTheHomeFolderIsTilde) {
  const char* old_home = std::getenv("HOME");
  const std::string saved = old_home ? old_home : "";
  setenv("HOME", dir_.path().c_str(), 1);
  const os::OpenFileAnswerer previous = os::SetOpenFileAnswerer(nullptr);
  InstallOpenFileWindow();
  EXPECT_TRUE(os::HasOpenFileDialog());
  request_.initial_folder.clear();
  DuiLib::testing::RunSoon([&] {
    auto* window = DuiLib::testing::FindWindowByClass("OpenFileWnd");
    ASSERT_NE(window, nullptr);
    DuiLib::testing::RunSoonAfterInit(window, [window] {
      UiDriver user(window);
      user.TypeText("~/pictures/inner.png");
      user.PressEnter();
      if (DuiLib::testing::FindWindowByClass("OpenFileWnd")) window->Close(0);
    });
  });
  std::string path;
  EXPECT_TRUE(os::GetOpenFileName(request_, &path));
  EXPECT_EQ(path, Path("pictures/inner.png"));
  os::SetOpenFileAnswerer(previous);
  if (old_home)
    setenv("HOME", saved.c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace
}  // namespace kavulo

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/os/cursor.h"
#include "platform/os/file_dialog.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

TEST(CursorTest, NamesGiveTheSystemsCursorsAndTheShapeIsKept) {
  const std::pair<const char*, uintptr_t> names[] = {
      {"arrow", IDC_ARROW},   {"ibeam", IDC_IBEAM},       {"wait", IDC_WAIT},
      {"cross", IDC_CROSS},   {"uparrow", IDC_UPARROW},   {"size", IDC_SIZE},
      {"icon", IDC_ICON},     {"sizenwse", IDC_SIZENWSE}, {"sizenesw", IDC_SIZENESW},
      {"sizewe", IDC_SIZEWE}, {"sizens", IDC_SIZENS},     {"sizeall", IDC_SIZEALL},
      {"no", IDC_NO},         {"HAND", IDC_HAND},
  };
  for (auto [name, id] : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CursorIdFromName(name), id);
    ASSERT_NE(LoadCursor(nullptr, id), nullptr);
    EXPECT_EQ(LoadCursor(nullptr, id)->id, id);
  }
  EXPECT_EQ(CursorIdFromName("pointer"), 0u);
  EXPECT_EQ(CursorIdFromName(""), 0u);
  EXPECT_EQ(LoadCursor(nullptr, 12345), nullptr);

  HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_HAND));
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
  EXPECT_EQ(SetCursor(before), LoadCursor(nullptr, IDC_HAND));
}

TEST(FileDialogTest, FiltersParseFromTheSystemsTextForm) {
  auto png = ParseFileFilter("(*.png) | *.png |(*.*)|*.*||");
  ASSERT_EQ(png.size(), 2u);
  EXPECT_EQ(png[0].description, "(*.png)");
  EXPECT_EQ(png[0].patterns, std::vector<std::string>{"*.png"});
  EXPECT_EQ(png[1].patterns, std::vector<std::string>{"*.*"});
  constexpr char kFilter[] = "HandImage Files(*.png,*.jpg,etc)\0*.png;*.jpg;*.bmp;\0\0";
  auto pictures = ParseFileFilter(std::string(kFilter, sizeof(kFilter) - 1));
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].description, "HandImage Files(*.png,*.jpg,etc)");
  EXPECT_EQ(pictures[0].patterns, (std::vector<std::string>{"*.png", "*.jpg", "*.bmp"}));
  EXPECT_TRUE(ParseFileFilter("").empty());
}

class FileDialogAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetOpenFileAnswerer(nullptr); }
  void TearDown() override { SetOpenFileAnswerer(previous_); }
  void Answer(std::optional<std::string> a) {
    SetOpenFileAnswerer([a](const OpenFileRequest&) { return a; });
  }
  OpenFileAnswerer previous_;
  kavulo::test::TempDir dir_;
};

TEST_F(FileDialogAnswerTest, TheUsersAnswerIsHeldToTheFlags) {
  dir_.Write("pic.png", "x");
  dir_.Write("sub/other.png", "x");
  OpenFileRequest r;
  r.initial_folder = dir_.path().string();
  r.default_extension = "png";
  std::string path;

  Answer(std::nullopt);  // cancelled
  EXPECT_FALSE(GetOpenFileName(r, &path));

  Answer("pic");  // a name without extension gets the default one, inside the initial folder
  ASSERT_TRUE(GetOpenFileName(r, &path));
  EXPECT_EQ(path, (dir_ / "pic.png").string());

  Answer((dir_ / "sub" / ".." / "sub" / "other.png").string());
  ASSERT_TRUE(GetOpenFileName(r, &path));
  EXPECT_EQ(path, (dir_ / "sub" / "other.png").string());

  r.flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  for (const char* refused : {"missing.png", "nofolder/pic.png", "sub"}) {
    SCOPED_TRACE(refused);
    Answer(refused);
    EXPECT_FALSE(GetOpenFileName(r, &path));
  }
  r.default_extension = "*.*";  // a wildcard adds nothing
  Answer("pic.png");
  EXPECT_TRUE(GetOpenFileName(r, &path));
}

TEST_F(FileDialogAnswerTest, AFilterOfExecutablesTakesOnlyPrograms) {
  dir_.Write("run", "#!/bin/sh\n");
  std::filesystem::permissions(dir_.path() / "run", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  dir_.Write("notes.txt", "x");
  dir_.Write("Game.EXE", "x");
  OpenFileRequest r;
  r.initial_folder = dir_.path().string();
  r.flags = OFN_FILEMUSTEXIST;
  r.filters = {{"Executable files", {"*"}, true}};
  std::string path;
  for (const auto& [answer, taken] : {std::pair{"run", true}, {"Game.EXE", true}, {"notes.txt", false}}) {
    Answer(answer);
    EXPECT_EQ(GetOpenFileName(r, &path), taken) << answer;
  }
  r.filters[0].executables = false;
  EXPECT_TRUE(GetOpenFileName(r, &path));
}

TEST_F(FileDialogAnswerTest, WithoutAnAnswererTheDialogIsCancelled) {
  std::string path = "unchanged";
  EXPECT_FALSE(GetOpenFileName(OpenFileRequest{}, &path));
  EXPECT_EQ(path, "unchanged");
}

}  // namespace
}  // namespace os

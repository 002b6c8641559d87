// The device editor's game-mode tab over the running window, played as a user would: the list
// as cards, the place rules of a save, the picture and program links, the refusals, a list
// changed meanwhile, and a program linked here switching the devices.
#include <future>

#include "controls/picture_buttons.h"
#include "device/device_tables.h"
#include "editor/device_set_wnd.h"
#include "platform/os/file_dialog.h"
#include "tests/editor/modal_run.h"
#include "tests/gamemode/game_mode_fixture.h"

namespace kavulo::test {
namespace {

using DuiLib::testing::UiDriver;
using namespace std::chrono_literals;

// A click on a card's picture, where a user picks it.
bool ClickCard(UiDriver& ui, int i) {
  ui.manager()->UpdateLayout();
  auto* card = ui.FindAs<CWPButton>("krevo_gm_button_" + std::to_string(i), "WPButton");
  if (!card || !card->IsVisible()) return false;
  const DuiLib::RECT r = card->PictureZone();
  return ui.ClickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

class EditorGameModeTabTest : public GameModePageTest {
 protected:
  void SetUp() override {
    GameModePageTest::SetUp();
    previous_ = os::SetOpenFileAnswerer([this](const os::OpenFileRequest& r) -> std::optional<std::string> {
      asked_.push_back(r.filters.empty() ? "" : r.filters[0].description);
      return answer_;
    });
  }
  void TearDown() override {
    os::SetOpenFileAnswerer(previous_);
    GameModePageTest::TearDown();
  }
  // The editor with only its game-mode tab, over the window; `act` plays the user. The result.
  int OpenTab(const std::function<void(UiDriver&, CKrevoDeviceSetWnd&)>& act) {
    const std::string profile = GetUserDataFolder() + "tab_profile.json";
    std::ofstream(profile) << R"({"Device": []})";
    CKrevoDeviceSetWnd editor;
    if (!editor.Create(wnd_->GetHWND(), "DeviceSetWnd", 0x90000000, DuiLib::WS_EX_TOOLWINDOW, 0, 0, 800, 572))
      return -2;
    editor.SetDeviceInfoIndexed({}, 4, ReadJsonFile(profile), profile, 126, 1, 0, 96);
    editor.CenterWindow();
    return RunModal(editor, [&](UiDriver& ui) {
      ui.Pump(20);
      act(ui, editor);
      if (os::IsWindow(editor.GetHWND())) editor.Close(1);
    });
  }
  static Json::Value Entries() { return ReadJsonFile(ListPath())["gamemodeinfo"]; }
  // The stems in order, a hardware entry marked '*'.
  static std::vector<std::string> Order() {
    std::vector<std::string> out;
    for (const Json::Value& e : Entries()) out.push_back(e["game_uuid"].asString() + (IsHardwareEntry(e) ? "*" : ""));
    return out;
  }
  std::optional<std::string> answer_;
  std::vector<std::string> asked_;
  os::OpenFileAnswerer previous_;
};

TEST_F(EditorGameModeTabTest, TheListShowsAsCardsWithTheHardwareRowsAndTheFirstEntryShown) {
  Json::Value list = List(2, 2);
  list["gamemodeinfo"][0]["AppLink"] = true;
  list["gamemodeinfo"][0]["AppPath"] = "/opt/games/alpha";
  list["gamemodeinfo"][0]["AppName"] = "alpha";
  OpenWith(list);
  EXPECT_EQ(OpenTab([&](UiDriver& ui, CKrevoDeviceSetWnd& editor) {
              EXPECT_TRUE(ui.IsVisible("game_mode_page"));
              EXPECT_TRUE(ui.IsVisible("game_select_option"));
              auto* cards = ui.FindAs<DuiLib::CContainerUI>("game_mode_list_layout", "Container");
              ASSERT_NE(cards, nullptr);
              ASSERT_EQ(cards->GetCount(), 4);
              for (int i = 0; i < 4; ++i) {
                auto* card = ui.FindAs<CWPButton>("krevo_gm_button_" + std::to_string(i), "WPButton");
                ASSERT_NE(card, nullptr) << i;
                EXPECT_EQ(card->GetFixedWidth(), cards->GetFixedWidth() / 3);
                EXPECT_EQ(card->GetFixedHeight(), cards->GetFixedHeight() / 2);
                // The picture fills a square of the card, never a band across it.
                ui.manager()->UpdateLayout();
                const DuiLib::RECT p = card->PictureZone();
                EXPECT_NEAR(p.bottom - p.top, p.right - p.left, 4) << i;
                EXPECT_EQ(card->GetUserData().str(), list["gamemodeinfo"][i]["game_uuid"].asString());
                // Only a hardware entry carries its LED colour.
                EXPECT_EQ(card->GetLedColor(), i < 2 ? EntryColour(list["gamemodeinfo"][i]) : 0u) << i;
                EXPECT_EQ(card->IsChecked(), i == 0);
              }
              EXPECT_EQ(editor.hardware_game_mode_count(), 2);
              EXPECT_EQ(ui.Text("hardware_check_0"), "Mode hw0");
              EXPECT_EQ(ui.Text("hardware_check_1"), "Mode hw1");
              EXPECT_EQ(ui.Find("hardware_check_2"), nullptr);
              EXPECT_FALSE(ui.IsVisible("hardware_gm_list"));
              EXPECT_EQ(ui.Text("game_mode_name_edit"), "Mode hw0");
              EXPECT_EQ(ui.Text("linkname_edit"), "alpha");
              EXPECT_TRUE(ui.IsSelected("hardwarecheck"));
              // A card clicked is shown.
              ASSERT_TRUE(ClickCard(ui, 3));
              EXPECT_EQ(editor.selected_game_mode(), 3);
              EXPECT_EQ(ui.Text("game_mode_name_edit"), "Mode sw1");
              EXPECT_EQ(ui.Text("linkname_edit"), "");
              EXPECT_TRUE(ui.IsSelected("softwarecheck"));
            }),
            1);
}

// The place rules of a save, each on a fresh list.
TEST_F(EditorGameModeTabTest, ASaveKeepsTheHardwareEntriesFirstAndAtMostFive) {
  struct Case {
    const char* what;
    int hardware, software;
    int card;
    const char* place;  // "hardwarecheck" or "softwarecheck"
    int tick;           // slot row ticked, -1 none
    std::vector<std::string> order;
    int shown;  // the card shown after the save
    bool rows_shown;
  };
  const Case cases[] = {
      {"software to hardware with three: the fourth",
       3,
       2,
       4,
       "hardwarecheck",
       -1,
       {"hw0*", "hw1*", "hw2*", "sw1*", "sw0"},
       3,
       false},
      {"software to hardware with five, no row ticked: stays",
       5,
       1,
       5,
       "hardwarecheck",
       -1,
       {"hw0*", "hw1*", "hw2*", "hw3*", "hw4*", "sw0"},
       5,
       true},
      {"software to hardware with five, row 2 ticked: takes it",
       5,
       1,
       5,
       "hardwarecheck",
       2,
       {"hw0*", "hw1*", "sw0*", "hw3*", "hw4*", "hw2"},
       2,
       true},
      {"hardware stays in place",
       5,
       1,
       1,
       "hardwarecheck",
       -1,
       {"hw0*", "hw1*", "hw2*", "hw3*", "hw4*", "sw0"},
       1,
       false},
      {"hardware to software: to the end",
       3,
       2,
       0,
       "softwarecheck",
       -1,
       {"hw1*", "hw2*", "sw0", "sw1", "hw0"},
       4,
       false},
      {"software stays in place", 2, 2, 2, "softwarecheck", -1, {"hw0*", "hw1*", "sw0", "sw1"}, 2, false},
  };
  OpenWith(List(1, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutList(List(c.hardware, c.software));
    int shown = -1;
    std::string name_shown;
    bool rows_visible = false;
    OpenTab([&](UiDriver& ui, CKrevoDeviceSetWnd& editor) {
      ASSERT_TRUE(ClickCard(ui, c.card));
      ASSERT_TRUE(Retype(ui, "game_mode_name_edit", "Renamed"));
      ASSERT_TRUE(ui.Click(c.place));
      rows_visible = ui.IsVisible("hardware_gm_list");
      if (c.tick >= 0) {
        ASSERT_TRUE(ui.Click("hardware_check_" + std::to_string(c.tick)));
      }
      ASSERT_TRUE(ui.Click("save_game_mode_changer_btn"));
      shown = editor.selected_game_mode();
      name_shown = ui.Text("game_mode_name_edit");
    });
    EXPECT_EQ(rows_visible, c.rows_shown);
    EXPECT_EQ(Order(), c.order);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(name_shown, "Renamed");
    EXPECT_EQ(Entries()[c.shown]["game_mode"].asString(), "Renamed");
  }
}

TEST_F(EditorGameModeTabTest, AnEmptyNameIsRefusedAndTheNameComesBack) {
  OpenWith(List(2, 1));
  const Json::Value before = ReadJsonFile(ListPath());
  std::string key, back, label_full, label_empty;
  int saved = -1;
  OpenTab([&](UiDriver& ui, CKrevoDeviceSetWnd& editor) {
    ASSERT_TRUE(Retype(ui, "game_mode_name_edit", "x"));
    label_full = ui.IsVisible("game_mode_name_label") ? ui.Text("game_mode_name_label") : "hidden";
    ASSERT_TRUE(Retype(ui, "game_mode_name_edit", ""));
    label_empty = ui.IsVisible("game_mode_name_label") ? ui.Text("game_mode_name_label") : "hidden";
    AnswerBox("confirm_btn", &key);
    saved = editor.SaveGameMode(editor.selected_game_mode());
    back = ui.Text("game_mode_name_edit");
  });
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(key, "message_text_14");
  EXPECT_EQ(back, "Mode hw0");
  EXPECT_EQ(label_full, "At most 30 characters");
  EXPECT_EQ(label_empty, "");
  EXPECT_EQ(ReadJsonFile(ListPath()), before);
}

TEST_F(EditorGameModeTabTest, APictureAndAProgramPickedAreSavedWithTheEntry) {
  const std::string program = (dir_ / "games" / "racer").string();
  std::filesystem::create_directories(dir_ / "games");
  std::ofstream(program) << "#!/bin/sh\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  const std::string picture = (dir_ / "racer.png").string();
  std::ofstream(picture) << "x";
  OpenWith(List(2, 1));
  std::string link_shown, picture_shown;
  OpenTab([&](UiDriver& ui, CKrevoDeviceSetWnd&) {
    answer_ = picture;
    ASSERT_TRUE(ui.Click("game_mode_handimage_btn"));
    picture_shown =
        ui.FindAs<DuiLib::CHandImgButtonUI>("game_mode_handimage_btn", "HandImgButton")->GetHandImage().str();
    answer_ = program;
    ASSERT_TRUE(ui.Click("linkfile_edit"));
    link_shown = ui.Text("linkname_edit");
    ASSERT_TRUE(ClickCard(ui, 2));
    ASSERT_TRUE(ClickCard(ui, 1));
    answer_ = std::nullopt;  // a cancelled dialog changes nothing
    ASSERT_TRUE(ui.Click("linkfile_edit"));
    ASSERT_TRUE(ui.Click("game_mode_handimage_btn"));
    answer_ = program;
    ASSERT_TRUE(ui.Click("linkfile_edit"));
    ASSERT_TRUE(ui.Click("save_game_mode_changer_btn"));
  });
  EXPECT_EQ(asked_, (std::vector<std::string>{"HandImage Files(*.png,*.jpg,etc)", "file_dialog_programs",
                                              "file_dialog_programs", "HandImage Files(*.png,*.jpg,etc)",
                                              "file_dialog_programs"}));
  EXPECT_EQ(picture_shown, picture);
  EXPECT_EQ(link_shown, "racer");
  const Json::Value e = Entries()[1];
  EXPECT_EQ(e["AppLink"], Json::Value(true));
  EXPECT_EQ(e["AppPath"].asString(), program);
  EXPECT_EQ(e["AppName"].asString(), "racer");
  EXPECT_EQ(e["GameImagePath"].asString(), "gamemode/no_image.png") << "entry 0's picture was never saved";
  EXPECT_FALSE(Entries()[0].isMember("AppPath"));
}

TEST_F(EditorGameModeTabTest, AProgramAnotherGameModeUsesIsRefused) {
  // Picked inside a Wine prefix, a program is known by its Windows path, compared without case.
  const auto exe = dir_ / "prefix" / "drive_c" / "games" / "alpha.exe";
  std::filesystem::create_directories(exe.parent_path());
  std::ofstream(exe) << "MZ";
  Json::Value list = List(2, 1);
  list["gamemodeinfo"][2]["AppLink"] = true;
  list["gamemodeinfo"][2]["AppPath"] = "C:\\Games\\Alpha.exe";
  list["gamemodeinfo"][2]["AppName"] = "Alpha.exe";
  list["gamemodeinfo"][0]["AppLink"] = true;
  list["gamemodeinfo"][0]["AppPath"] = "/opt/old";
  list["gamemodeinfo"][0]["AppName"] = "old";
  OpenWith(list);
  answer_ = exe.string();
  std::string key, link_shown;
  OpenTab([&](UiDriver& ui, CKrevoDeviceSetWnd& editor) {
    EXPECT_TRUE(editor.IsProgramLinked("c:\\games\\ALPHA.EXE"));
    EXPECT_FALSE(editor.IsProgramLinked("C:\\Games\\Beta.exe"));
    AnswerBox("confirm_btn", &key);
    ASSERT_TRUE(ui.Click("linkfile_edit"));
    link_shown = ui.Text("linkname_edit");
    ASSERT_TRUE(ui.Click("save_game_mode_changer_btn"));
  });
  EXPECT_EQ(key, "message_text_13");
  EXPECT_EQ(link_shown, "old");
  EXPECT_EQ(Entries()[0]["AppPath"].asString(), "/opt/old");
}

TEST_F(EditorGameModeTabTest, TheLinkNameIsTheFileNameOfEitherKindOfPath) {
  OpenWith(List(1, 0));
  struct Case {
    std::string path, shown;
  };
  const Case cases[] = {{"C:\\Games\\Beta.exe", "Beta.exe"},
                        {"/opt/games/alpha", "alpha"},
                        {"/opt/games/it's \"quoted\"; rm -rf x", "it's \"quoted\"; rm -rf x"}};
  OpenTab([&](UiDriver& ui, CKrevoDeviceSetWnd& editor) {
    for (const Case& c : cases) {
      editor.SetLinkName(c.path);
      EXPECT_EQ(ui.Text("linkname_edit"), c.shown) << c.path;
    }
    ASSERT_TRUE(ui.Click("save_game_mode_changer_btn"));
  });
  EXPECT_EQ(Entries()[0]["AppPath"].asString(), cases[2].path);
  EXPECT_EQ(Entries()[0]["AppName"].asString(), cases[2].shown);
}

// The LED colour chosen in the palette is the one saved; a palette closed keeps the old one.
TEST_F(EditorGameModeTabTest, TheLedColourChosenInThePaletteIsSaved) {
  OpenWith(List(2, 0));
  uint32_t chosen = 0, kept = 0, shown = 0;
  OpenTab([&](UiDriver& ui, CKrevoDeviceSetWnd&) {
    WhenShown("UIPalletDialog", [&](DuiLib::WindowImplBase* pallet) {
      UiDriver p(pallet);
      p.Pump(20);
      EXPECT_TRUE(p.Click("color_option_0"));
      chosen = p.Find("color_option_0")->GetBkColor();
      EXPECT_TRUE(p.Click("okbtn"));
    });
    ASSERT_TRUE(ui.Click("lighting_btn"));
    shown = ui.Find("lighting_btn")->GetBkColor();
    WhenShown("UIPalletDialog",
              [&](DuiLib::WindowImplBase* pallet) { EXPECT_TRUE(UiDriver(pallet).Click("closebtn")); });
    ASSERT_TRUE(ui.Click("lighting_btn"));
    kept = ui.Find("lighting_btn")->GetBkColor();
    ASSERT_TRUE(ui.Click("save_game_mode_changer_btn"));
  });
  ASSERT_NE(chosen, 0u);
  EXPECT_EQ(shown, chosen);
  EXPECT_EQ(kept, chosen);
  EXPECT_EQ(EntryColour(Entries()[0]), chosen);
  EXPECT_EQ(EntryColour(Entries()[1]), EntryColour(List(2, 0)["gamemodeinfo"][1]));
}

// Another writer changed the list after the tab loaded it: the save keeps that change.
TEST_F(EditorGameModeTabTest, ASaveKeepsWhatWasWrittenMeanwhileAndRefusesAnEntryThatIsGone) {
  OpenWith(List(3, 1));
  int kept = -1, gone = -1;
  OpenTab([&](UiDriver& ui, CKrevoDeviceSetWnd& editor) {
    ASSERT_TRUE(ClickCard(ui, 3));
    ASSERT_TRUE(Retype(ui, "game_mode_name_edit", "Renamed"));
    ASSERT_TRUE(ui.Click("hardwarecheck"));
    // A download appends one, and the hardware entry 0 is removed.
    GameModeStore store(GetUserDataFolder());
    Json::Value downloaded(Json::objectValue);
    downloaded["game_mode"] = "Downloaded";
    downloaded["game_uuid"] = "dl";
    ASSERT_TRUE(store.AppendDownloaded(downloaded));
    ASSERT_FALSE(store.RemoveEntry(GameModeListFile::kGameModes, 0).isNull());
    kept = editor.SaveGameMode(3);
    // Now the shown entry itself goes.
    ASSERT_TRUE(ClickCard(ui, 0));
    ASSERT_FALSE(store.RemoveEntry(GameModeListFile::kGameModes, 0).isNull());
    gone = editor.SaveGameMode(0);
  });
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(gone, 0);
  // sw0 became the third hardware entry of the list as stored, behind hw1 and hw2.
  EXPECT_EQ(Order(), (std::vector<std::string>{"hw2*", "sw0*", "dl"}));
  EXPECT_EQ(Entries()[1]["game_mode"].asString(), "Renamed");
}

TEST_F(EditorGameModeTabTest, AnUnreadableListClosesTheEditor) {
  OpenWith(List(1, 0));
  std::ofstream(ListPath()) << "{ not json";
  EXPECT_EQ(OpenTab([](UiDriver&, CKrevoDeviceSetWnd&) {}), 0);
}

// End to end: a program linked in the editor's tab brings its slot onto the keyboard's wire.
TEST_F(EditorGameModeTabTest, AProgramLinkedInTheTabSwitchesTheDevices) {
  const std::string program = (dir_ / "games" / "racer").string();
  std::filesystem::create_directories(dir_ / "games");
  std::ofstream(program) << "#!/bin/sh\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  plugged_ = sim::PlugDevices(bus_, "T607");
  CMainWnd& w = OpenWith(List(3, 1));
  ASSERT_TRUE(T607());
  answer_ = program;
  OpenTab([&](UiDriver& ui, CKrevoDeviceSetWnd&) {
    ASSERT_TRUE(ClickCard(ui, 2));
    ASSERT_TRUE(ui.Click("linkfile_edit"));
    ASSERT_TRUE(ui.Click("save_game_mode_changer_btn"));
  });
  // The window re-reads the list once the editor closed.
  Rebuild();
  plugged_[0]->ClearRequests();
  PutInFront(program);
  auto pass = std::async(std::launch::async, [this] { return modes().ProcessDetectionPass(); });
  ASSERT_TRUE(RunUntil([&] { return pass.wait_for(0s) == std::future_status::ready; }, 30000));
  pass.get();
  EXPECT_EQ(ProfileWrites(*plugged_[0]), std::vector<int>{2});
  EXPECT_EQ(w.shown_profile_stem(), "hw2");
}

}  // namespace
}  // namespace kavulo::test

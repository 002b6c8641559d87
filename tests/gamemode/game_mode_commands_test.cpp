// The game-mode commands and their dialogs in the running window, played as a user would: the
// editor adds, edits and assigns game modes, links a program through the open-file dialog and a
// picture through the preview; removal asks first and keeps the entries the devices need.
#include <sys/stat.h>

#include <future>
#include <regex>

#include "controls/picture_buttons.h"
#include "device/device_tables.h"
#include "gamemode/gm_edit_wnd.h"
#include "gamemode/hand_select_img_wnd.h"
#include "gamemode/update_list.h"
#include "platform/os/file_dialog.h"
#include "tests/gamemode/game_mode_fixture.h"

namespace kavulo::test {
namespace {

using DuiLib::testing::UiDriver;
using namespace std::chrono_literals;

class GameModeCommandsTest : public GameModePageTest {
 protected:
  void SetUp() override {
    GameModePageTest::SetUp();
    program_ = (dir_ / "games" / "racer").string();
    std::filesystem::create_directories(dir_ / "games");
    std::ofstream(program_) << "#!/bin/sh\n";
    chmod(program_.c_str(), 0755);
    picture_ = (dir_ / "racer.png").string();
    std::filesystem::copy_file(std::string(KAVULO_TEST_BIN_DIR) + "skin/gamemode/no_image.png", picture_);
    previous_ = os::SetOpenFileAnswerer([this](const os::OpenFileRequest& r) -> std::optional<std::string> {
      asked_.push_back(r.filters.empty() ? "" : r.filters[0].description);
      return !r.filters.empty() && r.filters[0].executables ? program_ : picture_;
    });
  }
  void TearDown() override {
    os::SetOpenFileAnswerer(previous_);
    GameModePageTest::TearDown();
  }
  static Json::Value Entries() { return ReadJsonFile(ListPath())["gamemodeinfo"]; }
  static std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (const Json::Value& e : Entries())
      out.push_back(e["game_mode"].asString() + (e["GamePosition"].asBool() ? "*" : ""));
    return out;
  }
  static int T607Row() {
    return CMainWnd::FindDeviceOptionRow(kBrandVendorId, kProductIdT607, DeviceTypeKeyboard, kSubTypeCommand);
  }
  std::string program_, picture_;
  std::vector<std::string> asked_;
  os::OpenFileAnswerer previous_;
};

TEST_F(GameModeCommandsTest, AddingAHardwareGameModeLinkedToAProgramThatThenSwitchesTheDevices) {
  plugged_ = sim::PlugDevices(bus_, "T607");
  CMainWnd& w = OpenWith(List(3, 2));
  ASSERT_TRUE(T607());
  bool shown = false;
  WhenShown("GMEditWnd", [&](DuiLib::WindowImplBase* editor) {
    shown = true;
    UiDriver ui(editor);
    ui.Pump(20);
    EXPECT_EQ(ui.Text("title_text"), "Add a game mode");
    EXPECT_TRUE(ui.IsSelected("hardwarecheck")) << "the hardware add card allows no software entry";
    EXPECT_FALSE(ui.IsVisible("game_mode_color_layout"));
    ASSERT_TRUE(Retype(ui, "game_mode_name_edit", "Racer"));
    EXPECT_TRUE(ui.IsVisible("game_mode_name_label"));
    // The preview closed keeps the placeholder; confirmed, it gives the whole picture's path.
    WhenShown("HandSelectImgWnd", [](DuiLib::WindowImplBase* p) { EXPECT_TRUE(UiDriver(p).Click("closebtn")); });
    ASSERT_TRUE(ui.Click("game_mode_handimage_btn"));
    auto* picture = ui.FindAs<DuiLib::CHandImgButtonUI>("game_mode_handimage_btn", "HandImgButton");
    EXPECT_EQ(picture->GetHandImage().str(), kNoGameImage);
    EXPECT_EQ(picture->GetDefaultImageFlag(), 1);
    WhenShown("HandSelectImgWnd", [](DuiLib::WindowImplBase* p) { EXPECT_TRUE(UiDriver(p).Click("okbtn")); });
    ASSERT_TRUE(ui.Click("game_mode_handimage_btn"));
    EXPECT_EQ(picture->GetHandImage().str(), picture_);
    EXPECT_EQ(picture->GetDefaultImageFlag(), 0);
    ASSERT_TRUE(ui.Click("linkfile_edit"));
    EXPECT_EQ(ui.Text("linkname_edit"), "racer");
    EXPECT_TRUE(ui.IsEnabled("linkfile_delete"));
    EXPECT_TRUE(ui.Click("ok_btn1"));
  });
  ASSERT_TRUE(ClickZone("krevo_gm_hard_add", &CWPButton::PictureZone));
  ASSERT_TRUE(shown);
  EXPECT_EQ(asked_, (std::vector<std::string>{"HandImage Files(*.png,*.jpg,etc)", "HandImage Files(*.png,*.jpg,etc)",
                                              "file_dialog_programs"}));
  // The new entry closes the hardware block; the software entry it displaced moves to the end.
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"Mode hw0*", "Mode hw1*", "Mode hw2*", "Racer*", "Mode sw1", "Mode sw0"}));
  const Json::Value racer = Entries()[3];
  EXPECT_EQ(racer["AppPath"].asString(), program_);
  EXPECT_EQ(racer["AppName"].asString(), "racer");
  EXPECT_EQ(racer["AppLink"].asInt(), 1);
  EXPECT_EQ(racer["GameImagePath"].asString(), picture_);
  EXPECT_EQ(racer["GameLEDColourGreen"].asInt(), 153);
  const std::string stem = racer["game_uuid"].asString();
  EXPECT_TRUE(std::regex_match(stem, std::regex(R"(\d{4}_\d\d_\d\d_\d\d_\d\d_\d\d_\d{3})"))) << stem;
  const Json::Value profile = ReadJsonFile(GetUserDataFolder() + stem + ".json");
  EXPECT_EQ(profile["game_mode"].asString(), "Racer");
  EXPECT_EQ(profile["AppLink"], Json::Value(true));
  EXPECT_TRUE(profile["Device"].isArray()) << "written from the template";
  EXPECT_FALSE(profile.isMember("GamePosition"));
  ASSERT_NE(Card("krevo_gm_button_3"), nullptr);
  EXPECT_EQ(Card("krevo_gm_button_3")->GetModeName().str(), "Racer");

  // The program comes to the front: the devices take its slot.
  plugged_[0]->ClearRequests();
  PutInFront(program_);
  auto pass = std::async(std::launch::async, [this] { return modes().ProcessDetectionPass(); });
  ASSERT_TRUE(RunUntil([&] { return pass.wait_for(0s) == std::future_status::ready; }, 30000));
  EXPECT_EQ(pass.get(), 3000);
  EXPECT_EQ(ProfileWrites(*plugged_[0]), std::vector<int>{3});
  EXPECT_EQ(w.shown_profile_stem(), stem);
}

TEST_F(GameModeCommandsTest, TheEditorRefusesAnEmptyOrTakenNameAndACancelChangesNothing) {
  plugged_ = sim::PlugDevices(bus_, "T607");
  OpenWith(List(3, 1));
  ASSERT_TRUE(T607());
  const Json::Value before = ReadJsonFile(ListPath());
  std::vector<std::string> keys(2);
  WhenShown("GMEditWnd", [&](DuiLib::WindowImplBase* editor) {
    UiDriver ui(editor);
    ui.Pump(20);
    EXPECT_EQ(ui.Text("title_text"), "Edit game mode");
    EXPECT_EQ(ui.Text("game_mode_name_edit"), "Mode hw1");
    ASSERT_TRUE(Retype(ui, "game_mode_name_edit", ""));
    AnswerBox("confirm_btn", &keys[0]);
    ASSERT_TRUE(ui.Click("ok_btn1"));
    EXPECT_EQ(ui.Text("game_mode_name_edit"), "Mode hw1") << "the name is put back";
    ASSERT_TRUE(Retype(ui, "game_mode_name_edit", "MODE SW0"));
    AnswerBox("confirm_btn", &keys[1]);
    ASSERT_TRUE(ui.Click("ok_btn1"));
    EXPECT_TRUE(os::IsWindow(editor->GetHWND())) << "still open";
    EXPECT_TRUE(ui.Click("cancel_btn"));
  });
  ASSERT_TRUE(ClickZone("krevo_gm_button_1", &CWPButton::EditZone));
  EXPECT_EQ(keys, (std::vector<std::string>{"message_text_14", "message_text_5"}));
  EXPECT_EQ(ReadJsonFile(ListPath()), before);

  // Its own name in other letters is no clash; a system close is a cancel that ends nothing else.
  WhenShown("GMEditWnd", [&](DuiLib::WindowImplBase* editor) {
    UiDriver ui(editor);
    ASSERT_TRUE(Retype(ui, "game_mode_name_edit", "MODE HW1"));
    os::SendMessage(editor->GetHWND(), os::WM_SYSCOMMAND, os::SC_CLOSE, 0);
  });
  ASSERT_TRUE(ClickZone("krevo_gm_button_1", &CWPButton::EditZone));
  EXPECT_EQ(ReadJsonFile(ListPath()), before);
  EXPECT_FALSE(os::QuitPending());
  WhenShown("GMEditWnd", [&](DuiLib::WindowImplBase* editor) {
    UiDriver ui(editor);
    ASSERT_TRUE(Retype(ui, "game_mode_name_edit", "MODE HW1"));
    EXPECT_TRUE(ui.Click("ok_btn1"));
  });
  ASSERT_TRUE(ClickZone("krevo_gm_button_1", &CWPButton::EditZone));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Mode hw0*", "MODE HW1*", "Mode hw2*", "Mode sw0"}));
}

TEST_F(GameModeCommandsTest, ASoftwareGameModeTakesTheSlotPickedWhenEverySlotIsTaken) {
  plugged_ = sim::PlugDevices(bus_, "T607");
  CMainWnd& w = OpenWith(List(5, 2));
  ASSERT_TRUE(T607());
  for (const bool confirm : {false, true}) {
    WhenShown("GMEditWnd", [&](DuiLib::WindowImplBase* editor) {
      UiDriver ui(editor);
      ui.Pump(20);
      auto* root = ui.FindAs<DuiLib::CContainerUI>("root", "Container");
      EXPECT_FALSE(root->GetItemAt(0)->IsVisible()) << "the assignment shows only the place";
      EXPECT_TRUE(ui.IsSelected("hardwarecheck"));
      EXPECT_TRUE(ui.IsVisible("height_hardware_gm_layout"));
      EXPECT_EQ(ui.Text("height_game_text"), "Assigned to " + std::string(FirmwareCatalogue[T607Row()].product_name));
      EXPECT_FALSE(ui.IsVisible("low_hardware_gm_layout")) << "no model with one slot is connected";
      // The first slot in both lists is one slot; another slot clears it.
      ASSERT_TRUE(ui.Click("hardware_check_0"));
      EXPECT_TRUE(ui.IsSelected("low_hardware_check_0"));
      ASSERT_TRUE(ui.Click("hardware_check_0"));
      EXPECT_FALSE(ui.IsSelected("low_hardware_check_0"));
      ASSERT_TRUE(ui.Click("hardware_check_2"));
      EXPECT_TRUE(ui.Click(confirm ? "ok_btn" : "cancel_btn"));
    });
    wnd_->services().game_modes->SelectGameMode(Card("krevo_gm_button_6"));
    if (!confirm) {
      EXPECT_EQ(Names()[2], "Mode hw2*") << "cancelled";
    }
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"Mode hw0*", "Mode hw1*", "Mode sw1*", "Mode hw3*", "Mode hw4*",
                                               "Mode sw0", "Mode hw2"}));
  EXPECT_EQ(w.game_mode_state().hardware_count, 5);
}

TEST_F(GameModeCommandsTest, RemovalAsksAndKeepsTheGameModesTheDevicesNeed) {
  struct Case {
    const char* what;
    const char* devices;
    int hardware, card;
    const char* answer;  // the box's button; null when no question comes
    std::string key;
    int left;
  };
  const Case cases[] = {
      {"the only hardware game mode", "T607", 1, 0, "confirm_btn", "gm_delete_refused_text", 2},
      {"the first while a model keeps one profile", "T607,V21QN", 3, 0, "confirm_btn", "gm_delete_refused_text", 4},
      {"asked and declined", "T607", 3, 0, "cancel_btn", "message_text_18", 4},
      {"asked and confirmed", "T607", 3, 0, "confirm_btn", "message_text_18", 3},
      {"a software game mode", "T607,V21QN", 3, 3, "confirm_btn", "message_text_18", 3},
  };
  for (const Case& c : cases) {
    plugged_ = sim::PlugDevices(bus_, c.devices);
    OpenWith(List(c.hardware, 1));
    ASSERT_TRUE(T607());
    const std::string stem = Entries()[c.card]["game_uuid"].asString();
    std::string key;
    AnswerBox(c.answer, &key);
    wnd_->services().game_modes->DeleteGameMode(Card("krevo_gm_button_" + std::to_string(c.card)));
    EXPECT_EQ(key, c.key) << c.what;
    EXPECT_EQ(Entries().size(), static_cast<unsigned>(c.left)) << c.what;
    EXPECT_EQ(std::filesystem::exists(GetUserDataFolder() + stem + ".json"), c.left == c.hardware + 1) << c.what;
    Destroy();
    for (auto& d : plugged_) bus_.Unplug(d.get());
    plugged_.clear();
  }
}

TEST_F(GameModeCommandsTest, AGameLibraryEntryIsEditedInPlaceWithoutAPlaceToChoose) {
  Json::Value library = List(0, 2);
  ASSERT_TRUE(WriteJsonFile(GetUserDataFolder() + "krevo_gm_Q740.config", library));
  PutProfiles(library);
  plugged_ = sim::PlugDevices(bus_, "T607");
  OpenWith(List(2, 0));
  WhenShown("GMEditWnd", [&](DuiLib::WindowImplBase* editor) {
    UiDriver ui(editor);
    ui.Pump(20);
    EXPECT_FALSE(ui.IsVisible("funtion_select_layout"));
    EXPECT_FALSE(ui.IsEnabled("link_layout")) << "no program is linked to a library entry";
    ASSERT_TRUE(Retype(ui, "game_mode_name_edit", "Arena"));
    EXPECT_TRUE(ui.Click("ok_btn1"));
  });
  wnd_->services().game_modes->EditGameMode(Card("krevo_gm_Q740_button_0"));
  const Json::Value entries = ReadJsonFile(GetUserDataFolder() + "krevo_gm_Q740.config")["gamemodeinfo"];
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["game_mode"].asString(), "Arena");
  EXPECT_EQ(ReadJsonFile(GetUserDataFolder() + "sw0.json")["game_mode"].asString(), "Arena");
}

// The update list: a version for each attached model's row, none for the others, the program's last.
TEST_F(GameModeCommandsTest, TheUpdateListHoldsTheVersionsFoundHere) {
  plugged_ = sim::PlugDevices(bus_, "T607");
  OpenWith(List(1, 0));
  ASSERT_TRUE(T607());
  const std::vector<UpdateInfo> list = RebuildUpdateList(*wnd_, 1313);
  ASSERT_EQ(list.size(), FirmwareCatalogue.size());
  for (size_t i = 0; i + 1 < list.size(); ++i) {
    EXPECT_EQ(list[i].current_version, i == static_cast<size_t>(T607Row()) ? 0x0100 : 0) << i;
    EXPECT_EQ(list[i].product_name, FirmwareCatalogue[i].product_name);
  }
  EXPECT_EQ(list.back().current_version, 1313);
  const AssignedModels models = SortConnectedModels(list);
  EXPECT_EQ(models.several, std::vector<std::string>{FirmwareCatalogue[T607Row()].product_name});
  EXPECT_TRUE(models.one.empty());
}

// The preview on its own: the path as given, a DPI outside the steps taken as 96, closing as 0.
TEST_F(GameModeCommandsTest, PicturePreview) {
  OpenWith(List(1, 0));
  struct Case {
    int dpi, expected_dpi;
    const char* button;
    int result;
  };
  for (const Case& c : {Case{100, 96, "okbtn", 1}, Case{144, 144, "closebtn", 0}, Case{96, 96, "syscommand", 0}}) {
    CHandSelectImgWnd preview;
    ASSERT_TRUE(preview.Create(wnd_->GetHWND(), "HandSelectImgWnd", 0x90000000, 0x80, 0, 0, 400, 460));
    preview.SetImage(picture_, c.dpi);
    EXPECT_EQ(preview.GetDpi(), c.expected_dpi);
    EXPECT_EQ(preview.GetPaintManager().GetDPIObj()->GetDPI(), c.expected_dpi);
    WhenShown("HandSelectImgWnd", [&](DuiLib::WindowImplBase* p) {
      if (std::string(c.button) == "syscommand")
        os::SendMessage(p->GetHWND(), os::WM_SYSCOMMAND, os::SC_CLOSE, 0);
      else
        EXPECT_TRUE(UiDriver(p).Click(c.button));
    });
    EXPECT_EQ(preview.ShowModal(), c.result) << c.button;
    EXPECT_EQ(preview.GetImagePath(), picture_);
    EXPECT_FALSE(os::QuitPending());
  }
}

}  // namespace
}  // namespace kavulo::test

// The function editor as a user meets it: the window built from the shipped skin and shown on a
// keyboard key, and a confirmed assignment from the click on "Okbtn" until the code is in the
// emulated keyboard's key table (the editor's save, then the profile apply that follows it).
#include <benchmark/benchmark.h>

#include "bench/private_folders.h"
#include "controls/register_controls.h"
#include "device/device_hook.h"
#include "device/json_file.h"
#include "device/key_tables.h"
#include "device/keyboard_device.h"
#include "editor/device_set_wnd.h"
#include "pages/profile_apply.h"
#include "platform/core/files.h"
#include "platform/hid/sim_bus.h"
#include "platform/ui/testing/ui_driver.h"
#include "sim/sim_devices.h"

namespace {

using namespace kavulo;

constexpr int kKey = 3;
constexpr const char* kStem = "bench_editor";

struct Skin {
  Skin() {
    bench::PrivateFolders();
    SetProgramFolderForTest(KAVULO_BENCH_BIN_DIR);
    DuiLib::CPaintManagerUI::SetResourcePath(KAVULO_BENCH_BIN_DIR "skin/");
    DuiLib::CResourceManager::GetInstance().LoadResource("res.xml");
    DuiLib::CResourceManager::GetInstance().LoadLanguage("lang/en.xml");
    DuiLib::RegisterCustomControls();
    RegisterHookMessages();
  }
};

// One game mode whose keyboard section (0) holds every key at its factory code.
std::string WriteProfile() {
  Json::Value doc;
  for (int k = 0; k < kLogicalKeyCount; ++k) {
    const auto code = static_cast<Json::UInt>(PackKeyAssignment(KeyboardKeyCodes[static_cast<size_t>(k)]));
    doc["Device"][0]["KeyList"][k]["Assignment"] = code;
    doc["Device"][0]["KeyList"][k]["DefaultAssignment"] = code;
  }
  const std::string path = GetUserDataFolder() + kStem + ".json";
  WriteJsonFile(path, doc);
  return path;
}

// Created over no owner and shown, for a key (mask 1) or for the keyboard's lighting with every LED
// selected (mask 2); true once its start-up showed that tab (for lighting, with its effect list).
bool OpenEditor(CKrevoDeviceSetWnd& editor, const std::string& path, int mask = 1) {
  if (!editor.Create(nullptr, "DeviceSetWnd", 0x90000000, DuiLib::WS_EX_TOOLWINDOW, 0, 0, 800, 572)) return false;
  const bool lighting = mask == 2;
  editor.SetDeviceInfoIndexed(std::vector<uint8_t>(126, 1), mask, ReadJsonFile(path), path, lighting ? 0 : kKey, 1, 0,
                              96);
  editor.CenterWindow();
  editor.ShowWindow(true);
  for (int i = 0; i < 10000; ++i) {
    DuiLib::CControlUI* tab =
        editor.GetPaintManager().FindControl(lighting ? "light_select_option" : "button_select_option");
    if (tab && tab->IsVisible() && (!lighting || editor.lighting_tab().default_light_count() > 0)) return true;
    os::PumpMessages(1);
  }
  return false;
}

// Each iteration builds and shows the editor with `mask`, untimed closing.
void EditorShown(benchmark::State& state, int mask) {
  Skin skin;
  const std::string path = WriteProfile();
  for (auto _ : state) {
    CKrevoDeviceSetWnd editor;
    if (!OpenEditor(editor, path, mask)) {
      state.SkipWithError("the editor did not open");
      break;
    }
    state.PauseTiming();
    os::DestroyWindow(editor.GetHWND());
    os::PumpMessages(5);
    state.ResumeTiming();
  }
}

void BM_EditorBuiltAndShown(benchmark::State& state) { EditorShown(state, 1); }
BENCHMARK(BM_EditorBuiltAndShown)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConfirmedAssignmentOnTheWire(benchmark::State& state) {
  Skin skin;
  const std::string path = WriteProfile();
  ProfileApplyInputs in;
  in.user_folder = GetUserDataFolder();
  in.default_folder = GetDefaultDataFolder();
  in.game_mode_stems = {kStem};
  in.screen_width = 1920;
  in.screen_height = 1080;
  hid::SimBus bus;
  auto device = sim::PlugDevices(bus, "T607").at(0);
  CZolvarisKeyboardDevice keyboard(&bus);
  keyboard.SetHasOnboardProfiles(1);
  keyboard.profile_data().SetDeviceIndex(0);
  DeviceIdentity id;
  id.vendor_id = device->model().vendor_id;
  id.product_id = device->model().product_id;
  id.device_type = static_cast<uint16_t>(keyboard.GetDeviceType());
  keyboard.SetIdentity(id);
  if (!keyboard.command_channel().OpenPath(sim::FindCollectionPath(bus, *device, device->command_collection()))) {
    state.SkipWithError("the emulated keyboard did not open");
    return;
  }
  // The first apply reads the keyboard's tables; each later one is what a saved editor starts.
  ApplyDeviceProfile(keyboard, keyboard.use_gate(), in, {}, nullptr);
  const size_t at = 3 * static_cast<size_t>(keyboard.protocol().maps().key_position[kKey]);
  // Two media functions in turn, so that every confirmation changes the key.
  const char* choices[] = {"check_function_16", "check_function_17"};
  size_t turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CKrevoDeviceSetWnd editor;
    if (!OpenEditor(editor, path)) {
      state.SkipWithError("the editor did not open");
      break;
    }
    DuiLib::testing::UiDriver ui(&editor);
    ui.Click("key_multimedia_select");
    ui.Click(choices[turn++ % 2]);
    state.ResumeTiming();
    ui.Click("Okbtn");
    os::PumpMessages(0);
    const ProfileApplyOutcome out = ApplyDeviceProfile(keyboard, keyboard.use_gate(), in, {}, nullptr);
    state.PauseTiming();
    const unsigned code = ReadJsonFile(path)["Device"][0]["KeyList"][kKey]["Assignment"].asUInt();
    const std::vector<uint8_t> wire{static_cast<uint8_t>(code >> 16), static_cast<uint8_t>(code >> 8),
                                    static_cast<uint8_t>(code)};
    if (out.stopped || device->key_memory(at, 3) != wire) {
      state.SkipWithError("the chosen code did not reach the keyboard");
      break;
    }
    if (os::IsWindow(editor.GetHWND())) os::DestroyWindow(editor.GetHWND());
    os::PumpMessages(5);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ConfirmedAssignmentOnTheWire)->Unit(benchmark::kMillisecond)->UseRealTime();

// The editor opened by the lighting editor of a keyboard: every LED selected, on its lighting tab
// with the effect list filled from the shipped default data (goal: under 30 ms).
void BM_LightingTabOpens(benchmark::State& state) { EditorShown(state, 2); }
BENCHMARK(BM_LightingTabOpens)->Unit(benchmark::kMillisecond)->UseRealTime();

// A colour chosen in the lighting tab, from "Okbtn" until the emulated keyboard's profile block
// holds it: the editor's save, then what the device pages do after it (the device re-reads its
// profile and writes its settings block). Goal: within one light step of the static effect at its
// fastest speed (4 ticks of 5 ms).
void BM_ColourChangeOnTheWire(benchmark::State& state) {
  Skin skin;
  const std::string path = WriteProfile();
  hid::SimBus bus;
  auto device = sim::PlugDevices(bus, "T607").at(0);
  CZolvarisKeyboardDevice keyboard(&bus);
  keyboard.SetHasOnboardProfiles(1);
  keyboard.profile_data().SetDeviceIndex(0);
  keyboard.SetProfileName(kStem);
  if (!keyboard.command_channel().OpenPath(sim::FindCollectionPath(bus, *device, device->command_collection()))) {
    state.SkipWithError("the emulated keyboard did not open");
    return;
  }
  // Two colours in turn, so that every confirmation changes the colour.
  const uint32_t colours[] = {0xFFFF0000, 0xFFFF7200};
  size_t turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CKrevoDeviceSetWnd editor;
    if (!OpenEditor(editor, path, 2)) {
      state.SkipWithError("the lighting tab did not open");
      break;
    }
    DuiLib::testing::UiDriver ui(&editor);
    DuiLib::CPaintManagerUI& pm = editor.GetPaintManager();
    DuiLib::CControlUI* row = pm.FindControl("light_name_check_1");
    if (auto* option = row ? static_cast<DuiLib::COptionUI*>(row->GetInterface("Option")) : nullptr)
      option->Selected(true, true);
    const uint32_t colour = colours[turn++ % 2];
    DuiLib::CControlUI* c = pm.FindControl("default_light_Color_Pallet");
    auto* palette = c ? static_cast<DuiLib::CColorPaletteUI*>(c->GetInterface("ColorPalette")) : nullptr;
    if (!palette) {
      state.SkipWithError("no palette");
      break;
    }
    palette->SetSelectColor(colour);
    pm.SendNotify(palette, DuiLib::DUI_MSGTYPE_COLORCHANGED, colour);
    state.ResumeTiming();
    ui.Click("Okbtn");
    os::PumpMessages(0);
    keyboard.LoadProfile();
    keyboard.WriteProfileSettings(0, 0, 1, 1920, 1080);
    state.PauseTiming();
    const std::vector<uint8_t> wire{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                    static_cast<uint8_t>(colour)};
    if (device->memory(6, 3) != wire) {
      state.SkipWithError("the chosen colour did not reach the keyboard");
      break;
    }
    if (os::IsWindow(editor.GetHWND())) os::DestroyWindow(editor.GetHWND());
    os::PumpMessages(5);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ColourChangeOnTheWire)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

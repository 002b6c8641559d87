// The commands of the game-mode cards' zones: add, remove, edit, and a software game mode given a
// hardware slot; each list change is stored, the page rebuilt and the game mode applied again.
#include <strings.h>

#include "app/device_option.h"
#include "app/main_wnd.h"
#include "app/msg_wnd.h"
#include "device/page_controls.h"
#include "gamemode/game_mode_services.h"
#include "gamemode/gm_edit_wnd.h"
#include "gamemode/update_list.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {

namespace {

bool Is(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

int GameModes::RunEditor(CGMEditWnd& editor, int edit, int index, GameModeListFile file, bool software_allowed,
                         bool slot_devices, const std::function<void(CGMEditWnd&)>& prepare) {
  editor.SetFolders(page().store().folder(), GetDefaultDataFolder());
  if (!editor.Create(host().main_window(), "GmEditWnd", DuiLib::WS_POPUP | DuiLib::WS_VISIBLE, DuiLib::WS_EX_TOOLWINDOW,
                     0, 0, 800, 572)) {
    DebugTrace("the game-mode editor could not be created");
    return 0;
  }
  host().SetGameModeEditor(editor.GetHWND());
  editor.LoadGameMode(edit, index, page().store().Read(file), host().ui_dpi(), software_allowed, slot_devices,
                      file == GameModeListFile::kGameLibrary);
  if (prepare) prepare(editor);
  editor.CenterWindow();
  const int result = editor.ShowModal();
  host().SetGameModeEditor(nullptr);
  return result;
}

// The placement goes onto the list as stored now, so that nothing written meanwhile is lost.
bool GameModes::StorePlacement(GameModeListFile file, const CGMEditWnd& editor) {
  const bool stored = page().store().Update(
      file, [&](Json::Value& doc) { return CGMEditWnd::ApplyPlacement(doc, editor.GetPlacement()); });
  DebugTrace("%s", page().store().ListPath(file).c_str());
  return stored;
}

void GameModes::Relayout() {
  if (DuiLib::CControlUI* root = host().paint_manager().GetRoot()) {
    root->NeedUpdate();
    root->Invalidate();
  }
  host().paint_manager().NeedUpdate();
}

void GameModes::ApplyToConnectedDevices(bool desktop) {
  auto* bar = host().FindControl("device_select_layout");
  auto* items = bar ? static_cast<DuiLib::CContainerUI*>(bar->GetInterface("Container")) : nullptr;
  for (int k = 5; items && k < items->GetCount(); ++k) {
    DuiLib::CDeviceOptionUI* entry = host().DeviceEntry(k);
    CZolvarisUSBDevice* device = entry ? entry->GetDevice() : nullptr;
    if (!device || !device->command_channel().IsOpen()) continue;
    host().pages().ApplyDeviceProfile(k);
    if (desktop && host().IsViewedSlotActive() && !device->IsDriverMode()) ApplyDesktopSettingsOf(*device);
  }
}

void GameModes::AddGameMode(DuiLib::CControlUI* card) {
  if (!card) return;
  const std::string name = card->GetName().str();
  const bool library = Is(name, kLibraryAddCardName);
  const GameModeListFile file = library ? GameModeListFile::kGameLibrary : GameModeListFile::kGameModes;
  CGMEditWnd editor;
  const int result = RunEditor(editor, 0, 0, file, !Is(name, kHardwareAddCardName),
                               !library && host().FindSoftwareModeModel(), nullptr);
  if (result == 1 && StorePlacement(file, editor))
    page().BuildGameModePage();
  else
    Relayout();
}

void GameModes::EditGameMode(DuiLib::CControlUI* card) {
  std::string prefix;
  int n = 0;
  if (!card || !SplitIndexedName(card->GetName().str(), prefix, n)) return;
  const bool library = Is(prefix, kLibraryCardPrefix);
  if (!library && !Is(prefix, kGameModeCardPrefix)) return;
  const GameModeListFile file = library ? GameModeListFile::kGameLibrary : GameModeListFile::kGameModes;
  const bool software_allowed = !(host().game_mode_state().hardware_count <= 1 && n == 0);
  CGMEditWnd editor;
  const int result =
      RunEditor(editor, 1, n, file, software_allowed, !library && host().FindSoftwareModeModel(), nullptr);
  if (result == 1 && StorePlacement(file, editor))
    page().BuildGameModePage();
  else
    Relayout();
}

void GameModes::DeleteGameMode(DuiLib::CControlUI* card) {
  if (!card) return;
  const std::string name = card->GetName().str();
  if (name.find('_') == std::string::npos) return;
  std::string prefix;
  int n = -1;
  SplitIndexedName(name, prefix, n);
  GameModeSlotState& gm = host().game_mode_state();
  auto refuse = [&] { ShowMessageBox(host().main_window(), "", "gm_delete_refused_text", host().ui_dpi(), true, 0); };
  auto confirmed = [&] {
    if (ShowMessageBox(host().main_window(), "", "message_text_18", host().ui_dpi(), true, 1) == 1) return true;
    DebugTrace("不要删除");
    return false;
  };
  if (Is(prefix, kLibraryCardPrefix)) {
    if (EntryCount(page().store().Read(GameModeListFile::kGameLibrary)) <= 1 && n == 0) return refuse();
    if (!confirmed()) return;
    page().store().RemoveEntry(GameModeListFile::kGameLibrary, n);
  } else if (Is(prefix, kGameModeCardPrefix)) {
    if (n == 0 && (gm.hardware_count <= 1 || host().FindNonSoftwareModeModel())) return refuse();
    if (!confirmed()) return;
    page().store().RemoveEntry(GameModeListFile::kGameModes, n);
  }
  page().BuildGameModePage();
  gm.previous_active_slot = gm.active_slot;
  ApplyToConnectedDevices(false);
}

void GameModes::AssignSoftwareGameMode(int n) {
  const AssignedModels models = SortConnectedModels(RebuildUpdateList(host(), 0));
  CGMEditWnd editor;
  const int result =
      RunEditor(editor, 1, n, GameModeListFile::kGameModes, true, host().FindSoftwareModeModel(), [&](CGMEditWnd& e) {
        e.ShowAssignedDevices(models.several, models.one, !models.several.empty(), !models.one.empty());
        e.ShowHardwareAssignment();
      });
  if (result != 1 || !StorePlacement(GameModeListFile::kGameModes, editor)) return;
  page().BuildGameModePage();
  GameModeSlotState& gm = host().game_mode_state();
  gm.previous_active_slot = gm.active_slot;
  ApplyToConnectedDevices(true);
}

}  // namespace kavulo

// The device editor's game-mode tab: the game-mode list as cards, one entry's name, picture,
// linked program, LED colour and place, saved back into the list.
#include <strings.h>

#include <algorithm>

#include "app/data_folders.h"
#include "app/msg_wnd.h"
#include "controls/picture_buttons.h"
#include "controls/wp_button.h"
#include "device/json_access.h"
#include "device/page_controls.h"
#include "editor/device_set_wnd.h"
#include "editor/lighting/pallet_dialog.h"
#include "pages/game_mode_store.h"
#include "platform/core/trace.h"

namespace kavulo {

using namespace DuiLib;

namespace {

constexpr const char* kCardPrefix = "krevo_gm_button_";
constexpr const char* kSlotPrefix = "hardware_check_";
constexpr int kSlotRowHeight = 30;

template <typename T>
T* As(CControlUI* c, const char* iface) {
  return c ? static_cast<T*>(c->GetInterface(iface)) : nullptr;
}

bool Named(CControlUI* c, const char* name) { return c && c->GetName().CompareNoCase(name) == 0; }

uint32_t Argb(int r, int g, int b) {
  return 0xFF000000u | static_cast<uint32_t>(r & 0xFF) << 16 | static_cast<uint32_t>(g & 0xFF) << 8 |
         static_cast<uint32_t>(b & 0xFF);
}

int Channel(const Json::Value& entry, const char* key) { return std::clamp(JsonInt(entry, key), 0, 255); }

const Json::Value& EntryAt(const Json::Value& list, int i) {
  static const Json::Value kNone;
  const Json::Value& entries = ListEntries(list);
  return i >= 0 && i < static_cast<int>(entries.size()) ? entries[static_cast<Json::ArrayIndex>(i)] : kNone;
}

// Index of the entry with that profile stem in `list`, -1 when none has it.
int FindStem(const Json::Value& list, const std::string& stem) {
  if (stem.empty()) return -1;
  const Json::Value& entries = ListEntries(list);
  for (Json::ArrayIndex i = 0; i < entries.size(); ++i)
    if (JsonString(entries[i], "game_uuid") == stem) return static_cast<int>(i);
  return -1;
}

void Check(CControlUI* c, bool on) {
  if (auto* o = As<COptionUI>(c, "Option")) o->Selected(on, false);
}

}  // namespace

int CKrevoDeviceSetWnd::LoadGameModes(int index) {
  const GameModeStore store(GetUserDataFolder(m_hWnd));
  m_sGameModePath = store.ListPath(GameModeListFile::kGameModes);
  m_GameModeList = store.Read(GameModeListFile::kGameModes);
  if (m_GameModeList.isNull()) {
    DebugTrace("game-mode list %s cannot be read; the editor closes", m_sGameModePath.c_str());
    Close(0);
    return index;
  }
  if (auto* cards = As<CContainerUI>(m_pm.FindControl("game_mode_list_layout"), "Container")) cards->RemoveAll();
  if (auto* rows = As<CContainerUI>(m_pm.FindControl("hardware_gm_list"), "Container")) rows->RemoveAll();
  if (CControlUI* rows = m_pm.FindControl("hardware_gm_list")) rows->SetVisible(false);
  m_nGmHardwareCount = 0;
  // Every load starts the linked programs afresh, so an unlinked one is free again.
  m_LinkedPrograms.clear();
  const Json::Value& entries = ListEntries(m_GameModeList);
  for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
    const Json::Value& e = entries[i];
    if (JsonBool(e, "AppLink")) m_LinkedPrograms.push_back(JsonString(e, "AppPath"));
    if (IsHardwareEntry(e)) {
      ++m_nGmHardwareCount;
      AddHardwareSlot(JsonString(e, "game_mode"));
    }
    AddGameModeCard(static_cast<int>(i));
  }
  ShowGameModeControls();
  ShowGameMode(index);
  m_nSelectedGameMode = index;
  return index;
}

void CKrevoDeviceSetWnd::AddGameModeCard(int index) {
  auto* cards = As<CContainerUI>(m_pm.FindControl("game_mode_list_layout"), "Container");
  if (!cards) return;
  const Json::Value& e = EntryAt(m_GameModeList, index);
  auto* card = new CWPButton;
  cards->Add(card);
  // The window's styles apply only once the card is in it.
  card->SetAttribute("style", "m_gm_btn_style");
  card->SetFixedHeight(cards->GetFixedHeight() / 2);
  card->SetFixedWidth(cards->GetFixedWidth() / 3);
  card->SetCardType(CWPButton::kGameModeCard);
  card->SetGameImage(JsonString(e, "GameImagePath").c_str());
  card->SetIndicatorColour(IsHardwareEntry(e) ? EntryColour(e) : 0);
  card->SetModeName(JsonString(e, "game_mode").c_str());
  card->SetName((kCardPrefix + std::to_string(index)).c_str());
  card->SetUserData(JsonString(e, "game_uuid").c_str());
}

void CKrevoDeviceSetWnd::AddHardwareSlot(const std::string& name) {
  auto* list = As<CListUI>(m_pm.FindControl("hardware_gm_list"), "List");
  if (!list) return;
  auto* row = new CListContainerElementUI;
  list->Add(row);
  row->SetFixedHeight(kSlotRowHeight);
  row->SetChildVAlign(DT_VCENTER);
  auto* check = new CCheckBoxUI;
  row->Add(check);
  check->SetAttribute("style", "hardware_gm_list_style");
  check->SetName((kSlotPrefix + std::to_string(list->GetCount() - 1)).c_str());
  // A game mode's name is shown as it is, never looked up as a text key.
  check->SetText(name.c_str());
}

void CKrevoDeviceSetWnd::ShowGameModeControls() {
  if (auto* picture = As<CHandImgButtonUI>(m_pm.FindControl("game_mode_handimage_btn"), "HandImgButton"))
    picture->SetHandImage(m_sGmImage.c_str());
  if (CControlUI* colour = m_pm.FindControl("lighting_btn")) colour->SetBkColor(Argb(m_nGmRed, m_nGmGreen, m_nGmBlue));
  if (CControlUI* name = m_pm.FindControl("game_mode_name_edit")) name->SetText(m_sGmName.c_str());
  if (CControlUI* link = m_pm.FindControl("linkname_edit")) link->SetText(m_sGmAppName.c_str());
  Check(m_pm.FindControl(m_bGmHardwareEntry ? "hardwarecheck" : "softwarecheck"), true);
}

void CKrevoDeviceSetWnd::ShowGameMode(int index) {
  const Json::Value& e = EntryAt(m_GameModeList, index);
  m_bGmLinked = JsonBool(e, "AppLink");
  m_sGmAppPath = m_bGmLinked ? JsonString(e, "AppPath") : std::string();
  m_sGmAppName = m_bGmLinked ? JsonString(e, "AppName") : std::string();
  m_sGmImage = JsonString(e, "GameImagePath");
  m_sGmName = JsonString(e, "game_mode");
  m_bGmHardwareEntry = m_bGmHardwareChoice = IsHardwareEntry(e);
  m_nGmRed = Channel(e, "GameLEDColourRed");
  m_nGmGreen = Channel(e, "GameLEDColourGreen");
  m_nGmBlue = Channel(e, "GameLEDColourBlue");
  ShowGameModeControls();
  if (CControlUI* rows = m_pm.FindControl("hardware_gm_list")) rows->SetVisible(false);
  // The card shown is the marked one.
  if (auto* cards = As<CContainerUI>(m_pm.FindControl("game_mode_list_layout"), "Container"))
    for (int i = 0; i < cards->GetCount(); ++i)
      if (auto* card = As<CWPButton>(cards->GetItemAt(i), "WPButton")) card->SetChecked(i == index);
}

int CKrevoDeviceSetWnd::SaveGameMode(int index) {
  if (CControlUI* colour = m_pm.FindControl("lighting_btn")) colour->SetBkColor(Argb(m_nGmRed, m_nGmGreen, m_nGmBlue));
  CControlUI* edit = m_pm.FindControl("game_mode_name_edit");
  const std::string name = edit ? edit->GetText().str() : std::string();
  if (name.empty()) {
    ShowMessageBox(m_hWnd, "", "message_text_14", m_nDpi, true, 1);
    if (edit) edit->SetText(m_sGmName.c_str());
    return 0;
  }
  m_sGmName = name;
  const Json::Value& loaded = EntryAt(m_GameModeList, index);
  if (!loaded.isObject()) return 0;
  // The place is worked out on the list as stored now, not as loaded: a game mode added or
  // removed meanwhile is neither lost nor overwritten. Entries are known by their profile stem.
  const std::string stem = JsonString(loaded, "game_uuid");
  // The slot row picked when every hardware slot is taken: row r is the r-th hardware entry.
  int picked_row = -1;
  std::string picked_stem;
  if (m_bGmHardwareChoice && !m_bGmHardwareEntry && m_nGmHardwareCount >= kMaxHardwareEntries) {
    for (int r = 0; r < m_nGmHardwareCount && picked_row < 0; ++r)
      if (auto* check = As<COptionUI>(m_pm.FindControl((kSlotPrefix + std::to_string(r)).c_str()), "Option");
          check && check->IsSelected())
        picked_row = r;
    const Json::Value& entries = ListEntries(m_GameModeList);
    for (Json::ArrayIndex i = 0, r = 0; picked_row >= 0 && i < entries.size(); ++i)
      if (IsHardwareEntry(entries[i]) && static_cast<int>(r++) == picked_row) {
        picked_stem = JsonString(entries[i], "game_uuid");
        break;
      }
  }
  int saved_at = -1;
  GameModeStore store(GetUserDataFolder(m_hWnd));
  const bool written = store.Update(GameModeListFile::kGameModes, [&](Json::Value& doc) {
    int at = FindStem(doc, stem);
    if (at < 0 && stem.empty() && index < EntryCount(doc)) at = index;
    if (at < 0) {
      DebugTrace("game mode %s is no longer in the list; nothing saved", stem.c_str());
      return false;
    }
    Json::Value entry = EntryAt(doc, at);
    entry["AppLink"] = m_bGmLinked;
    entry["AppPath"] = m_sGmAppPath;
    entry["AppName"] = m_sGmAppName;
    entry["GameImagePath"] = m_sGmImage;
    entry["game_mode"] = m_sGmName;
    entry["GameLEDColourRed"] = m_nGmRed;
    entry["GameLEDColourGreen"] = m_nGmGreen;
    entry["GameLEDColourBlue"] = m_nGmBlue;
    int row = picked_stem.empty() ? picked_row : FindStem(doc, picked_stem);
    // A slot whose game mode left the hardware block meanwhile is no slot any more.
    if (row >= kMaxHardwareEntries || (row >= 0 && !IsHardwareEntry(EntryAt(doc, row)))) row = -1;
    DebugTrace("json GM数量%d", EntryCount(doc));
    saved_at = PlaceEntry(doc, std::move(entry), at, m_bGmHardwareChoice, row);
    return saved_at >= 0;
  });
  if (!written) return 0;
  LoadGameModes(saved_at);
  return 1;
}

bool CKrevoDeviceSetWnd::ChooseFileDialog(const os::FileFilter& filter, os::HWND owner, std::string* path) {
  return ShowGameModeFileDialog(filter, owner, path);
}

void CKrevoDeviceSetWnd::ChooseGameImage() {
  std::string path;
  if (ChooseFileDialog({"HandImage Files(*.png,*.jpg,etc)", {"*.png", "*.jpg", "*.bmp"}}, m_hWnd, &path))
    ShowGameImage(path);
}

void CKrevoDeviceSetWnd::ShowGameImage(const std::string& path) {
  // Drawn from the path as it is: a path is never read as an image description.
  if (auto* picture = As<CHandImgButtonUI>(m_pm.FindControl("game_mode_handimage_btn"), "HandImgButton"))
    picture->SetHandImage(path.c_str());
  m_sGmImage = path;
}

void CKrevoDeviceSetWnd::ChooseLinkedProgram() {
  std::string chosen;
  if (!ChooseFileDialog({"file_dialog_programs", {"*"}, true}, m_hWnd, &chosen)) return;
  const std::string path = LinkedProgramPath(chosen);
  if (IsProgramLinked(path)) {
    ShowMessageBox(m_hWnd, "", "message_text_13", m_nDpi, true, 1);
    return;
  }
  SetLinkName(path);
}

void CKrevoDeviceSetWnd::SetLinkName(const std::string& path) {
  // A Windows path ('\\') or one of this system ('/').
  const std::string file = ProgramFileName(path);
  if (!file.empty()) {
    if (CControlUI* link = m_pm.FindControl("linkname_edit")) link->SetText(file.c_str());
    m_sGmAppName = file;
  }
  m_sGmAppPath = path;
  m_bGmLinked = true;
}

bool CKrevoDeviceSetWnd::IsProgramLinked(const std::string& path) const {
  return std::any_of(m_LinkedPrograms.begin(), m_LinkedPrograms.end(),
                     [&](const std::string& linked) { return strcasecmp(linked.c_str(), path.c_str()) == 0; });
}

void CKrevoDeviceSetWnd::PickGameModeColour() {
  CControlUI* button = m_pm.FindControl("lighting_btn");
  if (!button) return;
  os::Rect window;
  os::GetWindowRect(m_hWnd, &window);
  const RECT pos = button->GetPos();
  uint32_t colour = 0;
  if (RunPalletDialog(m_hWnd, window.left + pos.left, window.top + pos.bottom, button->GetBkColor(), m_nDpi, &colour) !=
      1)
    return;
  button->SetBkColor(colour);
  m_nGmRed = static_cast<int>(colour >> 16 & 0xFF);
  m_nGmGreen = static_cast<int>(colour >> 8 & 0xFF);
  m_nGmBlue = static_cast<int>(colour & 0xFF);
}

bool CKrevoDeviceSetWnd::OnGameModeClick(CControlUI* sender) {
  std::string prefix;
  int n = 0;
  if (SplitIndexedName(sender->GetName().str(), prefix, n) && strcasecmp(prefix.c_str(), kCardPrefix) == 0) {
    ShowGameMode(n);
    m_nSelectedGameMode = n;
  } else if (Named(sender, "game_mode_handimage_btn")) {
    ChooseGameImage();
  } else if (Named(sender, "linkfile_edit")) {
    ChooseLinkedProgram();
  } else if (Named(sender, "lighting_btn")) {
    PickGameModeColour();
  } else if (Named(sender, "save_game_mode_changer_btn")) {
    SaveGameMode(m_nSelectedGameMode);
  } else {
    return false;
  }
  return true;
}

bool CKrevoDeviceSetWnd::OnGameModeSelectChanged(CControlUI* sender) {
  auto* option = As<COptionUI>(sender, "Option");
  if (Named(sender, "hardwarecheck")) {
    if (option && option->IsSelected()) {
      m_bGmHardwareChoice = true;
      if (!m_bGmHardwareEntry)
        if (CControlUI* rows = m_pm.FindControl("hardware_gm_list"))
          rows->SetVisible(m_nGmHardwareCount >= kMaxHardwareEntries);
    }
    return true;
  }
  if (Named(sender, "softwarecheck")) {
    if (option && option->IsSelected()) {
      m_bGmHardwareChoice = false;
      if (CControlUI* rows = m_pm.FindControl("hardware_gm_list")) rows->SetVisible(false);
    }
    return true;
  }
  return false;
}

bool CKrevoDeviceSetWnd::OnGameModeTextChanged(CControlUI* sender) {
  if (!Named(sender, "game_mode_name_edit")) return false;
  if (CControlUI* label = m_pm.FindControl("game_mode_name_label")) {
    label->SetVisible(true);
    label->SetText(sender->GetText().IsEmpty() ? "" : "game_mode_text_max_count");
  }
  return true;
}

}  // namespace kavulo

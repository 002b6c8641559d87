#include "gamemode/gm_edit_wnd.h"

#include <json/writer.h>
#include <strings.h>

#include <cctype>
#include <ctime>

#include "app/msg_wnd.h"
#include "controls/picture_buttons.h"
#include "controls/translator_label.h"
#include "device/json_access.h"
#include "device/json_file.h"
#include "device/page_controls.h"
#include "device/text_convert.h"
#include "gamemode/hand_select_img_wnd.h"
#include "pages/game_mode_store.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {

using namespace DuiLib;

namespace {

constexpr int kShortWidth = 650, kShortHeight = 385, kTallHeight = 685;
constexpr int kSlotRowHeight = 30;
// The slot rows the dialog adds, each followed by its index.
constexpr const char* kHighSlotPrefix = "hardware_check_";
constexpr const char* kLowSlotPrefix = "low_hardware_check_";

template <typename T>
T* As(CControlUI* c, const char* iface) {
  return c ? static_cast<T*>(c->GetInterface(iface)) : nullptr;
}

void Show(CControlUI* c, bool on) {
  if (c) c->SetVisible(on);
}

bool Checked(CControlUI* c) {
  auto* o = As<COptionUI>(c, "Option");
  return o && o->IsSelected();
}

void Check(CControlUI* c, bool on) {
  if (auto* o = As<COptionUI>(c, "Option")) o->Selected(on, false);
}

}  // namespace

std::string NewGameModeStem(LocalTime t, const std::function<bool(const std::string&)>& taken) {
  for (int tries = 0;; ++tries) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%d_%02d_%02d_%02d_%02d_%02d_%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    if (!taken(buffer) || tries >= 100000) return buffer;
    if (++t.millisecond < 1000) continue;
    // The carry into the seconds goes through the calendar.
    t.millisecond = 0;
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    const std::time_t next = timegm(&tm) + 1;
    gmtime_r(&next, &tm);
    t = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
  }
}

DUI_BEGIN_MESSAGE_MAP(CGMEditWnd, GameModeDialog)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, OnSelectChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CHECKCLICK, OnCheckClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_TEXTCHANGED, OnTextChanged)
DUI_ON_MSGTYPE("click_handdelete", OnHandDelete)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMSELECT, OnIgnored)
DUI_ON_MSGTYPE(DUI_MSGTYPE_WINDOWINIT, OnWindowInit)
DUI_END_MESSAGE_MAP()

void CGMEditWnd::SetFolders(std::string user_folder, std::string default_folder) {
  m_sUserFolder = std::move(user_folder);
  m_sDefaultFolder = std::move(default_folder);
}

CControlUI* CGMEditWnd::CreateControl(const char* pstrClass) {
  if (std::string_view(pstrClass) == "HandImgButton") return new CHandImgButtonUI;
  return WindowImplBase::CreateControl(pstrClass);
}

void CGMEditWnd::InitWindow() {
  if (m_sUserFolder.empty()) m_sUserFolder = GetUserDataFolder();
  if (m_sDefaultFolder.empty()) m_sDefaultFolder = GetDefaultDataFolder();
}

std::string CGMEditWnd::Translate(const char* key) { return TranslateThroughLabel(Find("str_test"), key); }

void CGMEditWnd::SetDpi(int dpi) {
  m_nDpi = DialogDpi(dpi, "GM_EDIT_WND DPI SET ERROR");
  m_pm.SetDPI(m_nDpi);
}

void CGMEditWnd::SizeWindow(int cx, int cy) {
  const CDPI* dpi = m_pm.GetDPIObj();
  os::SetWindowPos(m_hWnd, nullptr, 0, 0, dpi->Scale(cx), dpi->Scale(cy),
                   os::SWP_NOMOVE | os::SWP_NOZORDER | os::SWP_NOACTIVATE);
}

void CGMEditWnd::LoadGameMode(int edit, int index, const Json::Value& list, int ui_dpi, bool software_allowed,
                              bool slot_devices, bool library) {
  m_List = list;
  m_nIndex = index;
  m_nEdit = edit;
  m_bSoftwareAllowed = software_allowed;
  m_bSlotDevices = slot_devices;
  m_bLibrary = library;
  m_nHardwareCount = 0;
  m_OtherNames.clear();
  const Json::Value& entries = ListEntries(m_List);
  for (Json::ArrayIndex j = 0; j < entries.size(); ++j) {
    if (IsHardwareEntry(entries[j])) ++m_nHardwareCount;
    if (!(edit && static_cast<int>(j) == index)) m_OtherNames.push_back(JsonString(entries[j], "game_mode"));
  }
  FillHardwareSlotLists();
  SetDpi(ui_dpi);
  if (edit && index >= 0 && index < static_cast<int>(entries.size())) {
    const Json::Value& e = entries[static_cast<Json::ArrayIndex>(index)];
    m_Entry = e.isObject() ? e : Json::Value(Json::objectValue);
    m_sName = JsonString(e, "game_mode");
    m_sAppPath = JsonString(e, "AppPath");
    m_sAppName = JsonString(e, "AppName");
    const Json::Value& link = e["AppLink"];
    m_nAppLink = link.isBool() ? link.asBool() : (link.isIntegral() && link.asInt() != 0);
    m_nPositionAtLoad = m_nPosition = IsHardwareEntry(e) && !library ? 1 : 0;
    m_nRed = JsonInt(e, "GameLEDColourRed");
    m_nGreen = JsonInt(e, "GameLEDColourGreen");
    m_nBlue = JsonInt(e, "GameLEDColourBlue");
    const std::string picture = JsonString(e, "GameImagePath");
    SetPicture(picture.empty() ? kNoGameImage : picture);
    if (CControlUI* name = Find("game_mode_name_edit")) name->SetText(m_sName.c_str());
    if (CControlUI* link_name = Find("linkname_edit")) link_name->SetText(m_nAppLink ? m_sAppName.c_str() : "");
    if (m_nPositionAtLoad) SizeWindow(kShortWidth, kShortHeight);
  } else {
    m_Entry = Json::Value(Json::objectValue);
    m_nPositionAtLoad = m_nPosition = software_allowed || library ? 0 : 1;
    SetPicture(kNoGameImage);
  }
  Check(Find(m_nPosition ? "hardwarecheck" : "softwarecheck"), true);
  // A game-library entry has no slot to choose.
  if (library) Show(Find("funtion_select_layout"), false);
  if (CControlUI* link = Find("link_layout")) link->SetEnabled(slot_devices);
  if (CControlUI* del = Find("linkfile_delete")) del->SetEnabled(m_nAppLink && slot_devices);
  if (CControlUI* colour = Find("game_mode_color_layout")) {
    colour->SetVisible(false);
    colour->SetEnabled(slot_devices);
  }
  if (CControlUI* colour = Find("lighting_btn"))
    colour->SetBkColor(0xFF000000u | static_cast<uint32_t>(m_nRed & 0xFF) << 16 |
                       static_cast<uint32_t>(m_nGreen & 0xFF) << 8 | static_cast<uint32_t>(m_nBlue & 0xFF));
}

void CGMEditWnd::FillHardwareSlotLists() {
  auto* high = As<CContainerUI>(Find("hardware_gm_list"), "Container");
  auto* low = As<CContainerUI>(Find("low_hardware_gm_list"), "Container");
  if (high) high->RemoveAll();
  if (low) low->RemoveAll();
  const Json::Value& entries = ListEntries(m_List);
  int row = 0;
  for (const Json::Value& e : entries) {
    if (!IsHardwareEntry(e)) continue;
    auto add = [&](CContainerUI* list, const std::string& name, const char* style) {
      auto* line = new CHorizontalLayoutUI;
      list->Add(line);
      line->SetFixedHeight(kSlotRowHeight);
      auto* check = new CCheckBoxUI;
      line->Add(check);
      check->SetAttribute("style", style);
      check->SetName(name.c_str());
      check->SetText(JsonString(e, "game_mode").c_str());
      return line;
    };
    if (high) {
      CControlUI* line = add(high, kHighSlotPrefix + std::to_string(row), "hardware_gm_check_style");
      // Devices that keep one profile use only the first slot.
      if (!m_bSlotDevices && row > 0) line->SetVisible(false);
    }
    if (low && row == 0) add(low, kLowSlotPrefix + std::to_string(row), "low_hardware_gm_check_style");
    ++row;
  }
}

void CGMEditWnd::ShowAssignedDevices(const std::vector<std::string>& several, const std::vector<std::string>& one,
                                     bool show_several, bool show_one) {
  Show(Find("height_hardware_gm_layout"), show_several);
  Show(Find("low_hardware_gm_layout"), show_one);
  const std::string lead = Translate("game_mode_assigned_to_text") + " ";
  auto joined = [&](const std::vector<std::string>& names) {
    std::string text = lead;
    for (size_t i = 0; i < names.size(); ++i) text += (i ? "/" : "") + names[i];
    return text;
  };
  if (CControlUI* text = Find("height_game_text")) text->SetText(joined(several).c_str());
  if (CControlUI* text = Find("low_game_text")) text->SetText(joined(one).c_str());
}

void CGMEditWnd::ShowHardwareAssignment() {
  if (auto* root = As<CContainerUI>(Find("root"), "Container"); root && root->GetCount() > 0)
    root->GetItemAt(0)->SetVisible(false);
  if (auto* hardware = As<COptionUI>(Find("hardwarecheck"), "Option")) hardware->Selected(true);
  SizeWindow(kShortWidth, kShortHeight);
}

void CGMEditWnd::OnWindowInit(TNotifyUI&) {
  if (CControlUI* title = Find("title_text")) {
    title->SetResourceText(true);
    title->SetText(m_nEdit ? "edit_game_mode_text" : "add_new_game_mode_text");
  }
  if (auto* name = As<CEditUI>(Find("game_mode_name_edit"), "Edit"))
    name->SetPromptText(Translate("message_text_14").c_str());
}

void CGMEditWnd::OnSelectChanged(TNotifyUI& msg) {
  if (!msg.pSender) return;
  const std::string name = msg.pSender->GetName().str();
  if (!Checked(msg.pSender)) return;
  if (strcasecmp(name.c_str(), "hardwarecheck") == 0) {
    m_nPosition = 1;
    if (m_nPositionAtLoad) {
      SizeWindow(kShortWidth, kShortHeight);
      Show(Find("ok_btn1"), true);
    } else if (m_nHardwareCount >= kMaxHardwareEntries) {
      SizeWindow(kShortWidth, kTallHeight);
      Show(Find("ok_btn1"), false);
      if (CControlUI* select = Find("funtion_select_layout")) select->SetEnabled(false);
    }
    Show(Find("game_mode_color_layout"), false);
  } else if (strcasecmp(name.c_str(), "softwarecheck") == 0) {
    if (m_bSoftwareAllowed) {
      m_nPosition = 0;
      SizeWindow(kShortWidth, kShortHeight);
      Show(Find("game_mode_color_layout"), false);
      Show(Find("ok_btn1"), true);
    } else {
      SizeWindow(kShortWidth, kTallHeight);
      Show(Find("ok_btn1"), false);
      if (CControlUI* select = Find("funtion_select_layout")) select->SetEnabled(true);
      if (auto* hardware = As<COptionUI>(Find("hardwarecheck"), "Option")) hardware->Selected(true);
    }
  }
}

void CGMEditWnd::OnCheckClick(TNotifyUI& msg) {
  if (!msg.pSender) return;
  std::string prefix;
  int n = 0;
  if (!SplitIndexedName(msg.pSender->GetName().str(), prefix, n)) return;
  const bool on = Checked(msg.pSender);
  const std::string high0 = std::string(kHighSlotPrefix) + "0", low0 = std::string(kLowSlotPrefix) + "0";
  if (prefix == kHighSlotPrefix) {
    // Both lists stand for the same slot 0; any other slot clears it.
    Check(Find(low0.c_str()), n == 0 && on);
  } else if (prefix == kLowSlotPrefix && n == 0) {
    Check(Find(high0.c_str()), on);
  }
}

void CGMEditWnd::OnTextChanged(TNotifyUI& msg) {
  if (!msg.pSender || strcasecmp(msg.pSender->GetName().GetData(), "game_mode_name_edit") != 0) return;
  if (CControlUI* hint = Find("game_mode_name_label")) {
    hint->SetVisible(true);
    hint->SetResourceText(true);
    hint->SetText(msg.pSender->GetText().IsEmpty() ? "" : "gm_name_limit_text");
  }
}

void CGMEditWnd::OnHandDelete(TNotifyUI&) {
  if (ShowMessageBox(m_hWnd, "", "message_text_23", m_nDpi, true, 1) == 1) SetPicture(kNoGameImage);
}

void CGMEditWnd::SetPicture(const std::string& path) {
  auto* button = As<CHandImgButtonUI>(Find("game_mode_handimage_btn"), "HandImgButton");
  const std::string in_skin = CPaintManagerUI::GetResourcePath().str() + kNoGameImage;
  const bool placeholder =
      strcasecmp(path.c_str(), kNoGameImage) == 0 || strcasecmp(path.c_str(), in_skin.c_str()) == 0;
  if (button) {
    button->SetDefaultImageFlag(placeholder ? 1 : 0);
    button->SetHandImage(path.c_str());
  }
  m_sPicture = path;
}

void CGMEditWnd::ChoosePicture() {
  std::string path;
  if (!ShowGameModeFileDialog({"HandImage Files(*.png,*.jpg,etc)", {"*.png", "*.jpg", "*.bmp"}}, m_hWnd, &path)) return;
  CHandSelectImgWnd preview;
  if (preview.Create(m_hWnd, "HandSelectImgWnd", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 0, 0, 400, 460)) {
    preview.SetImage(path, m_nDpi);
    preview.CenterWindow();
    if (preview.ShowModal() != 0) SetPicture(preview.GetImagePath());
  }
  m_pm.SetDPI(m_nDpi);
}

void CGMEditWnd::ChooseProgram() {
  std::string chosen;
  if (!ShowGameModeFileDialog({"file_dialog_programs", {"*"}, true}, m_hWnd, &chosen)) return;
  const std::string path = LinkedProgramPath(chosen);
  const std::string file = ProgramFileName(path);
  if (file.empty()) return;
  if (CControlUI* name = Find("linkname_edit")) name->SetText(file.c_str());
  if (CControlUI* del = Find("linkfile_delete")) del->SetEnabled(true);
  m_sAppName = file;
  m_sAppPath = path;
  m_nAppLink = 1;
}

void CGMEditWnd::UnlinkProgram() {
  if (CControlUI* del = Find("linkfile_delete")) del->SetEnabled(false);
  if (CControlUI* name = Find("linkname_edit")) name->SetText("");
  m_sAppPath.clear();
  m_sAppName.clear();
  m_nAppLink = 0;
}

void CGMEditWnd::OnClick(TNotifyUI& msg) {
  if (!msg.pSender) return;
  const std::string name = msg.pSender->GetName().str();
  auto is = [&](const char* n) { return strcasecmp(name.c_str(), n) == 0; };
  if (is("closebtn") || is("cancel_btn")) {
    Close(0);
  } else if (is("okbtn") || is("ok_btn") || is("ok_btn1")) {
    if (SaveGameMode() == 1) Close(1);
  } else if (is("game_mode_handimage_btn")) {
    ChoosePicture();
  } else if (is("linkfile_edit")) {
    ChooseProgram();
  } else if (is("linkfile_delete")) {
    UnlinkProgram();
  } else if (is("minbtn") || is("maxbtn") || is("restorebtn")) {
    WindowImplBase::OnClick(msg);
  }
}

int CGMEditWnd::FirstCheckedRow() const {
  auto* list = As<CContainerUI>(const_cast<CPaintManagerUI&>(m_pm).FindControl("hardware_gm_list"), "Container");
  for (int i = 0; list && i < list->GetCount(); ++i) {
    CControlUI* row = list->GetItemAt(i);
    auto* line = As<CContainerUI>(row, "Container");
    if (line && line->GetCount() > 0 && Checked(line->GetItemAt(0))) return i;
  }
  return -1;
}

bool CGMEditWnd::ApplyPlacement(Json::Value& list, const Placement& p) {
  if (!p.library) return PlaceEntry(list, p.entry, p.index, p.hardware, p.picked_row) >= 0;
  if (!list.isObject()) list = Json::Value(Json::objectValue);
  Json::Value& entries = list["gamemodeinfo"];
  if (!entries.isArray()) entries = Json::Value(Json::arrayValue);
  if (p.index < 0) {
    entries.append(p.entry);
    return true;
  }
  if (p.index >= static_cast<int>(entries.size())) return false;
  entries[static_cast<Json::ArrayIndex>(p.index)] = p.entry;
  return true;
}

int CGMEditWnd::SaveGameMode() {
  const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(m_nRed & 0xFF) << 16 |
                          static_cast<uint32_t>(m_nGreen & 0xFF) << 8 | static_cast<uint32_t>(m_nBlue & 0xFF);
  if (CControlUI* button = Find("lighting_btn")) button->SetBkColor(colour);
  CControlUI* edit = Find("game_mode_name_edit");
  const std::string name = edit ? edit->GetText().str() : std::string();
  if (name.empty()) {
    ShowMessageBox(m_hWnd, "", "message_text_14", m_nDpi, true, 1);
    if (edit) edit->SetText(m_sName.c_str());
    return 0;
  }
  for (const std::string& other : m_OtherNames) {
    if (strcasecmp(other.c_str(), name.c_str()) == 0) {
      ShowMessageBox(m_hWnd, "", "message_text_5", m_nDpi, true, 0);
      return 0;
    }
  }
  m_sName = name;
  m_Entry["AppLink"] = m_nAppLink;
  m_Entry["AppPath"] = m_sAppPath;
  m_Entry["AppName"] = m_sAppName;
  m_Entry["GameImagePath"] = m_sPicture.empty() ? kNoGameImage : m_sPicture;
  m_Entry["game_mode"] = name;
  m_Entry["GameLEDColourRed"] = m_nRed;
  m_Entry["GameLEDColourGreen"] = m_nGreen;
  m_Entry["GameLEDColourBlue"] = m_nBlue;
  const int picked = m_nPosition ? FirstCheckedRow() : -1;
  int position = m_bLibrary ? m_nPositionAtLoad : m_nPosition;
  if (position && m_nHardwareCount >= kMaxHardwareEntries && picked < 0 && !m_nPositionAtLoad) position = 0;
  m_Entry["GamePosition"] = position;
  DebugTrace("json GM数量%d", EntryCount(m_List));
  if (!m_nEdit) {
    GameModeStore store(m_sUserFolder);
    m_Entry["game_uuid"] = NewGameModeStem(GetClock().Now(), [&](const std::string& stem) {
      return store.StemInUse(stem) || std::filesystem::exists(store.ProfilePath(stem));
    });
  }
  m_Placement = {m_Entry, m_nEdit ? m_nIndex : -1, position != 0, picked, m_bLibrary};
  ApplyPlacement(m_List, m_Placement);
  WriteGameModeProfile(m_Entry, m_nEdit != 0);
  Json::StyledWriter writer;
  m_sEntryText = writer.write(m_Entry);
  m_sListText = writer.write(m_List);
  return 1;
}

void CGMEditWnd::WriteGameModeProfile(const Json::Value& entry, bool edit) {
  const std::string stem = EntryStem(entry);
  if (stem.empty()) return;
  const std::string target = m_sUserFolder + stem + ".json";
  const std::string source =
      edit ? target : m_sDefaultFolder + (m_bLibrary ? "DefaultQ740Game.json" : "DefaultGame.json");
  Json::Value profile = ReadJsonFile(source);
  DebugTrace("测试软件功能");
  DebugTrace("%s", Json::StyledWriter().write(entry).c_str());
  DebugTrace("%s", source.c_str());
  DebugTrace("%s", target.c_str());
  if (profile.isNull() || !profile.isObject()) {
    DebugTrace("no profile written for %s: %s is unreadable", stem.c_str(), source.c_str());
    return;
  }
  for (const char* key : {"GameImagePath", "game_mode", "game_uuid", "AppName", "AppPath"})
    profile[key] = JsonString(entry, key);
  const Json::Value& link = entry["AppLink"];
  profile["AppLink"] = link.isBool() ? link.asBool() : (link.isIntegral() && link.asInt() != 0);
  if (!WriteJsonFile(target, profile)) DebugTrace("%s not written", target.c_str());
}

}  // namespace kavulo

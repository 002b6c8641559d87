#include "editor/device_set_wnd.h"

#include <algorithm>

#include "app/data_folders.h"
#include "app/msg_wnd.h"
#include "controls/host_controls.h"
#include "controls/translator_label.h"
#include "device/device_identity.h"
#include "device/json_access.h"
#include "device/json_file.h"
#include "device/macro_files.h"
#include "device/page_controls.h"
#include "device/profile_data.h"
#include "device/text_convert.h"
#include "editor/keys/assignment_editor.h"
#include "editor/keys/key_codes.h"
#include "editor/macro/macro_library.h"
#include "platform/core/trace.h"

namespace kavulo {

using namespace DuiLib;

namespace {

constexpr size_t kMostLeds = 512;
constexpr int kFirstKind = 1, kLastKind = 5;
constexpr DpiRange kLayoutDpiShiftRange{200, 6500};
constexpr const char* kTabOptions[] = {"button_select_option", "macro_select_option", "light_select_option",
                                       "game_select_option"};

bool HasName(CControlUI* c, const char* name) { return c && c->GetName().CompareNoCase(name) == 0; }

}  // namespace

DUI_BEGIN_MESSAGE_MAP(CKrevoDeviceSetWnd, WindowImplBase)
DUI_ON_MSGTYPE(DUI_MSGTYPE_WINDOWINIT, OnWindowInit)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, OnSelectChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CHECKCLICK, OnCheckClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMSELECT, OnItemSelect)
DUI_ON_MSGTYPE(DUI_MSGTYPE_TEXTCHANGED, OnTextChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_VALUECHANGED, OnValueChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_COLORCHANGED, OnColorChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_KILLFOCUS, OnKillFocus)
// A game-mode card answers a click on any of its zones: the tab draws none of them.
DUI_ON_MSGTYPE("click_wpselect", OnClick)
DUI_ON_MSGTYPE("click_wpedit", OnClick)
DUI_ON_MSGTYPE("click_wpremove", OnClick)
DUI_END_MESSAGE_MAP()

CKrevoDeviceSetWnd::CKrevoDeviceSetWnd(int skin)
    : m_nSkin(skin),
      m_KeyTab(m_pm, [this](bool on) { SetKeyCapture(on); }),
      m_Lighting(m_pm, [this](const char* key) { return ShowMessageBox(m_hWnd, "", key, m_nDpi, true, 1); }) {}

CKrevoDeviceSetWnd::~CKrevoDeviceSetWnd() = default;

CDuiString CKrevoDeviceSetWnd::SkinFileName() { return m_nSkin == 0 ? "krevodeviceset.xml" : "krevodeviceset1.xml"; }

CControlUI* CKrevoDeviceSetWnd::CreateControl(const char* pstrClass) {
  if (pstrClass && CDuiString(pstrClass).CompareNoCase("ComboEditContainerElement") == 0)
    return new CComboEditContainerElementUI;
  return nullptr;
}

void CKrevoDeviceSetWnd::ApplyDpi(int dpi) {
  if (dpi == m_nDpi) return;
  m_nDpi = DialogDpi(dpi, "DEVICE_SET_WND DPI SET ERROR");
  m_pm.SetDPI(m_nDpi);
}

void CKrevoDeviceSetWnd::TakeSelection(const uint8_t* bytes, size_t count) {
  m_LedSelection.fill(0);
  // A caller's selection beyond the editor's buffer is cut, never written past it.
  m_nLedCount = std::min(count, kMostLeds);
  if (m_nLedCount < count) DebugTrace("LED selection of %zu bytes cut to %zu", count, m_nLedCount);
  if (bytes) std::copy_n(bytes, m_nLedCount, m_LedSelection.begin());
  m_bAllLedsSelected = std::all_of(m_LedSelection.begin(), m_LedSelection.begin() + static_cast<long>(m_nLedCount),
                                   [](uint8_t b) { return b == 1; });
}

void CKrevoDeviceSetWnd::SetDeviceInfo(const std::vector<uint8_t>& selection, int led_count, int feature_mask,
                                       const Json::Value& profile, const std::string& path, uint16_t key_index,
                                       int device_kind, int ui_dpi) {
  const size_t count = std::min(static_cast<size_t>(std::max(led_count, 0)), selection.size());
  TakeSelection(selection.data(), count);
  m_nFeatureMask = feature_mask & 0xFFFF;
  m_Profile = profile;
  m_sProfilePath = path;
  m_nKeyIndex = key_index;
  m_nDeviceKind = device_kind == DeviceTypeReceiverMouse ? DeviceTypeMouse : device_kind;
  m_nDeviceIndex = m_nDeviceKind >= kFirstKind && m_nDeviceKind <= kLastKind ? m_nDeviceKind - 1 : 0;
  ApplyDpi(ui_dpi);
}

void CKrevoDeviceSetWnd::SetDeviceInfoIndexed(const std::vector<uint8_t>& selection, int feature_mask,
                                              const Json::Value& profile, const std::string& path, uint16_t key_index,
                                              int device_kind, int device_index, int ui_dpi) {
  SetDeviceInfo(selection, static_cast<int>(selection.size()), feature_mask, profile, path, key_index, device_kind,
                ui_dpi);
  m_nDeviceIndex = device_index;
}

void CKrevoDeviceSetWnd::SetDpiShiftRange(DpiRange range) { m_KeyTab.SetDpiShiftRange(range); }

void CKrevoDeviceSetWnd::InitWindow() {
  if (CControlUI* name = m_pm.FindControl("macro_name_edit")) name->SetVisible(false);
  for (const char* tab : kTabOptions) {
    if (CControlUI* option = m_pm.FindControl(tab)) {
      option->SetEnabled(false);
      option->SetVisible(false);
    }
  }
  m_KeyTab.SetDpiShiftRange(kLayoutDpiShiftRange);
}

std::string CKrevoDeviceSetWnd::Translate(const char* key) {
  return TranslateThroughLabel(m_pm.FindControl("str_test"), key);
}

void CKrevoDeviceSetWnd::OfferTab(const char* name) {
  if (CControlUI* option = m_pm.FindControl(name)) {
    option->SetEnabled(true);
    option->SetVisible(true);
  }
}

void CKrevoDeviceSetWnd::SelectFunctionPage(int page) {
  if (CControlUI* c = m_pm.FindControl("device_funtion_select"))
    if (auto* tabs = static_cast<CTabLayoutUI*>(c->GetInterface("TabLayout"))) tabs->SelectItem(page);
}

void CKrevoDeviceSetWnd::OnWindowInit(TNotifyUI&) {
  if (auto* name = static_cast<CEditUI*>(
          m_pm.FindControl("macro_name_edit") ? m_pm.FindControl("macro_name_edit")->GetInterface("Edit") : nullptr))
    name->SetPromptText(Translate("message_text_14").c_str());
  if (auto* smart = static_cast<CEditUI*>(
          m_pm.FindControl("smart_key_edit") ? m_pm.FindControl("smart_key_edit")->GetInterface("Edit") : nullptr))
    smart->SetMinMaxNumber(1, 255);
  const std::string folder = GetUserDataFolder(m_hWnd);
  m_sMacroConfigPath = folder + "krevo_macro.config";
  m_sLightConfigPath = folder + "krevo_light.config";
  DebugTrace("%s", m_sMacroConfigPath.c_str());
  DebugTrace("%s", m_sLightConfigPath.c_str());

  m_Profile = ReadJsonFile(m_sProfilePath);
  if (m_Profile.isNull()) {
    DebugTrace("profile %s cannot be read; the editor closes", m_sProfilePath.c_str());
    Close(0);
    return;
  }
  m_KeyTab.LoadCodes(m_Profile, m_nDeviceIndex, m_nKeyIndex);
  const bool keyboard = m_nDeviceKind == DeviceTypeKeyboard;
  if (keyboard || m_bDriverMode) {
    for (int i = 0; i < 4; ++i)
      if (CControlUI* dpi = m_pm.FindControl(("DPI_SELECT_" + std::to_string(i)).c_str())) dpi->SetVisible(false);
  }
  if (keyboard)
    if (CControlUI* fire = m_pm.FindControl("fire_key")) fire->SetVisible(false);
  if (CControlUI* manager = m_pm.FindControl("check_function_42")) manager->SetVisible(false);

  m_Lighting.SetDevice(m_nDeviceKind, m_nDeviceIndex, m_bDriverMode);
  m_Lighting.SetFolders(folder, GetDefaultDataFolder());
  for (const char* name : {"light_Color_Pallet", "default_light_Color_Pallet", "area_light_Color_Pallet"})
    if (CControlUI* c = m_pm.FindControl(name))
      if (auto* palette = static_cast<CColorPaletteUI*>(c->GetInterface("ColorPalette")))
        palette->SetSelectColor(0xFF0099FF);
  m_Lighting.LoadColorPresets();

  const MacroLibraryDocument macros(folder);
  const Json::Value light_library = ReadJsonFile(m_sLightConfigPath);
  if (!light_library.isNull())
    m_LightLibrary = JsonAt(JsonArray(light_library, "LightInfo"), static_cast<size_t>(m_nDeviceIndex));

  if (m_nFeatureMask & kKeysAndMacros) {
    OfferTab("button_select_option");
    OfferTab("macro_select_option");
    if (CControlUI* c = m_pm.FindControl("button_select_option"))
      if (auto* option = static_cast<COptionUI*>(c->GetInterface("Option"))) option->Selected(true, false);
    m_KeyTab.LoadMacroList(macros.entries());
    if (m_nDeviceKind == DeviceTypeMouse || !IsAssignmentDefault(m_KeyTab.current(), m_KeyTab.default_code()))
      m_KeyTab.ShowCurrentCode();
  }
  if (m_nFeatureMask & kLighting) {
    OfferTab("light_select_option");
    if (m_nFeatureMask == kLighting) {
      if (CControlUI* c = m_pm.FindControl("light_select_option"))
        if (auto* option = static_cast<COptionUI*>(c->GetInterface("Option"))) option->Selected(true, false);
      SelectFunctionPage(LightingPage());
    }
    m_Lighting.InitLightingTab(m_LightLibrary, m_Profile);
  }
  if (m_nFeatureMask & kGameModes) {
    OfferTab("game_select_option");
    if (m_nFeatureMask == kGameModes) {
      if (CControlUI* c = m_pm.FindControl("game_select_option"))
        if (auto* option = static_cast<COptionUI*>(c->GetInterface("Option"))) option->Selected(true, false);
      SelectFunctionPage(3);
    }
    LoadGameModes(0);
  }
}

void CKrevoDeviceSetWnd::SetKeyCapture(bool on) {
  if (on)
    m_Hook.SetHook(0, HOOK_MODE_SINGLE_KEY, m_hWnd, true, true);
  else
    m_Hook.Unhook();
}

void CKrevoDeviceSetWnd::OnSelectChanged(TNotifyUI& msg) {
  if (m_KeyTab.OnSelectChanged(msg.pSender)) return;
  if (m_Lighting.OnSelectChanged(msg.pSender)) return;
  if (OnGameModeSelectChanged(msg.pSender)) return;
  if (HasName(msg.pSender, "light_select_option")) {
    auto* option = static_cast<COptionUI*>(msg.pSender->GetInterface("Option"));
    if (!option || !option->IsSelected()) return;
    SelectFunctionPage(LightingPage());
    m_KeyTab.StopCapture();
    if (CControlUI* ok = m_pm.FindControl("Okbtn")) {
      ok->SetResourceText(true);
      ok->SetToolTip("confirm_text");
    }
  }
}

void CKrevoDeviceSetWnd::OnCheckClick(TNotifyUI& msg) { m_KeyTab.OnCheckClick(msg.pSender); }

void CKrevoDeviceSetWnd::OnValueChanged(TNotifyUI& msg) { m_Lighting.OnValueChanged(msg.pSender); }

void CKrevoDeviceSetWnd::OnColorChanged(TNotifyUI& msg) { m_Lighting.OnColorChanged(msg.pSender); }

void CKrevoDeviceSetWnd::OnItemSelect(TNotifyUI& msg) { m_KeyTab.OnItemSelect(msg.pSender); }

void CKrevoDeviceSetWnd::OnTextChanged(TNotifyUI& msg) {
  if (!OnGameModeTextChanged(msg.pSender)) m_KeyTab.OnTextChanged(msg.pSender);
}

void CKrevoDeviceSetWnd::OnKillFocus(TNotifyUI& msg) { m_KeyTab.OnKillFocus(msg.pSender); }

void CKrevoDeviceSetWnd::OnClick(TNotifyUI& msg) {
  if (!msg.pSender) return;
  if (HasName(msg.pSender, "closebtn")) {
    m_KeyTab.StopCapture();
    Close(0);
  } else if (HasName(msg.pSender, "menubtn")) {
    // nothing
  } else if (HasName(msg.pSender, "Okbtn")) {
    if (m_nFeatureMask & kKeysAndMacros) {
      Json::Value written = m_KeyTab.Save(m_sProfilePath, m_nDeviceIndex, m_nKeyIndex);
      if (!written.isNull()) m_Profile = std::move(written);
    }
    if (m_nFeatureMask & kLighting) {
      if (m_bAllLedsSelected)
        m_Lighting.SaveDeviceLighting(m_sProfilePath, m_sLightConfigPath, m_nLedCount);
      else
        m_Lighting.SaveAreaLighting(m_sProfilePath, std::span<const uint8_t>(m_LedSelection.data(), m_nLedCount));
    }
    Close(1);
  } else if (OnGameModeClick(msg.pSender)) {
    // handled by the game-mode tab
  } else if (!m_Lighting.OnClick(msg.pSender)) {
    WindowImplBase::OnClick(msg);
  }
}

LRESULT CKrevoDeviceSetWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  bHandled = true;
  const bool was_zoomed = IsZoomed();
  const LRESULT r = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  if (m_hWnd && IsZoomed() != was_zoomed) {
    CControlUI* max = m_pm.FindControl("maxbtn");
    CControlUI* restore = m_pm.FindControl("restorebtn");
    if (max) max->SetVisible(!IsZoomed());
    if (restore) restore->SetVisible(IsZoomed());
  }
  return r;
}

LRESULT CKrevoDeviceSetWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  // No capture outlives the window it reports to.
  m_KeyTab.StopCapture();
  return WindowImplBase::OnDestroy(uMsg, wParam, lParam, bHandled);
}

LRESULT CKrevoDeviceSetWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  bHandled = false;
  if (uMsg == os::WM_DPICHANGED) {
    FollowDpiChange(wParam, lParam);
    return 0;
  }
  const UINT single_key = HookMessageForMode(HOOK_MODE_SINGLE_KEY);
  if (uMsg != 0 && uMsg == single_key) {
    // The record is the capture's own and valid only while our capture runs.
    const auto* record = reinterpret_cast<const LatchKeyRecord*>(lParam);
    if (!record || !m_KeyTab.capturing() || CDeviceHook::CurrentTarget() != m_hWnd) return 0;
    const bool extended = (record->flags & 1) != 0;
    m_KeyTab.OnCapturedKey(ScanCodeOf(static_cast<uint8_t>(record->scanCode & 0xFF), extended));
  }
  return 0;
}

}  // namespace kavulo

// The main window's start-up sequence on "windowinit", the device bar's fixed entries and the
// name lists read at start-up.
#include "app/bootstrap.h"
#include "app/data_folders.h"
#include "app/main_wnd.h"
#include "device/device_tables.h"
#include "device/json_file.h"
#include "platform/core/trace.h"

namespace kavulo {

std::string GetUserDataFolder(os::HWND) { return GetUserDataFolder(); }

namespace {

// The strings under `key` of every element of an array.
void AppendNames(const Json::Value& list, const char* key, std::vector<std::string>& out) {
  if (!list.isArray()) return;
  for (const Json::Value& e : list)
    out.push_back(e.isObject() && e[key].isString() ? e[key].asString() : std::string());
}

}  // namespace

void CMainWnd::OnWindowInit() {
  auto& ids = ProgramMessages();
  // Other programs of the user may send these. The hook messages serve the function editor and
  // carry a pointer to a key record: they come from this process only.
  os::RegisterWindowMessage(kShellMessageName, true);
  os::RegisterWindowMessage(kUpdaterMessageName, true);
  os::RegisterWindowMessage(kLightingOwnerMessageName, true);
  RegisterHookMessages();
  if (UINT owner = ids.lighting_owner.load()) os::BroadcastRegisteredMessage(owner, 1, 1);

  const std::string user = GetUserDataFolder(m_hWnd);
  const std::string defaults = GetDefaultDataFolder();
  // A new user's copies (large files parsed and written indented) are worked out on a helper
  // while the device items are built.
  auto ahead = std::make_unique<DefaultCopies>(user, defaults);
  ApplyLanguage(LoadLanguageSetting());
  // The first paint's fonts are worked out aside while the device items are built.
  m_pm.PrepareFontFacesAside();
  DebugTrace("添加鼠标垫完成");
  BuildDeviceBar();
  ShowKnownDevices();

  SeedGameLibrary(user, defaults, ahead.get());
  if (SeedSpecialGameModes(user, defaults, m_UsageAdvisor, ahead.get())) m_gm.m_bSpecialGm = true;
  SeedGameModeList(user, defaults, ahead.get());
  ahead.reset();

  os::Rect screen = os::GetScreenRect();
  g_ScreenWidth = screen.width();
  g_ScreenHeight = screen.height();
  ShowWindow(false, true);
  LoadLightNames();
  m_services.game_modes->BuildGameModePage();
  m_gm.previous_active_slot = m_gm.active_slot;
  if (m_gm.hardware_count > 0 && m_gm.active_slot >= 0) m_gm.game_mode_view = true;
  os::SetTimer(m_hWnd, TIMER_MAIN_PLACE_WINDOW, kPlaceWindowDelayMs);
  m_services.pages->LoadProfilePages();
  StartWorkerThreads();
  m_bInitDone = true;
}

void CMainWnd::LoadLightNames() {
  // The user's own mouse light modes, named after the default ones in the key information.
  const std::shared_ptr<const Json::Value> user_document =
      ReadJsonDocument(GetUserDataFolder(m_hWnd) + "krevo_light.config");
  const Json::Value& user = *user_document;
  m_MouseCustomLightNames.clear();
  if (user.isObject() && user["LightInfo"].isArray() && user["LightInfo"].size() > 1)
    AppendNames(user["LightInfo"][1], "LightName", m_MouseCustomLightNames);
  const std::shared_ptr<const Json::Value> document =
      ReadJsonDocument(GetDefaultDataFolder() + "krevo_default_light.json");
  const Json::Value& lights = *document;
  if (!lights.isObject()) return;
  auto element = [&](const char* key, Json::ArrayIndex i) -> const Json::Value& {
    const Json::Value& a = lights[key];
    return a.isArray() && i < a.size() ? a[i] : Json::Value::nullSingleton();
  };
  AppendNames(element("DefaultLightName", 0), "LightName", m_LightNames[0]);
  AppendNames(element("DefaultLightName", 1), "LightName", m_LightNames[1]);
  AppendNames(element("AreaLightName", 0), "LightName", m_LightNames[2]);
  AppendNames(element("AreaLightName", 1), "LightName", m_LightNames[3]);
}

void CMainWnd::LoadMacroNames() {
  const std::shared_ptr<const Json::Value> macros = ReadJsonDocument(GetUserDataFolder(m_hWnd) + "krevo_macro.config");
  m_MacroNames.clear();
  if (macros->isObject()) AppendNames((*macros)["MacroInfo"], "MacroName", m_MacroNames);
}

}  // namespace kavulo

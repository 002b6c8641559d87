// Every control event of the main window, by notification type and control name (a name ending
// in "_" takes that prefix followed by an index). The main window's own pages name their controls
// "krevo_..."; the device pages' controls carry no prefix. A name is taken by one route only.
#include "app/main_wnd.h"

namespace kavulo {
namespace {

constexpr const char* kClick = DuiLib::DUI_MSGTYPE_CLICK;
constexpr const char* kDoubleClick = DuiLib::DUI_MSGTYPE_DBCLICK;
constexpr const char* kSelect = DuiLib::DUI_MSGTYPE_SELECTCHANGED;
constexpr const char* kValue = DuiLib::DUI_MSGTYPE_VALUECHANGED;
constexpr const char* kMove = DuiLib::DUI_MSGTYPE_VALUECHANGED_MOVE;
constexpr const char* kFocusLost = DuiLib::DUI_MSGTYPE_KILLFOCUS;
constexpr const char* kSize = DuiLib::DUI_MSGTYPE_WINDOWSIZE;
constexpr const char* kBand = "click_select_end";
constexpr RouteName kWhole = RouteName::kWhole;
constexpr RouteName kIndexed = RouteName::kIndexed;
constexpr RouteName kAny = RouteName::kAny;

}  // namespace

std::span<const CMainWnd::Route> CMainWnd::Routes() {
  using W = CMainWnd;
  static constexpr Route kRoutes[] = {
      // Window and title bar (the title-bar buttons are the ones found at start-up).
      {kClick, kWhole, "closebtn", &W::OnCloseButton},
      {kClick, kWhole, "minbtn", &W::OnTitleButton, kMinButton},
      {kClick, kWhole, "maxbtn", &W::OnTitleButton, kMaxButton},
      {kClick, kWhole, "restorebtn", &W::OnTitleButton, kRestoreButton},
      {kClick, kWhole, "skinbtn", &W::OnTitleButton, kSkinButton},
      {kClick, kWhole, "gamemodebtn", &W::OnTitleButton, kGameModeButton},
      {kClick, kWhole, "cloudbtn", &W::OnTitleButton, kCloudButton},
      {kClick, kWhole, "vigiloxasbtn", &W::OnTitleButton, kAdvisorButton},
      {kClick, kWhole, "setbtn", &W::OnTitleButton, kSettingsButton},
      {kClick, kWhole, "nodevice_ok_btn", &W::OnNoDeviceOk},
      {kClick, kIndexed, "DPI_TEST_BUTTON_", &W::OnUiDpiButton, kDpiInName},
      {kClick, kWhole, "dpi_btn", &W::OnUiDpiButton, kDpiInUserData},
      {kSize, kWhole, "root", &W::OnRootSize},

      // Device bar, device tabs (with the device page they show), lighting.
      {kSelect, kWhole, "device_select", &W::OnDeviceSelectChanged},
      {kSelect, kWhole, "ms_tab", &W::OnDeviceTab, 0},
      {kSelect, kWhole, "kb_tab", &W::OnDeviceTab, 1},
      {kSelect, kWhole, "mp_tab", &W::OnDeviceTab, 2},
      {kSelect, kWhole, "hd_tab", &W::OnDeviceTab, 3},
      {kSelect, kWhole, "hub_tab", &W::OnDeviceTab, 4},
      {kSelect, kWhole, "control_light_status", &W::OnLightingSwitch},
      {kClick, kWhole, "tongbu_btn", &W::OnSynchroButton},

      // Game modes: the cards send their own notifications.
      {kClick, kIndexed, "krevo_gm_button_", &W::OnGameModeCard},
      {kClick, kIndexed, "krevo_gm_Q740_button_", &W::OnGameLibraryCard},
      {kClick, kWhole, "krevo_gm_special", &W::ShowSpecialGameMode},
      {"click_wpremove", kAny, nullptr, &W::OnGameModeCardEvent, kRemoveCard},
      {"click_wpadd", kAny, nullptr, &W::OnGameModeCardEvent, kAddCard},
      {"click_wpedit", kAny, nullptr, &W::OnGameModeCardEvent, kEditCard},
      {"click_wpselect", kAny, nullptr, &W::OnGameModeCardEvent, kSelectCard},
      {kSelect, kWhole, "Hardware_gm_tab_option", &W::OnGameModeTabOption, 0},
      {kSelect, kWhole, "Software_gm_tab_option", &W::OnGameModeTabOption, 1},
      {kSelect, kWhole, "Q740_gm_tab_option", &W::OnGameModeTabOption, W::kGameLibraryView},

      // Device pictures of the main window's pages, and the device pages' key and light buttons:
      // the function editor. A band ends over a picture or a light panel.
      {kClick, kIndexed, "krevokb_key_", &W::OnKeyboardKeyClick},
      {kClick, kIndexed, "krevoms_key_", &W::OnMouseKeyClick},
      {kClick, kIndexed, "krevoms_dkey_", &W::OnMouseLedClick},
      {kClick, kIndexed, "krevohub_key_", &W::OnHubLedClick},
      {kClick, kIndexed, "key_", &W::OnKeyButton},
      {kClick, kIndexed, "light_", &W::OnLightButton},
      {kBand, kWhole, "ms_seting_layout_1", &W::OnPictureBand, kKindMouse},
      {kBand, kWhole, "krevokb_key", &W::OnPictureBand, kKindKeyboard},
      {kBand, kWhole, "krevohub_dkey", &W::OnPictureBand, kKindHub},
      {kBand, kWhole, "krevomousepad_dkey", &W::OnPictureBand, kKindPad},
      {kBand, kWhole, "krevoheadset_dkey", &W::OnPictureBand, kKindHeadset},
      {kBand, kWhole, "device_key_light", &W::OnLightPanelBand, kAnyModel},
      {kBand, kWhole, "mouse_device_key_light", &W::OnLightPanelBand, kSectionSixOrSeven},
      {kBand, kIndexed, "keyboard_device_key_light_", &W::OnLightPanelBand, kAnyModel},

      // The main window's own mouse page.
      {kClick, kIndexed, "dpi_btn_", &W::OnDpiStageButton},
      {kDoubleClick, kIndexed, "dpi_btn_", &W::OnDpiStageDoubleClick},
      {kSelect, kIndexed, "krevo_DPI_enable_check_", &W::OnMainDpiEnable},
      {kValue, kIndexed, "krevo_DPI_slider_", &W::OnMainDpiSlider},
      {kMove, kIndexed, "krevo_DPI_slider_", &W::OnMainDpiSliderMove},
      {kFocusLost, kIndexed, "krevo_DPI_edit_", &W::OnMainDpiEdit},
      {kSelect, kIndexed, "krevo_polling_rate_option_", &W::OnMainPollingRate},
      {kSelect, kWhole, "krevo_scrolls_page_check", &W::OnMainScrollsPage},
      {kSelect, kWhole, "krevo_pointer_precision_check", &W::OnMainPointerPrecision},
      {kValue, kWhole, "krevo_pointer_speed_slider", &W::OnMainPointerSpeed},
      {kValue, kWhole, "krevo_scroll_speed_slider", &W::OnMainScrollSpeed},
      {kValue, kWhole, "krevo_double_click_slider", &W::OnMainDoubleClick},
      {kClick, kWhole, "krevo_mouse_correct_btn", &W::OnCalibrationButton},
      {kClick, kWhole, "krevo_mouse_default_btn", &W::OnDefaultsButton, kMouseDefaults},

      // The main window's own keyboard page.
      {kSelect, kIndexed, "krevo_kb_polling_rate_option_", &W::OnMainKbPollingRate},
      {kSelect, kIndexed, "krevo_kb_repeat_delay_option_", &W::OnMainKbRepeatDelay},
      {kSelect, kWhole, "krevo_winflag_option", &W::OnMainKbFlag, kWinLockFlag},
      {kSelect, kWhole, "krevo_wflag_option", &W::OnMainKbFlag, kWFlag},
      {kSelect, kWhole, "krevo_key6flag_option", &W::OnMainKbFlag, kKey6Flag},
      {kValue, kWhole, "krevo_kb_repeat_slider", &W::OnMainKbRepeatRate},
      {kClick, kWhole, "krevo_kb_Reset_Repeat_btn", &W::OnMainRepeatReset},
      {kClick, kWhole, "krevo_keyboard_default_btn", &W::OnDefaultsButton, kKeyboardDefaults},

      // The device pages (mouse and keyboard models).
      {kSelect, kIndexed, "polling_rate_option_", &W::OnPollingRateOption},
      {kSelect, kIndexed, "mouse_device_seting_option_", &W::OnMouseSettingTab},
      {kSelect, kWhole, "pointer_precision_check", &W::OnPointerPrecisionCheck},
      {kSelect, kWhole, "scrolls_page_check", &W::OnScrollsPageCheck},
      {kValue, kIndexed, "DPI_slider_", &W::OnDpiSlider},
      {kMove, kIndexed, "DPI_slider_", &W::OnDpiSliderMove},
      {kFocusLost, kIndexed, "DPI_edit_", &W::OnDpiEdit},
      {kValue, kWhole, "pointer_speed_slider", &W::OnPointerSpeedSlider},
      {kValue, kWhole, "scroll_speed_slider", &W::OnScrollSpeedSlider},
      {kValue, kWhole, "double_click_slider", &W::OnDoubleClickSlider},
      {kSelect, kIndexed, "repeat_delay_check_", &W::OnRepeatDelayCheck},
      {kSelect, kWhole, "winlockflag_option", &W::OnKeyboardFlagOption, kWinLockFlag},
      {kSelect, kWhole, "wflag_option", &W::OnKeyboardFlagOption, kWFlag},
      {kSelect, kWhole, "6flag_option", &W::OnKeyboardFlagOption, kKey6Flag},
      {kValue, kWhole, "repeat_rate_slider", &W::OnRepeatRateSlider},
      {kClick, kWhole, "reset_repeat_btn", &W::OnRepeatReset},
      {kClick, kWhole, "default_btn", &W::OnDefaultsButton, kDeviceDefaults},

      // The headset page (the speaker checks with their speaker's number).
      {kSelect, kIndexed, "hs_scenes_btn_", &W::OnHeadsetScene},
      {kSelect, kIndexed, "hs_slien_check_", &W::OnHeadsetSpeaker},
      {kSelect, kWhole, "hs_slien_C_check", &W::OnHeadsetSpeakerCheck, 0},
      {kSelect, kWhole, "hs_slien_L_check", &W::OnHeadsetSpeakerCheck, 1},
      {kSelect, kWhole, "hs_slien_LS_check", &W::OnHeadsetSpeakerCheck, 2},
      {kSelect, kWhole, "hs_slien_LB_check", &W::OnHeadsetSpeakerCheck, 3},
      {kSelect, kWhole, "hs_slien_RB_check", &W::OnHeadsetSpeakerCheck, 4},
      {kSelect, kWhole, "hs_slien_RS_check", &W::OnHeadsetSpeakerCheck, 5},
      {kSelect, kWhole, "hs_slien_SUB_check", &W::OnHeadsetSpeakerCheck, 6},
      {kSelect, kWhole, "hs_slien_R_check", &W::OnHeadsetSpeakerCheck, 7},
      {kSelect, kWhole, "hs_ENC_OnorOff_check", &W::OnHeadsetEnc},
      {kSelect, kWhole, "hs_virtual_check", &W::OnHeadsetVirtual},
      {kValue, kWhole, "hs_master_slider", &W::OnHeadsetVolume, kMasterVolume},
      {kValue, kWhole, "hs_left_slider", &W::OnHeadsetChannelVolume, kLeftChannel},
      {kValue, kWhole, "hs_right_slider", &W::OnHeadsetChannelVolume, kRightChannel},
      {kValue, kWhole, "hs_mic_vol_slider", &W::OnHeadsetVolume, kMicVolume},
      {kValue, kWhole, "hs_LB_slider", &W::OnHeadsetSpeakerPlace, kSpeakerDistance},
      {kValue, kWhole, "hs_ANGLE_slider", &W::OnHeadsetSpeakerPlace, kSpeakerAngle},
      {kClick, kWhole, "hs_all_default_btn", &W::OnDefaultsButton, kHeadsetDefaults},
  };
  return kRoutes;
}

}  // namespace kavulo

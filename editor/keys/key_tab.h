#pragma once
// The key tab of the device function editor: the function options, the key combination with its
// single-key capture, the smart-key and DPI-shift fields and the choice of a macro with its stop
// way. It keeps the key's three codes (current, pending, default) while the user clicks; nothing
// is written until Save.
#include <json/value.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/function_editor.h"
#include "device/key_tables.h"
#include "device/macro_files.h"
#include "platform/ui/ui.h"

namespace kavulo {

class KeyAssignmentTab {
 public:
  // `capture` turns the single-key capture on (true) or off (false) for the editor's window.
  KeyAssignmentTab(DuiLib::CPaintManagerUI& pm, std::function<void(bool)> capture);

  // The key's codes from "Device"[section]."KeyList"[key] (all zero for key 126, "no key").
  void LoadCodes(const Json::Value& profile, int section, int key);
  // The macro library's rows ("macro_name_list"), in library order.
  void LoadMacroList(const std::vector<MacroLibraryEntry>& macros);
  // The DPI values a DPI shift may take (the edit's range too).
  void SetDpiShiftRange(DpiRange range);
  // SelectAssignmentOption: the current code shown in the controls.
  void ShowCurrentCode();

  // The tab's events; false when the sender is none of its controls.
  bool OnSelectChanged(DuiLib::CControlUI* sender);
  bool OnCheckClick(DuiLib::CControlUI* sender);
  bool OnItemSelect(DuiLib::CControlUI* sender);
  bool OnTextChanged(DuiLib::CControlUI* sender);
  bool OnKillFocus(DuiLib::CControlUI* sender);
  // A key the capture reported: its scan code (set-1 make code, 0x100 for the extended flag).
  void OnCapturedKey(uint16_t scan_code);
  void StopCapture() { Capture(false); }

  // SaveKeyAssignment: the pending code built from the controls, written as the key's
  // "Assignment" of the profile at `path`. The document as written, or null when nothing was.
  Json::Value Save(const std::string& path, int section, int key);

  KeyCode current() const { return current_; }
  KeyCode pending() const { return pending_; }
  KeyCode default_code() const { return default_; }
  int chosen_option() const { return option_; }
  bool macro_mode() const { return macro_mode_; }
  bool capturing() const { return capturing_; }

 private:
  DuiLib::CControlUI* Find(const std::string& name) const;
  DuiLib::COptionUI* FindOption(const std::string& name) const;
  bool IsSelected(const std::string& name) const;
  void Select(const std::string& name, bool selected, bool event);
  void SetText(const char* control, const std::string& text);
  std::string Text(const char* control) const;
  void Capture(bool on);
  void SetOkTip(const char* key);
  void OnFunctionOption(int n);
  void OnModifierCheck();
  void UncheckModifiers();
  // The first selected item of "macro_name_list", if any.
  std::optional<int> SelectedMacro() const;
  DuiLib::COptionUI* MacroOption(int item) const;
  uint16_t ClampDpiShift(int value) const;
  // The code the controls stand for now (SaveKeyAssignment's building).
  KeyCode ChosenCode();
  // The controls show the current code as it is: the code they stand for is it, or the same
  // combination with a right-hand modifier shown as the left-hand one.
  static bool SameFunction(KeyCode chosen, KeyCode current);

  DuiLib::CPaintManagerUI& pm_;
  std::function<void(bool)> capture_;
  KeyCode current_{}, pending_{}, default_{};
  int option_ = 0;
  bool macro_mode_ = false;
  bool capturing_ = false;
  DpiRange dpi_range_{kMainPageDpiRange};
  // Events the tab raises itself while showing the current code are not the user's.
  bool showing_ = false;
  // The user changed a function control: only then may Save replace the current code.
  bool touched_ = false;
};

}  // namespace kavulo

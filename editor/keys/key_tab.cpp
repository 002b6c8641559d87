#include "editor/keys/key_tab.h"

#include <algorithm>

#include "device/json_access.h"
#include "device/page_controls.h"
#include "device/profile_data.h"
#include "device/text_convert.h"
#include "editor/keys/assignment_editor.h"
#include "editor/keys/key_codes.h"
#include "platform/core/trace.h"

namespace kavulo {

using namespace DuiLib;

namespace {

namespace C = AssignmentControl;
namespace O = AssignmentOption;

constexpr int kModifierChecks = 5;
constexpr int kNoKey = 126;
constexpr int kLowestCount = 1, kHighestCount = 255;
constexpr char kMacroNamePrefix[] = "macro_name_check_";
constexpr char kMacroNameStyle[] = "macro_name_style";
constexpr char kRepeatTimes[] = "macro_repeat_times";
constexpr char kOkButton[] = "Okbtn";
constexpr char kButtonTab[] = "button_select_option";

std::string Numbered(const char* prefix, int n) { return prefix + std::to_string(n); }

// The number of a numbered control with that prefix, or -1.
int NumberOf(CControlUI* c, const char* prefix) {
  CDuiString p;
  int n = 0;
  if (!c || !SplitIndexedName(c->GetName(), p, n) || p.CompareNoCase(prefix) != 0) return -1;
  return n;
}

bool NameIs(CControlUI* c, const char* name) { return c && c->GetName().CompareNoCase(name) == 0; }

KeyCode CodeOf(const Json::Value& entry, std::string_view member) {
  return UnpackKeyAssignment(JsonUInt(entry, member));
}

}  // namespace

KeyAssignmentTab::KeyAssignmentTab(CPaintManagerUI& pm, std::function<void(bool)> capture)
    : pm_(pm), capture_(std::move(capture)) {}

CControlUI* KeyAssignmentTab::Find(const std::string& name) const { return pm_.FindControl(name.c_str()); }

COptionUI* KeyAssignmentTab::FindOption(const std::string& name) const {
  CControlUI* c = Find(name);
  return c ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr;
}

bool KeyAssignmentTab::IsSelected(const std::string& name) const {
  COptionUI* o = FindOption(name);
  return o && o->IsSelected();
}

void KeyAssignmentTab::Select(const std::string& name, bool selected, bool event) {
  if (COptionUI* o = FindOption(name)) o->Selected(selected, event);
}

void KeyAssignmentTab::SetText(const char* control, const std::string& text) {
  if (CControlUI* c = Find(control)) c->SetText(text.c_str());
}

std::string KeyAssignmentTab::Text(const char* control) const {
  CControlUI* c = Find(control);
  return c ? c->GetText().str() : std::string();
}

void KeyAssignmentTab::Capture(bool on) {
  if (on == capturing_) return;
  capturing_ = on;
  if (capture_) capture_(on);
}

void KeyAssignmentTab::SetOkTip(const char* key) {
  if (CControlUI* ok = Find(kOkButton)) {
    ok->SetResourceText(true);
    ok->SetToolTip(key);
  }
}

void KeyAssignmentTab::LoadCodes(const Json::Value& profile, int section, int key) {
  current_ = pending_ = default_ = KeyCode{};
  if (key == kNoKey || key < 0 || section < 0) return;
  const Json::Value& entry = JsonAt(
      JsonArray(JsonAt(JsonArray(profile, ProfileJson::kDevice), static_cast<size_t>(section)), ProfileJson::kKeyList),
      static_cast<size_t>(key));
  current_ = pending_ = CodeOf(entry, ProfileJson::kAssignment);
  default_ = CodeOf(entry, ProfileJson::kDefaultAssignment);
}

void KeyAssignmentTab::LoadMacroList(const std::vector<MacroLibraryEntry>& macros) {
  // A macro plays once per press unless the user or the key's code says otherwise.
  if (auto* combo =
          static_cast<CComboUI*>(Find(C::kStopWayCombo) ? Find(C::kStopWayCombo)->GetInterface("Combo") : nullptr);
      combo && combo->GetCurSel() < 0)
    combo->SelectItem(0, false);
  auto* list = static_cast<CListUI*>(Find(C::kMacroList) ? Find(C::kMacroList)->GetInterface("List") : nullptr);
  if (CControlUI* none = Find("macro_no_date")) none->SetVisible(macros.empty());
  if (!list) return;
  list->RemoveAll();
  for (size_t i = 0; i < macros.size(); ++i) {
    auto* row = new CListContainerElementUI;
    row->SetFixedHeight(30);
    list->Add(row);
    auto* check = new CCheckBoxUI;
    row->Add(check);
    check->SetAttribute("style", kMacroNameStyle);
    check->SetName(Numbered(kMacroNamePrefix, static_cast<int>(i)).c_str());
    check->SetText(macros[i].name.c_str());
    Json::Value entry(Json::objectValue);
    entry["Guid"] = macros[i].guid;
    entry["MacroName"] = macros[i].name;
    check->SetUserData(entry.toStyledString().c_str());
  }
}

COptionUI* KeyAssignmentTab::MacroOption(int item) const {
  auto* list =
      static_cast<CContainerUI*>(Find(C::kMacroList) ? Find(C::kMacroList)->GetInterface("Container") : nullptr);
  auto* row = list ? static_cast<CContainerUI*>(list->GetItemAt(item) ? list->GetItemAt(item)->GetInterface("Container")
                                                                      : nullptr)
                   : nullptr;
  CControlUI* first = row ? row->GetItemAt(0) : nullptr;
  return first ? static_cast<COptionUI*>(first->GetInterface("Option")) : nullptr;
}

std::optional<int> KeyAssignmentTab::SelectedMacro() const {
  auto* list =
      static_cast<CContainerUI*>(Find(C::kMacroList) ? Find(C::kMacroList)->GetInterface("Container") : nullptr);
  for (int i = 0; list && i < list->GetCount(); ++i)
    if (COptionUI* o = MacroOption(i); o && o->IsSelected()) return i;
  return std::nullopt;
}

void KeyAssignmentTab::SetDpiShiftRange(DpiRange range) {
  dpi_range_ = range;
  if (auto* edit =
          static_cast<CEditUI*>(Find(C::kDpiShiftEdit) ? Find(C::kDpiShiftEdit)->GetInterface("Edit") : nullptr))
    edit->SetMinMaxNumber(range.lowest, range.highest);
}

uint16_t KeyAssignmentTab::ClampDpiShift(int value) const {
  const int lowest = std::max(kLowestDpiShift, dpi_range_.lowest);
  return static_cast<uint16_t>(std::clamp(value, lowest, std::max(lowest, dpi_range_.highest)));
}

void KeyAssignmentTab::ShowCurrentCode() {
  auto* list =
      static_cast<CContainerUI*>(Find(C::kMacroList) ? Find(C::kMacroList)->GetInterface("Container") : nullptr);
  const size_t macros = list ? static_cast<size_t>(list->GetCount()) : 0;
  showing_ = true;
  for (const AssignmentStep& step : AssignmentOptionSteps(current_, macros)) {
    using Kind = AssignmentStep::Kind;
    switch (step.kind) {
      case Kind::kSelect:
        Select(step.control, true, true);
        break;
      case Kind::kSetText:
        SetText(step.control.c_str(), step.text);
        break;
      case Kind::kSetPendingB2:
        pending_.b2 = static_cast<uint8_t>(step.value);
        break;
      case Kind::kSelectTab:
        if (auto* tabs = static_cast<CTabLayoutUI*>(Find(step.control) ? Find(step.control)->GetInterface("TabLayout")
                                                                       : nullptr))
          tabs->SelectItem(step.value);
        break;
      case Kind::kMacroMode:
        macro_mode_ = true;
        break;
      case Kind::kSelectMacroItem:
        if (COptionUI* o = MacroOption(step.value)) o->Selected(true, true);
        break;
      case Kind::kSelectComboEntry:
        if (auto* combo =
                static_cast<CComboUI*>(Find(step.control) ? Find(step.control)->GetInterface("Combo") : nullptr))
          combo->SelectItem(step.value, true);
        break;
    }
  }
  showing_ = false;
}

void KeyAssignmentTab::UncheckModifiers() {
  for (int i = 0; i < kModifierChecks; ++i) Select(Numbered(C::kModifierCheckPrefix, i), false, false);
}

void KeyAssignmentTab::OnFunctionOption(int n) {
  Capture(false);
  if (n == O::kCombination) {
    pending_.b2 = 0;
    Select(Numbered(C::kModifierCheckPrefix, 0), true, true);
    SetText(C::kNormalKeyEdit, "");
    Capture(true);
  } else if (n == O::kSmartKey) {
    SetText(C::kSmartKeyEdit, std::to_string(current_.b2));
  } else if (n == O::kDpiShift && current_.type == KeyAssignmentType::kDpiShift) {
    SetText(C::kDpiShiftEdit, std::to_string(current_.b1 | current_.b2 << 8));
  }
  if (n != O::kCombination) {
    UncheckModifiers();
    SetText(C::kNormalKeyEdit, "");
  }
  option_ = n;
}

void KeyAssignmentTab::OnModifierCheck() {
  Capture(true);
  Select(Numbered(C::kFunctionOptionPrefix, O::kCombination), true, false);
  option_ = O::kCombination;
  if (pending_.type != KeyAssignmentType::kKeyCombination) {
    pending_.b2 = 0;
    SetText(C::kNormalKeyEdit, "");
  }
}

bool KeyAssignmentTab::OnSelectChanged(CControlUI* sender) {
  auto* option = sender ? static_cast<COptionUI*>(sender->GetInterface("Option")) : nullptr;
  const bool selected = option && option->IsSelected();
  if (int n = NumberOf(sender, C::kFunctionOptionPrefix); n >= 0) {
    if (!selected) return true;
    if (!showing_) touched_ = true;
    OnFunctionOption(n);
    return true;
  }
  if (NumberOf(sender, C::kModifierCheckPrefix) >= 0) {
    if (!selected) return true;
    if (!showing_) touched_ = true;
    OnModifierCheck();
    return true;
  }
  if (NumberOf(sender, kMacroNamePrefix) >= 0) {
    if (!selected) return true;
    if (!showing_) touched_ = true;
    SetOkTip("Assign_Macro_text");
    return true;
  }
  if (NameIs(sender, kButtonTab)) {
    if (!selected) return true;
    macro_mode_ = false;
    Capture(IsSelected(Numbered(C::kFunctionOptionPrefix, O::kCombination)));
    SetOkTip("confirm_text");
    return true;
  }
  if (NameIs(sender, C::kMacroTabOption)) {
    if (!selected) return true;
    macro_mode_ = true;
    Capture(false);
    SetOkTip(SelectedMacro() ? "Assign_Macro_text" : "confirm_text");
    return true;
  }
  return false;
}

bool KeyAssignmentTab::OnCheckClick(CControlUI* sender) {
  auto* option = sender ? static_cast<COptionUI*>(sender->GetInterface("Option")) : nullptr;
  if (!option) return false;
  const int n = NumberOf(sender, C::kFunctionOptionPrefix);
  const bool modifier = NumberOf(sender, C::kModifierCheckPrefix) >= 0;
  if (n < 0 && !modifier) return false;
  if (option->IsSelected()) return true;
  touched_ = true;
  if (n == O::kCombination) {
    Capture(false);
    UncheckModifiers();
    SetText(C::kNormalKeyEdit, "");
  } else if (n == O::kSmartKey) {
    SetText(C::kSmartKeyEdit, "");
  } else if (n == O::kDpiShift) {
    SetText(C::kDpiShiftEdit, "");
  } else if (modifier) {
    Capture(false);
    Select(Numbered(C::kFunctionOptionPrefix, O::kCombination), false, false);
    SetText(C::kNormalKeyEdit, "");
  }
  return true;
}

bool KeyAssignmentTab::OnItemSelect(CControlUI* sender) {
  if (!NameIs(sender, C::kStopWayCombo)) return false;
  auto* combo = static_cast<CComboUI*>(sender->GetInterface("Combo"));
  if (!showing_) touched_ = true;
  if (CControlUI* times = Find(kRepeatTimes)) times->SetVisible(combo && combo->GetCurSel() == kRepeatStopWayEntry);
  return true;
}

bool KeyAssignmentTab::OnTextChanged(CControlUI* sender) {
  if (NameIs(sender, C::kRepeatEdit)) {
    touched_ = true;
    const std::string text = sender->GetText().str();
    const int value = ReadDecimal(text);
    if (value > kHighestCount || value < kLowestCount) {
      sender->SetText(std::to_string(std::clamp(value, kLowestCount, kHighestCount)).c_str());
      if (auto* edit = static_cast<CEditUI*>(sender->GetInterface("Edit"))) edit->SetSel(-1, -1);
    }
    return true;
  }
  if (NameIs(sender, C::kSmartKeyEdit) || NameIs(sender, C::kDpiShiftEdit)) {
    touched_ = true;
    return true;
  }
  return false;
}

bool KeyAssignmentTab::OnKillFocus(CControlUI* sender) {
  if (!NameIs(sender, C::kDpiShiftEdit)) return false;
  const std::string text = sender->GetText().str();
  if (text.empty()) return true;
  const std::string kept = std::to_string(ClampDpiShift(ReadDecimal(text)));
  if (kept != text) {
    sender->SetText(kept.c_str());
    if (auto* edit = static_cast<CEditUI*>(sender->GetInterface("Edit"))) edit->SetSel(-1, -1);
  }
  return true;
}

void KeyAssignmentTab::OnCapturedKey(uint16_t scan_code) {
  // A combination's key is never a modifier: those rows come first and are skipped.
  const std::optional<int> row = KeyRowForScanCode(scan_code, 8);
  if (!row) return;
  const KeyTableRow& key = KeyboardKeyTable[static_cast<size_t>(*row)];
  if (key.code.type != KeyAssignmentType::kKeyCombination) return;
  touched_ = true;
  SetText(C::kNormalKeyEdit, key.name);
  pending_.b2 = key.code.b2;
}

KeyCode KeyAssignmentTab::ChosenCode() {
  AssignmentChoice choice;
  choice.macro_mode = macro_mode_;
  if (IsSelected(Numbered(C::kFunctionOptionPrefix, option_))) choice.option = option_;
  for (int i = 0; i < kModifierChecks && !choice.modifier_check; ++i)
    if (IsSelected(Numbered(C::kModifierCheckPrefix, i))) choice.modifier_check = i;
  choice.pending_b2 = pending_.b2;
  choice.smart_key_text = Text(C::kSmartKeyEdit);
  choice.dpi_shift_text = Text(C::kDpiShiftEdit);
  choice.dpi_lowest = dpi_range_.lowest;
  choice.dpi_highest = dpi_range_.highest;
  choice.macro_item = SelectedMacro();
  if (auto* combo =
          static_cast<CComboUI*>(Find(C::kStopWayCombo) ? Find(C::kStopWayCombo)->GetInterface("Combo") : nullptr))
    choice.stop_way_entry = std::max(combo->GetCurSel(), 0);
  choice.repeat_text = Text(C::kRepeatEdit);
  const PendingAssignment built = BuildPendingAssignment(choice, current_, default_);
  if (built.dpi_shift_text) SetText(C::kDpiShiftEdit, *built.dpi_shift_text);
  return built.code;
}

bool KeyAssignmentTab::SameFunction(KeyCode chosen, KeyCode current) {
  if (chosen == current) return true;
  // A right-hand modifier shows as its left-hand check: the combination is the same to the user.
  const bool right_hand = current.b1 == 0x10 || current.b1 == 0x20 || current.b1 == 0x40;
  return current.type == KeyAssignmentType::kKeyCombination && chosen.type == current.type && right_hand &&
         chosen.b1 == current.b1 >> 4 && chosen.b2 == current.b2;
}

Json::Value KeyAssignmentTab::Save(const std::string& path, int section, int key) {
  Capture(false);
  KeyCode code = ChosenCode();
  // A code the tab cannot show stays as it is unless the user chose something else.
  if (!touched_ && !SameFunction(code, current_)) code = current_;
  pending_ = code;
  if (key == kNoKey) {
    DebugTrace("the editor edits no key (126); no key function is saved");
    return Json::Value();
  }
  std::optional<Json::Value> written = WriteKeyAssignment(path, section, key, code);
  return written ? *written : Json::Value();
}

}  // namespace kavulo

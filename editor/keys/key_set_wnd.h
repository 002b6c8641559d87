#pragma once
// The picker of the value keys 13, 14 and 15 of the mice with key-value lists: the profile holds
// one list of three values per model ("KeyValueList", "KeyValueList1", "KeyValueList2"), the
// dialog shows the edited key's value as the selected "media_select_" option and writes the key,
// its value and the whole list back on "Okbtn".
#include <json/value.h>

#include <array>
#include <string>

#include "app/function_editor.h"

namespace kavulo {

class CKeySetWnd : public KeyFunctionPicker {
 public:
  // `list`: 0 "KeyValueList", 1 "KeyValueList1", 2 "KeyValueList2" (any other value: 0).
  CKeySetWnd(int key, std::string profile_path, int list);

  void SetDpi(int dpi) override;
  int GetDpi() const { return m_nDpi; }
  int CurrentValue() const { return m_nCurrentValue; }

  DUI_DECLARE_MESSAGE_MAP()

 protected:
  const char* WindowClass() const override { return "KeySetWnd"; }
  DuiLib::CDuiString SkinFileName() override { return "krevodeviceset1.xml"; }
  DuiLib::LRESULT HandleCustomMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                      bool& bHandled) override;
  void OnWindowInit(DuiLib::TNotifyUI& msg);
  void OnSelectChanged(DuiLib::TNotifyUI& msg);
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  static constexpr int kFirstKey = 13;
  // The edited key's place in the list; -1 for a key outside 13..15, which has none.
  int KeySlot() const;
  void Save();

  int m_nKey;
  std::string m_sProfilePath;
  const char* m_pListName;
  std::array<int, 3> m_Values{};
  int m_nCurrentValue = 0;
  // The document could be read when the window opened: only then is there anything to save into.
  bool m_bProfileRead = false;
  int m_nDpi = 96;
};

}  // namespace kavulo

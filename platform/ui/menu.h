#pragma once
// Pop-up menus built from a layout of menu elements. A chosen item is posted to the owner window
// as UIMSG_MENUCLICK (0x479) with a MenuCmd record in wParam that the receiver frees with
// CPaintManagerUI::DeletePtr.
#include <map>
#include <string>
#include <vector>

#include "platform/ui/list.h"
#include "platform/ui/window.h"

namespace DuiLib {

struct MenuCmd {
  CDuiString szName;
  CDuiString szUserData;
  CDuiString szText;
  bool bChecked = false;
};

using MenuCheckInfo = std::map<CDuiString, bool>;

enum MenuAlignment {
  eMenuAlignment_Left = 1 << 1,
  eMenuAlignment_Top = 1 << 2,
  eMenuAlignment_Right = 1 << 3,
  eMenuAlignment_Bottom = 1 << 4,
};

// The menu's list ("Menu" element).
class CMenuUI : public CListUI {
 public:
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
};

// One item ("MenuElement"): a row with text; "checkbox='true'" makes it toggle its entry of the
// check map.
class CMenuElementUI : public CListContainerElementUI {
 public:
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  void DoEvent(TEventUI& event) override;
  bool Activate() override;
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  void PaintText(HDC hDC) override;
  bool IsCheckItem() const { return m_bCheckItem; }
  bool GetChecked() const;
  void SetChecked(bool bCheck);

 private:
  bool m_bCheckItem = false;
  DWORD m_dwTextColor = 0;
};

// One item of a menu layout as it would show now: its text in the current language, its states.
struct MenuEntry {
  std::string name, user_data, text;
  bool enabled = true, visible = true, check_item = false, checked = false;
  bool operator==(const MenuEntry&) const = default;
};

// The items of a menu layout, built with the menu's own classes, so a menu shown elsewhere (a
// desktop panel's) offers what the menu window would; checked states from `checks` by item
// name. Empty (traced) when the layout cannot be built.
std::vector<MenuEntry> ReadMenuEntries(STRINGorID xml, const MenuCheckInfo* checks = nullptr);

// Hands a chosen item to `owner` as UIMSG_MENUCLICK, the way the menu window does; false (traced)
// when no window takes it.
bool PostMenuCommand(HWND owner, MenuCmd cmd);

class CMenuWnd : public WindowImplBase {
 public:
  // A menu deletes itself when its window is gone (menus are made with new); an object that
  // is not on the heap turns that off first.
  CMenuWnd();
  ~CMenuWnd() override;
  static CMenuWnd* CreateMenu() { return new CMenuWnd(); }
  void SetAutoDelete(bool bAuto) { m_bAutoDelete = bAuto; }
  // Builds the layout and shows the menu at `point` (screen coordinates) aligned as
  // `dwAlignment` says; chosen items go to the window of `pMainPaintManager`. Items marked as
  // check items read and write `pMenuCheckInfo` by item name.
  bool Init(CMenuElementUI* pOwner, STRINGorID xml, POINT point, CPaintManagerUI* pMainPaintManager,
            MenuCheckInfo* pMenuCheckInfo = nullptr, DWORD dwAlignment = eMenuAlignment_Left | eMenuAlignment_Top);
  void DestroyMenu();
  // The item chosen: posts the record to the owner and closes the menu.
  void Choose(CMenuElementUI* pItem);
  MenuCheckInfo* GetMenuCheckInfo() const { return m_pMenuCheckInfo; }
  // The menu windows open now, the newest last.
  static std::vector<CMenuWnd*> GetOpenMenus();

 protected:
  const char* WindowClass() const override { return "MenuWnd"; }
  CDuiString SkinFileName() override { return m_xml; }
  CControlUI* CreateControl(const char* pstrClass) override;
  void OnFinalMessage(HWND hWnd) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override;

 private:
  CDuiString m_xml;
  POINT m_point;
  DWORD m_dwAlignment = 0;
  HWND m_hOwner = nullptr;
  MenuCheckInfo* m_pMenuCheckInfo = nullptr;
  bool m_bAutoDelete = true;
};

}  // namespace DuiLib

#pragma once
// Lists of rows and the combo box. A list's own row selection is kept apart from anything the
// rows contain (check boxes inside a row do not select it).
#include "platform/ui/controls.h"

namespace DuiLib {

class CListUI;

// What a row of a list or a combo is.
class IListItemUI {
 public:
  virtual ~IListItemUI() = default;
  virtual int GetIndex() const = 0;
  virtual void SetIndex(int iIndex) = 0;
  virtual CControlUI* GetOwner() = 0;
  virtual void SetOwner(CControlUI* pOwner) = 0;
  virtual bool IsSelected() const = 0;
  virtual bool Select(bool bSelect = true, bool bTriggerEvent = true) = 0;
};

// An owner of rows: the list or the combo.
class IListOwnerUI {
 public:
  virtual ~IListOwnerUI() = default;
  virtual int GetCurSel() const = 0;
  virtual bool SelectItem(int iIndex, bool bTriggerEvent = true, bool bTakeFocus = false) = 0;
  virtual void DoEvent(TEventUI& event) = 0;
};

class CListUI : public CVerticalLayoutUI, public IListOwnerUI {
 public:
  CListUI();
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  UINT GetControlFlags() const override;

  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;

  int GetCurSel() const override { return m_iCurSel; }
  // Selects row `iIndex` (and deselects the one before); "itemselect" with `bTriggerEvent`
  // when the selection changed. -1 clears the selection.
  bool SelectItem(int iIndex, bool bTriggerEvent = true, bool bTakeFocus = false) override;
  // Selects the row and activates it as a double click would ("itemactivate").
  bool SelectItemActivate(int iIndex);
  void UnSelectAllItems();
  // Several rows at once (rows clicked with Ctrl held); the current row is the last one added.
  void SetMultiSelect(bool b);
  bool IsMultiSelect() const { return m_bMultiSelect; }
  bool SelectMultiItem(int iIndex, bool bTakeFocus = false);
  bool UnSelectItem(int iIndex);
  std::vector<int> GetSelectItems() const;
  // Scrolls so that row `iIndex` is in view.
  void EnsureVisible(int iIndex);
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  DWORD GetItemSelectedBkColor() const { return m_dwSelectedBkColor; }
  DWORD GetItemHotBkColor() const { return m_dwHotBkColor; }
  DWORD GetItemDisabledBkColor() const { return m_dwDisabledBkColor; }
  CDuiString GetHotItemImage() const { return m_sHotImage; }
  DWORD GetItemTextColor() const { return m_dwItemTextColor; }
  DWORD GetItemSelectedTextColor() const { return m_dwSelectedTextColor; }
  int GetItemFont() const { return m_iItemFont; }

 protected:
  void Reindex(int from);
  int m_iCurSel = -1;
  bool m_bMultiSelect = false;
  DWORD m_dwSelectedBkColor = 0, m_dwHotBkColor = 0, m_dwDisabledBkColor = 0, m_dwItemTextColor = 0,
        m_dwSelectedTextColor = 0;
  CDuiString m_sHotImage;
  int m_iItemFont = -1;
};

// The common part of rows.
class CListElementBase : public IListItemUI {
 public:
  int GetIndex() const override { return m_iIndex; }
  void SetIndex(int i) override { m_iIndex = i; }
  CControlUI* GetOwner() override { return m_pOwnerCtl; }
  void SetOwner(CControlUI* pOwner) override;
  bool IsSelected() const override { return m_bSelected; }
  bool IsHot() const { return (m_uButtonState & UISTATE_HOT) != 0; }

 protected:
  IListOwnerUI* Owner() const { return m_pOwner; }
  // Select and Activate of both row kinds; `self` is the row as a control.
  bool SelectRow(CControlUI* self, bool bSelect, bool bTriggerEvent);
  static bool ActivateRow(CControlUI* self);
  int m_iIndex = -1;
  bool m_bSelected = false;
  UINT m_uButtonState = 0;
  CControlUI* m_pOwnerCtl = nullptr;
  IListOwnerUI* m_pOwner = nullptr;
};

class CListLabelElementUI : public CLabelUI, public CListElementBase {
 public:
  CListLabelElementUI();
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  UINT GetControlFlags() const override;
  bool Select(bool bSelect = true, bool bTriggerEvent = true) override;
  bool Activate() override;
  void DoEvent(TEventUI& event) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void PaintBkColor(HDC hDC) override;
  void PaintText(HDC hDC) override;
  // The row's background: the list's colours (and hot image) for its state. Rows of the programs
  // draw more on top.
  virtual void DrawItemBk(HDC hDC, const RECT& rcItem);
};

class CListContainerElementUI : public CHorizontalLayoutUI, public CListElementBase {
 public:
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  UINT GetControlFlags() const override;
  bool Select(bool bSelect = true, bool bTriggerEvent = true) override;
  bool Activate() override;
  void DoEvent(TEventUI& event) override;
  void PaintBkColor(HDC hDC) override;
  virtual void DrawItemBk(HDC hDC, const RECT& rcItem);
};

// A combo: rows (list elements) of which one is shown. Clicking it sends "dropdown" and opens
// the drop list; choosing a row selects it ("itemselect"). With "editable" the entry holds an
// edit whose Enter key sends "itemeditreturn".
class CComboUI : public CContainerUI, public IListOwnerUI {
 public:
  CComboUI();
  ~CComboUI() override;
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  UINT GetControlFlags() const override;
  bool Activate() override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;
  int GetCurSel() const override { return m_iCurSel; }
  bool SelectItem(int iIndex, bool bTriggerEvent = true, bool bTakeFocus = false) override;
  bool IsDropped() const { return m_bDropped; }
  void CloseDrop() { m_bDropped = false; }
  // The entry's text: the edit's for an editable combo, else the selected row's.
  CDuiString GetText() const override;
  CEditUI* GetEdit() const { return m_pEdit; }
  void SetEditable(bool b);
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  CControlUI* FindControl(FINDCONTROLPROC proc, void* pData, UINT uFlags) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;
  void PaintText(HDC hDC) override;

 private:
  friend class CComboEditUI;
  int m_iCurSel = -1;
  bool m_bDropped = false;
  CEditUI* m_pEdit = nullptr;
  DWORD m_dwTextColor = 0;
  int m_iFont = -1;
  RECT m_rcTextPadding;
};

}  // namespace DuiLib

#pragma once
// Containers: children, their visibility, and the vertical, horizontal and tab layouts.
#include <vector>

#include "platform/ui/control.h"

namespace DuiLib {

class CContainerUI : public CControlUI {
 public:
  CContainerUI();
  ~CContainerUI() override;
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;

  virtual CControlUI* GetItemAt(int iIndex) const;
  virtual int GetItemIndex(CControlUI* pControl) const;
  virtual bool SetItemIndex(CControlUI* pControl, int iIndex);
  virtual int GetCount() const;
  virtual bool Add(CControlUI* pControl);
  virtual bool AddAt(CControlUI* pControl, int iIndex);
  // Removes the child and destroys it (unless `bDoNotDestroy`). A child removed while an event
  // or notification is being dispatched is destroyed once the dispatch is over.
  virtual bool Remove(CControlUI* pControl, bool bDoNotDestroy = false);
  virtual bool RemoveAt(int iIndex, bool bDoNotDestroy = false);
  virtual void RemoveAll();
  bool IsAutoDestroy() const { return m_bAutoDestroy; }
  void SetAutoDestroy(bool b) { m_bAutoDestroy = b; }

  void DoEvent(TEventUI& event) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void SetMouseEnabled(bool bEnable = true) override;
  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  CControlUI* FindControl(FINDCONTROLPROC proc, void* pData, UINT uFlags) override;
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;

  RECT GetInset() const;
  void SetInset(RECT rcInset);
  int GetChildPadding() const;
  void SetChildPadding(int iPadding);
  UINT GetChildAlign() const { return m_iChildAlign; }
  void SetChildAlign(UINT iAlign);
  UINT GetChildVAlign() const { return m_iChildVAlign; }
  void SetChildVAlign(UINT iVAlign);
  bool IsMouseChildEnabled() const { return m_bMouseChildEnabled; }
  void SetMouseChildEnabled(bool bEnable = true);

  // Scrolling of content taller (or wider) than the container.
  SIZE GetScrollPos() const { return m_szScrollPos; }
  SIZE GetScrollRange() const;
  void SetScrollPos(SIZE szPos);
  void LineUp();
  void LineDown();
  void SetScrollLine(int cy) { m_nScrollLine = cy; }

  // Places a float child at its "pos" relative to the container.
  void SetFloatPos(int iIndex);

 protected:
  RECT InnerRect() const;
  // A scrollable container around this one can scroll down.
  bool AncestorScrollsDown() const;
  // The vertical and horizontal layouts: the children in one row or column.
  void LayOutInLine(bool bVertical);
  std::vector<CControlUI*> m_items;
  RECT m_rcInset;
  int m_iChildPadding = 0;
  UINT m_iChildAlign = DT_LEFT;
  UINT m_iChildVAlign = DT_TOP;
  bool m_bAutoDestroy = true;
  bool m_bMouseChildEnabled = true;
  bool m_bScrollable = false;
  SIZE m_szScrollPos;
  SIZE m_szContent;  // size of the laid-out content, for the scroll range
  int m_nScrollLine = 0;
};

class CVerticalLayoutUI : public CContainerUI {
 public:
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  // A separator of |height| pixels along the bottom edge (positive) or the top edge (negative):
  // dragging it changes the layout's fixed height.
  void SetSepHeight(int iHeight);
  int GetSepHeight() const { return m_iSepHeight; }
  RECT GetSeparatorRect() const;
  // While a separator drag runs.
  bool IsSeparatorCaptured() const { return (m_uButtonState & UISTATE_CAPTURED) != 0; }
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const char* pstrName, const char* pstrValue) override;

 protected:
  int m_iSepHeight = 0;
  UINT m_uButtonState = 0;
  POINT m_ptLastMouse;
};

class CHorizontalLayoutUI : public CContainerUI {
 public:
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
};

// Children in rows of `columns` cells, each a column wide and as high as it asks (else as
// wide); rows beyond the inside scroll vertically.
class CTileLayoutUI : public CContainerUI {
 public:
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  void SetColumns(int columns);
  int GetColumns() const { return m_nColumns; }

 private:
  int m_nColumns = 1;
};

// Pages of which one is shown; laid out as any container, so the shown page fills the inside.
class CTabLayoutUI : public CContainerUI {
 public:
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  void RemoveAll() override;
  int GetCurSel() const { return m_iCurSel; }
  // Shows page `iIndex` only. False for an index out of range.
  virtual bool SelectItem(int iIndex, bool bTriggerEvent = true);
  bool SelectItem(CControlUI* pControl, bool bTriggerEvent = true);
  void SetAttribute(const char* pstrName, const char* pstrValue) override;

 protected:
  int m_iCurSel = -1;
  int m_iPendingSel = -1;  // "selectedid" given before the pages exist
};

}  // namespace DuiLib

#pragma once
// The base of every control: identity, position and layout attributes, state, text, colours and
// images, events and the paint slots that subclasses override.
#include <map>
#include <string>

#include "platform/ui/render.h"
#include "platform/ui/ui_types.h"

namespace DuiLib {

class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  // A reference: trees are searched by name, and a copy per control visited costs more than the search.
  virtual const CDuiString& GetName() const;
  virtual void SetName(const char* pstrName);
  virtual const char* GetClass() const;
  // The control itself when it answers to `pstrName` ("Control", "Button", ...), else null.
  virtual void* GetInterface(const char* pstrName);
  virtual UINT GetControlFlags() const;
  virtual bool Activate();

  virtual CPaintManagerUI* GetManager() const;
  virtual void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true);
  virtual CControlUI* GetParent() const;

  // Text. With resource text on, the text is a language key and the display text is its
  // translation in the current language.
  virtual CDuiString GetText() const;
  virtual void SetText(const char* pstrText);
  bool IsResourceText() const { return m_bResourceText; }
  void SetResourceText(bool bResource);
  // The text as set (the language key for resource text).
  CDuiString GetTextKey() const { return m_sText; }

  // Colours and images.
  DWORD GetBkColor() const { return m_dwBackColor; }
  void SetBkColor(DWORD dwBackColor);
  DWORD GetBorderColor() const { return m_dwBorderColor; }
  void SetBorderColor(DWORD dwBorderColor);
  DWORD GetFocusBorderColor() const { return m_dwFocusBorderColor; }
  void SetFocusBorderColor(DWORD dwBorderColor);
  int GetBorderSize() const { return m_nBorderSize; }
  void SetBorderSize(int nSize);
  void SetBorderRound(SIZE cxyRound);
  CDuiString GetBkImage() const { return m_sBkImage; }
  void SetBkImage(const char* pStrImage);
  CDuiString GetForeImage() const { return m_sForeImage; }
  void SetForeImage(const char* pStrImage);
  DWORD GetForeColor() const { return m_dwForeColor; }
  void SetForeColor(DWORD dwColor);
  bool DrawImage(HDC hDC, const char* pStrImage, const char* pStrModify = nullptr);

  // The colour changer: an overlay of one colour over the painted control.
  void SetIsChangerColor(bool bChanger);
  bool IsChangerColor() const { return m_bChangerColor; }
  void SetChangerColor(DWORD dwColor);  // 0xRRGGBB
  DWORD GetChangerColor() const { return m_dwChangerColor; }
  void SetChangerAlpha(int nAlpha);  // 0..255
  int GetChangerAlpha() const { return m_nChangerAlpha; }
  // Colours pass through here before painting; the layer has no colour theme, so it is the
  // colour itself.
  DWORD GetAdjustColor(DWORD dwColor) const { return dwColor; }

  // Position.
  virtual const RECT& GetPos() const;
  virtual void SetPos(RECT rc, bool bNeedInvalidate = true);
  virtual int GetWidth() const;
  virtual int GetHeight() const;
  virtual int GetX() const;
  virtual int GetY() const;
  virtual RECT GetPadding() const;
  virtual void SetPadding(RECT rcPadding);
  virtual SIZE GetFixedXY() const;
  virtual void SetFixedXY(SIZE szXY);
  virtual int GetFixedWidth() const;  // scaled for the window's DPI
  virtual void SetFixedWidth(int cx);
  virtual int GetFixedHeight() const;
  virtual void SetFixedHeight(int cy);
  virtual int GetMinWidth() const;
  virtual void SetMinWidth(int cx);
  virtual int GetMaxWidth() const;
  virtual void SetMaxWidth(int cx);
  virtual int GetMinHeight() const;
  virtual void SetMinHeight(int cy);
  virtual int GetMaxHeight() const;
  virtual void SetMaxHeight(int cy);
  // Float controls are placed at their "pos" inside the parent instead of by the layout.
  virtual bool IsFloat() const;
  virtual void SetFloat(bool bFloat = true);
  RECT GetFloatPos() const { return m_rcFloat; }
  // The size a layout should give the control when it has room `szAvailable`.
  virtual SIZE EstimateSize(SIZE szAvailable);

  // Tooltips and user data.
  virtual CDuiString GetToolTip() const;
  virtual void SetToolTip(const char* pstrText);
  void SetUserToolTitle(const char* pstrText) { m_sUserToolTitle = pstrText ? pstrText : ""; }
  CDuiString GetUserToolTitle() const { return m_sUserToolTitle; }
  void SetUserToolText(const char* pstrText) { m_sUserToolText = pstrText ? pstrText : ""; }
  CDuiString GetUserToolText() const { return m_sUserToolText; }
  virtual CDuiString GetUserData() const;
  virtual void SetUserData(const char* pstrText);
  virtual UINT_PTR GetTag() const;
  virtual void SetTag(UINT_PTR pTag);

  // State.
  virtual bool IsVisible() const;  // own visibility and that of every parent
  virtual void SetVisible(bool bVisible = true);
  // Visibility given by the parent (a hidden container hides its children this way).
  virtual void SetInternVisible(bool bVisible = true);
  bool IsOwnVisible() const { return m_bVisible; }
  virtual bool IsEnabled() const;
  virtual void SetEnabled(bool bEnable = true);
  virtual bool IsMouseEnabled() const;
  virtual void SetMouseEnabled(bool bEnable = true);
  virtual bool IsKeyboardEnabled() const;
  virtual void SetKeyboardEnabled(bool bEnable = true);
  virtual bool IsFocused() const;
  virtual void SetFocus();
  bool IsContextMenuUsed() const { return m_bMenuUsed; }
  void SetContextMenuUsed(bool b) { m_bMenuUsed = b; }
  CDuiString GetVirtualWnd() const;
  void SetVirtualWnd(const char* pstrValue) { m_sVirtualWnd = pstrValue ? pstrValue : ""; }

  // Tree walking: calls `proc` for this control (and children for containers) as the flags
  // say; the first non-null answer is returned.
  using FINDCONTROLPROC = CControlUI* (*)(CControlUI*, void*);
  virtual CControlUI* FindControl(FINDCONTROLPROC proc, void* pData, UINT uFlags);

  virtual void Invalidate();
  bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
  virtual void NeedUpdate();
  virtual void NeedParentUpdate();

  virtual void Init();
  virtual void DoInit();
  virtual void Event(TEventUI& event);  // the entry of every event; runs DoEvent
  virtual void DoEvent(TEventUI& event);

  virtual void SetAttribute(const char* pstrName, const char* pstrValue);
  // "name=\"value\" name2=\"value2\"" applied in order.
  void ApplyAttributeList(const char* pstrList);

  virtual void DoPaint(HDC hDC, const RECT& rcPaint);
  virtual void PaintBkColor(HDC hDC);
  virtual void PaintBkImage(HDC hDC);
  virtual void PaintStatusImage(HDC hDC);
  virtual void PaintText(HDC hDC);
  virtual void PaintForeColor(HDC hDC);
  virtual void PaintForeImage(HDC hDC);
  virtual void PaintBorder(HDC hDC);
  void PaintChangerColor(HDC hDC);

 protected:
  int Scale(int v) const;
  void SetLengthAttribute(void (CControlUI::*set)(int), const char* value);
  void ApplyStyle(const char* value);
  RECT ScaleRect(RECT rc) const;

  CPaintManagerUI* m_pManager = nullptr;
  CControlUI* m_pParent = nullptr;
  CDuiString m_sName;
  bool m_bUpdateNeeded = true;
  bool m_bInited = false;
  bool m_bMenuUsed = false;
  RECT m_rcItem;
  RECT m_rcPadding;
  SIZE m_cXY;
  SIZE m_cxyFixed;
  SIZE m_cxyMin;
  SIZE m_cxyMax{9999, 9999};
  bool m_bVisible = true;
  bool m_bInternVisible = true;
  bool m_bEnabled = true;
  bool m_bMouseEnabled = true;
  bool m_bKeyboardEnabled = true;
  bool m_bFocused = false;
  bool m_bFloat = false;
  bool m_bSetPos = false;
  RECT m_rcFloat;
  bool m_bResourceText = false;
  CDuiString m_sText;
  CDuiString m_sToolTip;
  CDuiString m_sUserToolTitle;
  CDuiString m_sUserToolText;
  CDuiString m_sUserData;
  CDuiString m_sVirtualWnd;
  UINT_PTR m_pTag = 0;
  DWORD m_dwBackColor = 0;
  DWORD m_dwForeColor = 0;
  DWORD m_dwBorderColor = 0;
  DWORD m_dwFocusBorderColor = 0;
  int m_nBorderSize = 0;
  SIZE m_cxyBorderRound;
  CDuiString m_sBkImage;
  CDuiString m_sForeImage;
  RECT m_rcPaint;
  bool m_bChangerColor = false;
  DWORD m_dwChangerColor = 0;
  int m_nChangerAlpha = 0;
};

}  // namespace DuiLib

#pragma once
// Labels, buttons, options and check boxes, edits, progress bars and sliders, the colour palette
// and the animated picture.
#include <vector>

#include "platform/ui/container.h"

namespace DuiLib {

class CLabelUI : public CControlUI {
 public:
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  void SetTextStyle(UINT uStyle);
  UINT GetTextStyle() const { return m_uTextStyle; }
  void SetTextColor(DWORD dwTextColor);
  DWORD GetTextColor() const { return m_dwTextColor; }
  void SetDisabledTextColor(DWORD dwTextColor);
  DWORD GetDisabledTextColor() const { return m_dwDisabledTextColor; }
  void SetFont(int index);
  int GetFont() const { return m_iFont; }
  RECT GetTextPadding() const;
  void SetTextPadding(RECT rc);
  bool IsShowHtml() const { return m_bShowHtml; }
  void SetShowHtml(bool bShowHtml = true);
  void SetAutoCalcWidth(bool b) { m_bAutoCalcWidth = b; }
  SIZE EstimateSize(SIZE szAvailable) override;
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  void PaintText(HDC hDC) override;
  // The text as painted: markup of HTML text removed.
  CDuiString GetDisplayText() const;

 protected:
  void PaintTextWith(HDC hDC, DWORD color);
  DWORD m_dwTextColor = 0;
  DWORD m_dwDisabledTextColor = 0;
  int m_iFont = -1;
  UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
  RECT m_rcTextPadding;
  bool m_bShowHtml = false;
  bool m_bAutoCalcWidth = false;
};

class CTextUI : public CLabelUI {
 public:
  CTextUI();
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
};

class CButtonUI : public CLabelUI {
 public:
  CButtonUI();
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  UINT GetControlFlags() const override;
  bool Activate() override;
  void SetEnabled(bool bEnable = true) override;
  void DoEvent(TEventUI& event) override;
  UINT GetButtonState() const { return m_uButtonState; }
  void SetButtonState(UINT state) { m_uButtonState = state; }

  CDuiString GetNormalImage() const { return m_sNormalImage; }
  void SetNormalImage(const char* s);
  CDuiString GetHotImage() const { return m_sHotImage; }
  void SetHotImage(const char* s);
  CDuiString GetPushedImage() const { return m_sPushedImage; }
  void SetPushedImage(const char* s);
  CDuiString GetFocusedImage() const { return m_sFocusedImage; }
  void SetFocusedImage(const char* s);
  CDuiString GetDisabledImage() const { return m_sDisabledImage; }
  void SetDisabledImage(const char* s);
  void SetHotForeImage(const char* s);
  void SetHotBkColor(DWORD c) { m_dwHotBkColor = c; }
  DWORD GetHotBkColor() const { return m_dwHotBkColor; }
  void SetPushedBkColor(DWORD c) { m_dwPushedBkColor = c; }
  void SetDisabledBkColor(DWORD c) { m_dwDisabledBkColor = c; }
  void SetHotTextColor(DWORD c) { m_dwHotTextColor = c; }
  DWORD GetHotTextColor() const { return m_dwHotTextColor; }
  void SetPushedTextColor(DWORD c) { m_dwPushedTextColor = c; }
  void SetFocusedTextColor(DWORD c) { m_dwFocusedTextColor = c; }
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  void PaintBkColor(HDC hDC) override;
  void PaintText(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;

 protected:
  UINT m_uButtonState = 0;
  CDuiString m_sNormalImage, m_sHotImage, m_sHotForeImage, m_sPushedImage, m_sFocusedImage, m_sDisabledImage;
  DWORD m_dwHotBkColor = 0, m_dwPushedBkColor = 0, m_dwDisabledBkColor = 0;
  DWORD m_dwHotTextColor = 0, m_dwPushedTextColor = 0, m_dwFocusedTextColor = 0;
};

class COptionUI : public CButtonUI {
 public:
  ~COptionUI() override;
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  // A click: "click", then for a change of state "selectchanged" and "checkclick". A grouped
  // option that is already selected stays selected.
  bool Activate() override;
  void DoInit() override;
  bool IsSelected() const { return m_bSelected; }
  // Sets the state; "selectchanged" only with `bTriggerEvent` and only for a change. Selecting
  // an option of a group first deselects the others of the group silently.
  virtual void Selected(bool bSelected, bool bTriggerEvent = true);
  CDuiString GetGroup() const { return m_sGroupName; }
  void SetGroup(const char* pStrGroupName);
  // Selecting the option shows page `index` of the tab layout named `name`.
  void BindTabLayoutName(const char* name) { m_sBindTabLayoutName = name ? name : ""; }
  void BindTabIndex(int index) { m_iBindTabIndex = index; }
  CDuiString GetBindTabLayoutName() const { return m_sBindTabLayoutName; }
  int GetBindTabIndex() const { return m_iBindTabIndex; }
  void SetSelectedImage(const char* s);
  void SetSelectedHotImage(const char* s);
  void SetSelectedForeImage(const char* s);
  void SetSelectedBkColor(DWORD c) { m_dwSelectedBkColor = c; }
  void SetSelectedTextColor(DWORD c) { m_dwSelectedTextColor = c; }
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  void PaintBkColor(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;

 protected:
  bool m_bSelected = false;
  CDuiString m_sGroupName;
  CDuiString m_sBindTabLayoutName;
  int m_iBindTabIndex = -1;
  CDuiString m_sSelectedImage, m_sSelectedHotImage, m_sSelectedForeImage;
  DWORD m_dwSelectedBkColor = 0, m_dwSelectedTextColor = 0;

 private:
  void ShowBoundTab();
};

class CCheckBoxUI : public COptionUI {
 public:
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  void SetCheck(bool bCheck, bool bTriggerEvent = true) { Selected(bCheck, bTriggerEvent); }
  bool GetCheck() const { return IsSelected(); }
};

class CEditUI : public CLabelUI {
 public:
  CEditUI();
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  UINT GetControlFlags() const override;
  void SetText(const char* pstrText) override;
  void SetMaxChar(UINT uMax);
  UINT GetMaxChar() const { return m_uMaxChar; }
  void SetReadOnly(bool b);
  bool IsReadOnly() const { return m_bReadOnly; }
  void SetPasswordMode(bool b);
  bool IsPasswordMode() const { return m_bPasswordMode; }
  void SetNumberOnly(bool b) { m_bDigitsOnly = b; }
  bool IsNumberOnly() const { return m_bDigitsOnly; }
  // Bounds of a number-only edit, applied when it loses focus.
  void SetMinMaxNumber(int nMin, int nMax);
  int GetMinNumber() const { return m_nMinNumber; }
  int GetMaxNumber() const { return m_nMaxNumber; }
  void SetPromptText(const char* s) { m_sPromptText = s ? s : ""; }
  CDuiString GetPromptText() const { return m_sPromptText; }
  // Caret in characters; -1 puts it after the last character.
  void SetSel(int nStartChar, int nEndChar);
  void SetSelAll() { SetSel(0, -1); }
  int GetCaretPos() const { return m_nCaret; }
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  void PaintText(HDC hDC) override;

 protected:
  // Typing: the text changed by the user; sends "textchanged".
  void UserEdit(const std::string& text, int caret);
  virtual bool WantsReturn() const { return false; }
  void ApplyNumberBounds();
  UINT m_uMaxChar = 255;
  bool m_bReadOnly = false;
  bool m_bPasswordMode = false;
  bool m_bDigitsOnly = false;
  bool m_bBounded = false;
  bool m_bRanged = false;  // bounds from "range": typed text is kept within them too
  int m_nMinNumber = 0, m_nMaxNumber = 0;
  CDuiString m_sPromptText;
  DWORD m_dwPromptColor = 0xFF999999;
  int m_nCaret = 0;
  bool m_bSelAll = false;
};

class CRichEditUI : public CEditUI {
 public:
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  void SetAttribute(const char* pstrName, const char* pstrValue) override;

 protected:
  bool WantsReturn() const override { return m_bWantReturn; }
  bool m_bWantReturn = false;
};

class CProgressUI : public CLabelUI {
 public:
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  bool IsHorizontal() const { return m_bHorizontal; }
  void SetHorizontal(bool b = true);
  int GetMinValue() const { return m_nMin; }
  void SetMinValue(int nMin);
  int GetMaxValue() const { return m_nMax; }
  void SetMaxValue(int nMax);
  int GetValue() const { return m_nValue; }
  // Clamped to the range; sends nothing.
  virtual void SetValue(int nValue);
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  void PaintForeColor(HDC hDC) override;
  void PaintForeImage(HDC hDC) override;

 protected:
  RECT ForeRect() const;
  bool m_bHorizontal = true;
  int m_nMin = 0, m_nMax = 100, m_nValue = 0;
};

class CSliderUI : public CProgressUI {
 public:
  CSliderUI();
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  UINT GetControlFlags() const override;
  void SetEnabled(bool bEnable = true) override;
  int GetChangeStep() const { return m_nStep; }
  void SetChangeStep(int step) { m_nStep = step > 0 ? step : 1; }
  SIZE GetThumbSize() const { return m_szThumb; }
  void SetThumbSize(SIZE sz) { m_szThumb = sz; }
  RECT GetThumbRect() const;
  void SetThumbImage(const char* s) { m_sThumbImage = s ? s : ""; }
  void SetThumbHotImage(const char* s) { m_sThumbHotImage = s ? s : ""; }
  void SetThumbPushedImage(const char* s) { m_sThumbPushedImage = s ? s : ""; }
  // The value a pointer at `pt` stands for.
  int ValueAtPoint(POINT pt) const;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  void PaintStatusImage(HDC hDC) override;

 protected:
  SIZE m_szThumb{10, 10};
  UINT m_uButtonState = 0;
  int m_nStep = 1;
  CDuiString m_sThumbImage, m_sThumbHotImage, m_sThumbPushedImage;
};

// A colour field: hue across, saturation down (full colour at the top, white at the bottom).
class CColorPaletteUI : public CControlUI {
 public:
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  DWORD GetSelectColor() const { return m_dwSelectColor; }
  // Sets the colour shown as selected; sends nothing.
  void SetSelectColor(DWORD dwColor);
  DWORD ColorAtPoint(POINT pt) const;
  void DoEvent(TEventUI& event) override;
  void PaintBkImage(HDC hDC) override;

 protected:
  DWORD m_dwSelectColor = 0xFFFF0000;
  bool m_bDragging = false;
  std::unique_ptr<UiImage> m_pField;
};

// An animated picture: PNG frames shown in turn on a control timer.
class CGifAnimUI : public CControlUI {
 public:
  CGifAnimUI();
  ~CGifAnimUI() override;
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  void DoInit() override;
  void SetFrames(const char* pstrList);  // frame images separated by ';'
  int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
  int GetCurrentFrame() const { return m_nFrame; }
  void SetInterval(int ms) { m_nInterval = ms > 0 ? ms : 100; }
  void PlayGif();
  void PauseGif();
  void StopGif();
  bool IsPlaying() const { return m_bPlaying; }
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  void PaintBkImage(HDC hDC) override;

 private:
  static constexpr UINT kFrameTimer = 1;
  std::vector<CDuiString> m_frames;
  int m_nFrame = 0;
  int m_nInterval = 100;
  bool m_bAutoPlay = true;
  bool m_bPlaying = false;
};

}  // namespace DuiLib

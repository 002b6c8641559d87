#pragma once
// Picture buttons: a picture with a delete badge, a picture panned inside its control for
// cropping, and the pulsing macro-record button.
#include "platform/os/cursor.h"
#include "platform/ui/controls.h"

namespace DuiLib {

class CHandImgButtonUI : public CButtonUI {
 public:
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  void PaintStatusImage(HDC hDC) override;

  void SetHandImage(const char* pstrImage);
  CDuiString GetHandImage() const { return m_sHandImage; }
  void SetDeleteNormalImage(const char* pstrImage);
  void SetDeleteHotImage(const char* pstrImage);
  CDuiString GetShownDeleteImage() const { return m_sShownDeleteImage; }
  // 1 while the picture is the built-in placeholder: no badge is drawn or clicked then.
  void SetDefaultImageFlag(BYTE flag) { m_bShowingDefault = flag; }
  BYTE GetDefaultImageFlag() const { return m_bShowingDefault; }
  // The badge in the lower right corner, scaled for the window's DPI.
  RECT GetDeleteRect() const;

  // Draws part `rcSource` of picture `file` into `rcDest` when that meets both the item and the
  // paint rectangle. A zero source is the whole picture; it is cut to the picture's size. False
  // when there is no file or it cannot be loaded.
  static bool DrawImageSource(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                              const CDuiString& file, const CDuiString& type, const RECT& rcDest, RECT rcSource,
                              const RECT& rcCorner, DWORD mask, BYTE fade, bool hole, bool xtiled, bool ytiled,
                              void* instance = nullptr);

 protected:
  CDuiString m_sHandImage;
  CDuiString m_sShownDeleteImage;
  CDuiString m_sDeleteNormalImage;
  CDuiString m_sDeleteHotImage;
  BYTE m_bShowingDefault = 1;
};

class CHandImgSelectButtonUI : public CButtonUI {
 public:
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  void PaintStatusImage(HDC hDC) override;

  // Loads the picture; when it is larger than the control only a control-sized window of it is
  // shown, which dragging moves.
  void SetHandImage(const char* pstrImage);
  CDuiString GetHandImage() const { return m_sHandImage; }
  CDuiString GetComposedImage() const { return m_sComposed; }
  // The part of the picture shown.
  RECT GetSelection() const { return m_rcSource; }
  // The pointer shape the "cursor" attribute asked for (a cursor id of the window layer).
  uintptr_t GetCursor() const { return m_cursor; }

 protected:
  void OnDrag(POINT pt);
  CDuiString m_sHandImage;
  CDuiString m_sComposed;
  int m_nImageWidth = 0;
  int m_nImageHeight = 0;
  RECT m_rcSource;
  RECT m_rcControl;
  BYTE m_bDragging = 0;
  POINT m_ptLast;
  uintptr_t m_cursor = os::IDC_ARROW;
};

class CRedioMacroButtonUI : public CButtonUI {
 public:
  static constexpr UINT kPulseTimer = 100;
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  void PaintStatusImage(HDC hDC) override;

  void SetRedioImage(const char* pstrImage);
  // Starts (200 ms to the first step) or stops the pulse of the record image.
  void SetBlink(int on);
  int GetFade() const { return m_nFade; }
  bool IsPulsing() const { return m_nPulsing != 0; }

 protected:
  void OnPulseTimer(UINT id);
  CDuiString m_sRedioImage;
  int m_nFade = 255;
  int m_nRising = 0;
  int m_nPulsing = 0;
};

}  // namespace DuiLib

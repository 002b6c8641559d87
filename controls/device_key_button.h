#pragma once
// A key or LED button of a device picture: shows the live colour of its LED over the picture and
// marks a key whose function differs from the default.
#include "platform/ui/controls.h"

namespace DuiLib {

class CDeviceKeyButtonUI : public CButtonUI {
 public:
  CDeviceKeyButtonUI();
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  void PaintBkColor(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;

  void SetLightImage(const char* pstrImage);
  CDuiString GetLightImage() const { return m_sLightImage; }
  void SetKeySetImage(const char* pstrImage);
  CDuiString GetKeySetImage() const { return m_sKeySetImage; }
  // The LED's colour (red bits 0-7, blue 8-15, green 16-23), its level 0..255 and whether the
  // overlay is drawn. Stored only: the next paint shows them, so frame senders may call it for
  // every key of every frame.
  void SetLightState(DWORD colour, int level, int on);
  DWORD GetLightColour() const { return m_dwLightColour; }
  int GetLightLevel() const { return m_nLightLevel; }
  int IsLightOn() const { return m_nLightOn; }
  // 1 while the key's function is its default (no mark drawn).
  void SetDefaultState(int isDefault);
  // The tooltip of a key showing `function`: titled with the name of the key's own function, marked
  // changed unless the two read alike (case aside).
  void ShowKeyFunction(const char* ownName, const char* function, const char* toolText);
  int GetDefaultState() const { return m_nIsDefault; }
  // Set by the rubber-band panel: whether the last band covered the button.
  void SetFade(int selected);
  int GetFade() const { return m_nBandSelected; }

 protected:
  void PaintLightImage(HDC hDC);

  CDuiString m_sLightImage;
  CDuiString m_sKeySetImage;
  int m_nIsDefault = 1;
  int m_nLightOn = 0;
  DWORD m_dwLightColour = 255;
  int m_nLightLevel = 200;
  int m_nBandSelected = 0;
};

// A panel whose key buttons the user selects by dragging a band over them; "click_select_end"
// follows every completed band.
class CSelectPanelUI : public CVerticalLayoutUI {
 public:
  static constexpr DWORD kBandFill = 0x460099FF;
  static constexpr DWORD kBandBorder = 0xFF0099FF;
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  void DoEvent(TEventUI& event) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;

  bool IsDragging() const { return m_bDragging != 0; }
  RECT GetBandRect() const { return m_rcBand; }

 protected:
  int m_nPressed = 0;
  BYTE m_bDragging = 0;
  POINT m_ptStart;
  POINT m_ptCurrent;
  RECT m_rcBand;
};

}  // namespace DuiLib

#pragma once
// The game-mode card: a game's picture, its name and LED colour swatch, and small zones to remove,
// edit and select it; or the "add" card.
#include "platform/ui/controls.h"

namespace DuiLib {

class CWPButton : public CButtonUI {
 public:
  // The kinds of card.
  enum CardType { kBlank = 0, kAddCard = 1, kGameModeCard = 2, kSpecialCard = 3 };
  static constexpr DWORD kDefaultLedColor = 0xFF0099FF;
  // The size the zones are given for; a card of another size scales them with it.
  static constexpr int kDesignWidth = 222, kDesignHeight = 322;

  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  void PaintBkColor(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;

  // Not 0 enables the card; 0 disables and hides it.
  void SetCardType(int type);
  int GetCardType() const { return m_nCardType; }
  void SetModeName(const char* name);
  CDuiString GetModeName() const { return m_sModeName; }
  void SetGameImage(const char* image);
  CDuiString GetGameImage() const { return m_sGameImage; }
  // The colour of the swatch drawn on the card.
  void SetLedColor(DWORD argb);
  DWORD GetSwatchColor() const { return m_dwLedColor; }
  // A second colour kept for the owner and never drawn.
  void SetIndicatorColour(DWORD argb) { m_dwIndicatorColour = argb; }
  DWORD GetLedColor() const { return m_dwIndicatorColour; }
  void SetShowSwatch(bool show);
  bool IsSwatchShown() const { return m_bShowSwatch; }
  // The marked card: drawn with the selection overlay.
  void SetChecked(bool checked);
  bool IsChecked() const { return m_bSelected; }
  void SetFavImage(const char* image);
  void SetEditImage(const char* image);
  void SetNameTextColor(DWORD argb);
  void SetConnectModeTextColor(DWORD argb);
  void SetSelectText(const char* text);
  void SetSelectFont(int font);

  // The zones, from the card's place and size and the window's DPI.
  RECT PictureZone() const;
  RECT OverlayZone() const;
  RECT RemoveZone() const;
  RECT EditZone() const;
  RECT SelectZone() const;
  RECT NameZone() const;
  RECT SwatchZone() const;

 private:
  void Set(CDuiString& member, const char* value);
  // A length of the design-size card, for this card's DPI and size.
  int Fit(int v) const;
  int m_nCardType = kBlank;
  CDuiString m_sGameImage, m_sSelectImage, m_sAddImage, m_sAddHotImage, m_sAddPushedImage, m_sToolbarImage;
  CDuiString m_sFavImage, m_sFavNormalImage, m_sFavHotImage;
  CDuiString m_sSetImage, m_sSetNormalImage, m_sSetHotImage;
  CDuiString m_sEditImage, m_sEditNormalImage, m_sEditHotImage;
  CDuiString m_sPlainImage;
  CDuiString m_sModeName, m_sSelectText;
  int m_nSelectFont = -1;
  DWORD m_dwNameTextColor = 0xFF000000, m_dwConnectModeTextColor = 0xFFFFFFFF, m_dwLedColor = 0;
  DWORD m_dwIndicatorColour = 0;
  bool m_bSelected = false, m_bShowSwatch = true;
};

// Draws an image description into `rc`: a picture of the skin through the paint manager, any
// other one from its absolute path.
bool DrawUserImage(CControlUI* control, HDC hDC, CPaintManagerUI* pManager, const RECT& rc, const RECT& rcPaint,
                   const char* image, const char* modify = nullptr);
// An absolute path (or one with a ':') is not; otherwise it is when the skin folder holds it.
bool IsImageInResourcePath(const char* path);
// The description's attributes, then those of the modify string.
void ParseImageDescription(TDrawInfo& info, const char* image, const char* modify = nullptr);

}  // namespace DuiLib

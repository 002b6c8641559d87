#pragma once
// The ring progress indicator and the pie and bar chart.
#include <string>
#include <vector>

#include "platform/ui/controls.h"

namespace DuiLib {

class CCircleProgressUI : public CProgressUI {
 public:
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  void PaintBkColor(HDC hDC) override;
  void PaintForeColor(HDC hDC) override;
  void PaintForeImage(HDC hDC) override;
  // The sweep of the value in whole degrees (0 for an empty range).
  int SweepDegrees() const;
};

// The pie's colours; item i takes colour i mod 18.
inline constexpr DWORD ChartColourTable[18] = {0xFF3F96F5, 0xFFFF5A01, 0xFF6AF4C0, 0xFFF5EA6A, 0xFFFC7B97, 0xFFA2F53F,
                                               0xFF9D90FC, 0xFFD290FC, 0xFF7FB0CB, 0xFFF4C471, 0xFFA2C285, 0xFFBD1717,
                                               0xFFBD17B3, 0xFF6117BD, 0xFF172BBD, 0xFF12884C, 0xFF887912, 0xFF882612};

class CChartViewUI : public CControlUI {
 public:
  struct Item {
    std::string text;
    double value = 0;
  };
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  void DoPaint(HDC hDC, const RECT& rcPaint) override;
  virtual void PaintPie(HDC hDC);
  virtual void PaintBars(HDC hDC);

  void AddItem(const std::string& text, double value);
  void RemoveAllItems() { m_items.clear(); }
  const std::vector<Item>& GetItems() const { return m_items; }
  bool IsBarView() const { return m_bBarView; }
  CDuiString GetShadowImage() const { return m_sShadowImage; }
  CDuiString GetPillarImage() const { return m_sPillarImage; }

 protected:
  void DrawLabel(HDC hDC, const RECT& rc, const std::string& text, UINT style);
  std::vector<Item> m_items;
  bool m_bBarView = false;
  CDuiString m_sShadowImage;
  int m_nShadowHeight = 0;
  CDuiString m_sPillarImage;
  int m_nPillarWidth = 0;
  DWORD m_dwTextColor = 0;
  bool m_bShowHtml = false;
  bool m_bShowText = true;
  int m_iFont = -1;
};

}  // namespace DuiLib

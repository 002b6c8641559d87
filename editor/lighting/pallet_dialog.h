#pragma once
// A small modal colour chooser: a palette, the colour it was opened with, and 14 swatches kept
// in the swatch file from one opening to the next. Choosing in the palette recolours the
// selected swatch; the answer is the selected swatch's colour. The modal result is 1 for "okbtn",
// 2 for "closebtn" and 0 when the system closed it.
#include <cstdint>
#include <string>

#include "platform/ui/ui.h"

namespace kavulo {

class CPalletDialog : public DuiLib::WindowImplBase {
 public:
  CPalletDialog(std::string skin_file, uint32_t colour);

  void SetDpi(int dpi);
  int GetDpi() const { return m_nDpi; }
  uint32_t GetColor() const { return m_Color; }
  int selected_swatch() const { return m_SelectedSwatch; }

  DUI_DECLARE_MESSAGE_MAP()

 protected:
  const char* WindowClass() const override { return "UIPalletDialog"; }
  DuiLib::UINT GetClassStyle() const override { return 8; }
  DuiLib::CDuiString SkinFileName() override { return m_sSkinFile.c_str(); }
  void OnWindowInit(DuiLib::TNotifyUI& msg);
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnSelectChanged(DuiLib::TNotifyUI& msg);
  void OnColorChanged(DuiLib::TNotifyUI& msg);
  DuiLib::LRESULT OnSysCommand(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                               bool& bHandled) override;

 private:
  static constexpr int kSwatches = 14;
  DuiLib::COptionUI* Swatch(int n) const;
  uint32_t GetSelectedSwatchColor() const;
  void ShowColor(uint32_t colour);
  void LoadSwatches();
  void SaveSwatches();

  std::string m_sSkinFile;
  DuiLib::CColorPaletteUI* m_pPallet = nullptr;
  uint32_t m_Color;
  int m_SelectedSwatch = 4;
  int m_nDpi = 96;
};

// Runs the dialog ("GmPalletDialog.xml") under `parent`, its left edge at `left` and its top at
// `below` plus 5 DPI-scaled pixels (both in screen pixels), opened with `colour`. The modal
// result; on 1 `answer` holds the chosen colour.
int RunPalletDialog(DuiLib::HWND parent, int left, int below, uint32_t colour, int dpi, uint32_t* answer);

}  // namespace kavulo

#include "editor/lighting/pallet_dialog.h"

#include "app/data_folders.h"
#include "app/msg_wnd.h"
#include "device/colour_options.h"
#include "device/json_file.h"
#include "device/page_controls.h"
#include "platform/core/trace.h"

namespace kavulo {

using namespace DuiLib;

namespace {
constexpr char kSwatchPrefix[] = "color_option_";
}  // namespace

DUI_BEGIN_MESSAGE_MAP(CPalletDialog, WindowImplBase)
DUI_ON_MSGTYPE(DUI_MSGTYPE_WINDOWINIT, OnWindowInit)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, OnSelectChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_COLORCHANGED, OnColorChanged)
DUI_END_MESSAGE_MAP()

CPalletDialog::CPalletDialog(std::string skin_file, uint32_t colour)
    : m_sSkinFile(std::move(skin_file)), m_Color(colour) {}

void CPalletDialog::SetDpi(int dpi) {
  if (dpi == m_nDpi) return;
  m_nDpi = DialogDpi(dpi, "PALLET_WND DPI SET ERROR");
  m_pm.SetDPI(m_nDpi);
}

COptionUI* CPalletDialog::Swatch(int n) const {
  CControlUI* c = m_pm.FindControl((kSwatchPrefix + std::to_string(n)).c_str());
  return c ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr;
}

uint32_t CPalletDialog::GetSelectedSwatchColor() const {
  const COptionUI* swatch = Swatch(m_SelectedSwatch);
  return swatch ? swatch->GetBkColor() : 0;
}

void CPalletDialog::ShowColor(uint32_t colour) {
  if (CControlUI* shown = m_pm.FindControl("color_show_btn")) {
    shown->SetBkImage("");
    shown->SetBkColor(colour);
    shown->NeedUpdate();
  }
  if (m_pPallet) m_pPallet->SetSelectColor(colour);
}

void CPalletDialog::OnWindowInit(TNotifyUI&) {
  CControlUI* c = m_pm.FindControl("Pallet");
  m_pPallet = c ? static_cast<CColorPaletteUI*>(c->GetInterface("ColorPalette")) : nullptr;
  if (m_pPallet) m_pPallet->SetSelectColor(m_Color);
  ShowColor(m_Color);
  LoadSwatches();
}

void CPalletDialog::LoadSwatches() {
  const Json::Value doc = ReadJsonFile(GetUserDataFolder(m_hWnd) + kColourOptionFileName);
  if (doc.isNull()) return;
  const SwatchRow row = ReadSwatchRow(doc, ColourOptionJson::kPalletDialogRow, kSwatches);
  for (int i = 0; i < kSwatches; ++i)
    if (COptionUI* swatch = Swatch(i); swatch && row.colours[static_cast<size_t>(i)]) {
      swatch->SetBkColor(*row.colours[static_cast<size_t>(i)]);
      swatch->SetSelectedBkColor(*row.colours[static_cast<size_t>(i)]);
    }
  if (!row.selected) return;
  m_SelectedSwatch = *row.selected;
  if (COptionUI* swatch = Swatch(m_SelectedSwatch)) swatch->Selected(true, true);
}

void CPalletDialog::SaveSwatches() {
  // Only this dialog's keys are written; a swatch missing from the layout keeps its stored colour.
  const std::string path = GetUserDataFolder(m_hWnd) + kColourOptionFileName;
  const SwatchRow stored = ReadSwatchRow(ReadJsonFile(path), ColourOptionJson::kPalletDialogRow, kSwatches);
  SwatchRowValues values{ColourOptionJson::kPalletDialogRow, {}, m_SelectedSwatch};
  for (int i = 0; i < kSwatches; ++i) {
    const COptionUI* swatch = Swatch(i);
    values.colours.push_back(swatch ? swatch->GetBkColor() : stored.colours[static_cast<size_t>(i)].value_or(0));
  }
  SaveSwatchRows(path, {values});
}

void CPalletDialog::OnClick(TNotifyUI& msg) {
  if (!msg.pSender) return;
  if (msg.pSender->GetName() == "closebtn") {
    Close(2);
  } else if (msg.pSender->GetName() == "okbtn") {
    if (!m_pPallet) {
      Close(2);
      return;
    }
    m_Color = GetSelectedSwatchColor();
    Close(1);
  }
}

void CPalletDialog::OnSelectChanged(TNotifyUI& msg) {
  if (!msg.pSender) return;
  DebugTrace("%s", msg.pSender->GetName().GetData());
  CDuiString prefix;
  int n = 0;
  if (!SplitIndexedName(msg.pSender->GetName(), prefix, n) || prefix != kSwatchPrefix) return;
  m_SelectedSwatch = n;
  SaveSwatches();
}

void CPalletDialog::OnColorChanged(TNotifyUI& msg) {
  if (!msg.pSender || msg.pSender->GetName() != "Pallet" || !m_pPallet) return;
  if (COptionUI* swatch = Swatch(m_SelectedSwatch)) {
    swatch->SetBkColor(m_pPallet->GetSelectColor());
    swatch->SetSelectedBkColor(m_pPallet->GetSelectColor());
    swatch->Invalidate();
    swatch->Selected(true, true);
  }
  SaveSwatches();
}

LRESULT CPalletDialog::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  bHandled = true;
  if ((wParam & 0xFFF0) == os::SC_CLOSE) {
    Close(0);
    return 0;
  }
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

int RunPalletDialog(HWND parent, int left, int below, uint32_t colour, int dpi, uint32_t* answer) {
  CPalletDialog dialog("GmPalletDialog.xml", colour);
  if (!dialog.Create(parent, " ", 0x90000000, 0x80, 0, 0, 800, 572)) return 0;
  dialog.SetDpi(dpi);
  const SIZE size = dialog.GetPaintManager().GetInitSize();
  const int gap = 5 * dialog.GetDpi() / 96;
  os::SetWindowPos(dialog.GetHWND(), nullptr, left, below + gap, size.cx, size.cy, 0);
  const int result = dialog.ShowModal();
  if (result == 1 && answer) *answer = dialog.GetColor();
  return result;
}

}  // namespace kavulo

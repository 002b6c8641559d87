#include "device/page_controls.h"

#include "device/text_convert.h"
#include "platform/ui/controls.h"
#include "platform/ui/list.h"

namespace kavulo {

bool SplitIndexedName(std::string_view name, std::string& prefix, int& index) {
  size_t at = name.rfind('_');
  if (at == std::string_view::npos) return false;
  prefix.assign(name.substr(0, at + 1));
  index = ReadDecimal(name.substr(at + 1));
  return true;
}

bool SplitIndexedName(const DuiLib::CDuiString& name, DuiLib::CDuiString& prefix, int& index) {
  std::string p;
  if (!SplitIndexedName(std::string_view(name.str()), p, index)) return false;
  prefix = DuiLib::CDuiString(std::move(p));
  return true;
}

DuiLib::CContainerUI* KeyInfoRow(DuiLib::CListUI& list, int index, uint32_t value_colour) {
  while (list.GetCount() <= index) {
    auto* row = new DuiLib::CListContainerElementUI;
    row->SetFixedHeight(25);
    auto* name = new DuiLib::CLabelUI;
    name->SetFixedWidth(200);
    name->SetTextColor(0xFFFFFFFF);
    auto* value = new DuiLib::CLabelUI;
    value->SetFixedWidth(180);
    value->SetTextColor(value_colour);
    value->SetTextStyle(value->GetTextStyle() | 0x8000);  // end ellipsis
    row->Add(name);
    row->Add(value);
    row->SetVisible(false);
    row->SetEnabled(false);
    list.Add(row);
  }
  auto* row = dynamic_cast<DuiLib::CContainerUI*>(list.GetItemAt(index));
  return row && row->GetCount() >= 2 ? row : nullptr;
}

}  // namespace kavulo

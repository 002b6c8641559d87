#include "controls/translator_label.h"

namespace kavulo {

std::string TranslateThroughLabel(DuiLib::CControlUI* label, const char* key) {
  if (!label) return key;
  const bool resource = label->IsResourceText();
  label->SetResourceText(true);
  label->SetText(key);
  std::string shown = label->GetText().str();
  label->SetResourceText(resource);
  return shown;
}

}  // namespace kavulo

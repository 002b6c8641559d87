// The layout builder on whatever a layout holds, then the layout of the tree it built. Layouts may
// include "row.xml" and "self.xml" of a small skin folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/files.h"
#include "platform/ui/ui.h"
#include "tests/fuzz/fuzz_support.h"

using namespace DuiLib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool skin = [] {
    const auto dir = kavulo::fuzz::Folder() / "skin";
    std::filesystem::create_directories(dir);
    kavulo::AtomicWriteFile(dir / "row.xml",
                            "<HorizontalLayout name=\"row\"><Label name=\"cell\"/></HorizontalLayout>");
    kavulo::AtomicWriteFile(dir / "self.xml",
                            "<VerticalLayout><Include source=\"self.xml\" count=\"2\"/></VerticalLayout>");
    CPaintManagerUI::SetResourcePath(dir.c_str());
    return true;
  }();
  (void)skin;
  std::string xml = "<" + std::string(reinterpret_cast<const char*>(data), size);
  CPaintManagerUI pm;
  CDialogBuilder builder;
  CControlUI* root = builder.Create(STRINGorID(xml.c_str()), STRINGorID(""), nullptr, &pm);
  if (!root) return 0;
  pm.AttachDialog(root);
  pm.UpdateLayout();
  return 0;
}

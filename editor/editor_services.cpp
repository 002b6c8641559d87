#include "editor/editor_services.h"

#include "editor/device_set_wnd.h"
#include "editor/keys/key_set_wnd.h"

namespace kavulo {
namespace {

class EditorServices : public FunctionEditorServices {
 public:
  std::unique_ptr<DeviceFunctionEditor> MakeDeviceFunctionEditor() override {
    return std::make_unique<CKrevoDeviceSetWnd>(0);
  }
  std::unique_ptr<KeyFunctionPicker> MakeKeyFunctionPicker(int key, const std::string& path, int list) override {
    return std::make_unique<CKeySetWnd>(key, path, list);
  }
};

}  // namespace

std::unique_ptr<FunctionEditorServices> MakeEditorServices() { return std::make_unique<EditorServices>(); }

}  // namespace kavulo

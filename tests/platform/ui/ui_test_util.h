#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/private_fonts.h"
#include "platform/ui/ui.h"

namespace uitest {

inline std::string S(const DuiLib::RECT& rc) {
  return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
         std::to_string(rc.bottom);
}

inline std::string LayoutDir() { return UI_TEST_LAYOUTS; }

// Points the layer's resources at the test layouts for the life of a test.
class LayoutFolder {
 public:
  explicit LayoutFolder(const std::string& dir = LayoutDir()) { DuiLib::CPaintManagerUI::SetResourcePath(dir.c_str()); }
  ~LayoutFolder() {
    DuiLib::CPaintManagerUI::SetResourcePath("");
    DuiLib::CPaintManagerUI::RemoveAllShared();
    DuiLib::CResourceManager::GetInstance().Release();
    DuiLib::CResourceManager::GetInstance().SetLanguage("");
  }
};

// Collects "type:sender" of every notification a manager delivers to its notifiers.
class Recorder : public DuiLib::INotifyUI {
 public:
  void Notify(DuiLib::TNotifyUI& msg) override {
    log.push_back(msg.sType.str() + ":" + (msg.pSender ? msg.pSender->GetName().str() : std::string()));
  }
  std::vector<std::string> log;
};

// Text drawing loads fonts through fontconfig, whose caches would otherwise show as leaks at
// exit under the sanitizers.
class FontCacheRelease : public ::testing::Environment {
 public:
  void TearDown() override { DuiLib::ReleaseFontCaches(); }
};
inline ::testing::Environment* const kFontCacheRelease = ::testing::AddGlobalTestEnvironment(new FontCacheRelease);

}  // namespace uitest

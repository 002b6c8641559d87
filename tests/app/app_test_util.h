#pragma once
// The shipped skin for the tests of the application shell, and a plain owner window.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/private_fonts.h"
#include "platform/ui/testing/ui_driver.h"
#include "platform/ui/ui.h"

namespace apptest {

// Points the layer at the program's own skin (English texts) for the life of a test.
class ShippedSkin {
 public:
  explicit ShippedSkin(const std::string& dir = KAVULO_SKIN_DIR) {
    DuiLib::CPaintManagerUI::SetResourcePath(dir.c_str());
    DuiLib::CResourceManager::GetInstance().LoadResource("res.xml");
    DuiLib::CResourceManager::GetInstance().LoadLanguage("lang/en.xml");
  }
  ~ShippedSkin() {
    DuiLib::CPaintManagerUI::SetResourcePath("");
    DuiLib::CPaintManagerUI::RemoveAllShared();
    DuiLib::CResourceManager::GetInstance().Release();
  }
};

// An 800 x 572 window with a title-bar button "skinbtn", as the main window has one.
class OwnerWindow : public DuiLib::WindowImplBase {
 public:
  const char* WindowClass() const override { return "TestOwner"; }
  DuiLib::CDuiString SkinFileName() override {
    return "<Window size=\"800,572\"><VerticalLayout name=\"root\"><HorizontalLayout height=\"40\">"
           "<Control/><Button name=\"skinbtn\" width=\"32\" height=\"32\"/><Control width=\"80\"/>"
           "</HorizontalLayout><Control name=\"body\"/></VerticalLayout></Window>";
  }
};

// Text drawing loads fonts through fontconfig, whose caches would otherwise show as leaks at
// exit under the sanitizers.
class FontCacheRelease : public ::testing::Environment {
 public:
  void TearDown() override { DuiLib::ReleaseFontCaches(); }
};
inline ::testing::Environment* const kFontCacheRelease = ::testing::AddGlobalTestEnvironment(new FontCacheRelease);

}  // namespace apptest

#pragma once
// Building control trees from XML layouts, and the factory of control classes by name.
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/ui/control.h"

namespace DuiLib {

class CControlFactory {
 public:
  using CreateClass = CControlUI* (*)();
  static CControlFactory* GetInstance();
  // Registers a creator under a class name (compared without regard to case). A later
  // registration under the same name replaces the earlier one.
  void RegistControl(const char* pstrClassName, CreateClass pFunc);
  // The layer's own classes by element name ("Button", "VerticalLayout", ...), then the
  // registered creators under the name itself, under "C" + name + "UI", or under "C" + name.
  CControlUI* CreateControl(const char* pstrClassName);
  CControlUI* CreateBuiltin(const char* pstrClassName);
  CControlUI* CreateRegistered(const char* pstrClassName);

 private:
  std::mutex mu_;
  std::map<std::string, CreateClass> creators_;
};

class CDialogBuilder {
 public:
  // Builds a layout: a file name (or a skin name mapped by the resource map; '\' separators
  // allowed) or the XML text itself when it starts with '<'. A root element "Window" carries the
  // window's size, caption, round corner, fonts, attribute defaults and styles, which go to the
  // paint manager. Element classes the layer does not know go to the callback, then to the
  // factory; unknown ones are traced and skipped with their children. With `pParent` (a
  // container) the built controls are added to it. Returns the root control, or null.
  CControlUI* Create(STRINGorID xml, STRINGorID type = STRINGorID(""), IDialogBuilderCallback* pCallback = nullptr,
                     CPaintManagerUI* pManager = nullptr, CControlUI* pParent = nullptr);
  // The error of the last Create, empty after a success.
  const std::string& GetLastErrorMessage() const { return error_; }
  // Reads and parses these layouts (names as Create takes them), in order, for the builds that
  // follow, until `enough` says so; a build then finds them parsed. One that cannot be read is
  // left to the build that needs it, which says why.
  static void ReadAhead(const std::vector<std::string>& names, const std::function<bool()>& enough = {});

 private:
  std::string error_;
};

}  // namespace DuiLib

#pragma once
// Routing of notifications through message maps keyed by notification type and control name,
// with a base map per class and virtual windows (named sub-pumps that controls address with
// their "virtualwnd" attribute).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/ui_types.h"

namespace DuiLib {

class CNotifyPump;

struct DUI_MSGMAP_ENTRY {
  CDuiString sMsgType;
  CDuiString sCtrlName;  // empty: any name
  void (*pfn)(CNotifyPump*, TNotifyUI&);
};

struct DUI_MSGMAP {
  const DUI_MSGMAP* (*pfnGetBaseMap)();
  std::vector<DUI_MSGMAP_ENTRY> entries;
};

class CNotifyPump {
 public:
  virtual ~CNotifyPump() = default;
  bool AddVirtualWnd(CDuiString strName, CNotifyPump* pObject);
  bool RemoveVirtualWnd(CDuiString strName);
  // Dispatches to the virtual window the message names, else through this pump's maps.
  void NotifyPump(TNotifyUI& msg);
  // Runs the first entry (most derived map first) that matches the type and the sender's name,
  // then an entry with any name; true when one ran.
  bool LoopDispatch(TNotifyUI& msg);
  static const DUI_MSGMAP* GetThisMessageMap();
  virtual const DUI_MSGMAP* GetMessageMap() const;

 private:
  std::map<std::string, CNotifyPump*> m_VirtualWndMap;
};

}  // namespace DuiLib

// Declares the message map of a class (in its body).
#define DUI_DECLARE_MESSAGE_MAP()                       \
 public:                                                \
  static const DuiLib::DUI_MSGMAP* GetThisMessageMap(); \
  const DuiLib::DUI_MSGMAP* GetMessageMap() const override;

// Defines it (in a source file): entries between BEGIN and END. A map may have no entries of
// its own (only its base map's).
#define DUI_BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
  const DuiLib::DUI_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const DuiLib::DUI_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                            \
    static const DuiLib::DUI_MSGMAP map {                                                   \
      &baseClass::GetThisMessageMap, {
#define DUI_ON_MSGTYPE(msgtype, memberFxn) \
  {msgtype, "", [](DuiLib::CNotifyPump* p, DuiLib::TNotifyUI& m) { static_cast<ThisClass*>(p)->memberFxn(m); }},
#define DUI_ON_MSGTYPE_CTRNAME(msgtype, ctrname, memberFxn) \
  {msgtype, ctrname, [](DuiLib::CNotifyPump* p, DuiLib::TNotifyUI& m) { static_cast<ThisClass*>(p)->memberFxn(m); }},
#define DUI_ON_CLICK_CTRNAME(ctrname, memberFxn) DUI_ON_MSGTYPE_CTRNAME(DuiLib::DUI_MSGTYPE_CLICK, ctrname, memberFxn)
#define DUI_ON_SELECTCHANGED_CTRNAME(ctrname, memberFxn) \
  DUI_ON_MSGTYPE_CTRNAME(DuiLib::DUI_MSGTYPE_SELECTCHANGED, ctrname, memberFxn)
#define DUI_END_MESSAGE_MAP() \
  }                           \
  }                           \
  ;                           \
  return &map;                \
  }

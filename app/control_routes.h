#pragma once
// Control events routed by one table: a notification type and a control name lead to one handler.
// A route takes a whole name, a prefix followed by a decimal index ("key_" takes "key_12"), or
// every control; names compare without regard to case.
#include <strings.h>

#include <span>
#include <string>

#include "device/page_controls.h"
#include "platform/ui/ui.h"

namespace kavulo {

inline bool ControlNameIs(const std::string& name, const char* expected) {
  return strcasecmp(name.c_str(), expected) == 0;
}

// An option control that is selected; false for any other control.
inline bool IsSelectedOption(DuiLib::CControlUI* c) {
  auto* option = c ? static_cast<DuiLib::COptionUI*>(c->GetInterface("Option")) : nullptr;
  return option && option->IsSelected();
}

enum class RouteName { kWhole, kIndexed, kAny };

// What a handler is given.
struct ControlEvent {
  DuiLib::TNotifyUI& msg;
  DuiLib::CControlUI* sender;
  const std::string& name;
  // The number after an indexed route's prefix, as the name gives it (0 when it gives none).
  int index;
  // The route's own value, for handlers that serve several routes.
  int arg;
};

template <class Owner>
struct ControlRoute {
  const char* type;
  RouteName match;
  const char* name;
  void (Owner::*handler)(const ControlEvent&);
  int arg = 0;
};

// Runs the handler of the first route that takes the event; false when none does. A route by
// name takes only events that have a sender.
template <class Owner>
bool RouteControlEvent(Owner& owner, std::span<const ControlRoute<Owner>> routes, DuiLib::TNotifyUI& msg) {
  const std::string& type = msg.sType.str();
  const std::string name = msg.pSender ? msg.pSender->GetName().str() : std::string();
  std::string prefix;
  int index = 0;
  const bool indexed = msg.pSender && SplitIndexedName(name, prefix, index);
  for (const ControlRoute<Owner>& r : routes) {
    if (type != r.type) continue;
    const bool takes = r.match == RouteName::kAny     ? true
                       : r.match == RouteName::kWhole ? msg.pSender && ControlNameIs(name, r.name)
                                                      : indexed && ControlNameIs(prefix, r.name);
    if (!takes) continue;
    (owner.*r.handler)(ControlEvent{msg, msg.pSender, name, r.match == RouteName::kIndexed ? index : 0, r.arg});
    return true;
  }
  return false;
}

}  // namespace kavulo

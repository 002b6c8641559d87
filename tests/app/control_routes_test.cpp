#include "app/control_routes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_wnd.h"
#include "app/skin_frame.h"

namespace kavulo {
namespace {

struct Recorder {
  std::vector<std::string> seen;
  void Whole(const ControlEvent& e) { seen.push_back("whole " + e.name + " " + std::to_string(e.arg)); }
  void Indexed(const ControlEvent& e) { seen.push_back("indexed " + e.name + " " + std::to_string(e.index)); }
  void Any(const ControlEvent& e) { seen.push_back(std::string("any ") + (e.sender ? e.name : "-")); }
};

constexpr ControlRoute<Recorder> kTable[] = {
    {"click", RouteName::kWhole, "closebtn", &Recorder::Whole, 7},
    {"click", RouteName::kIndexed, "key_", &Recorder::Indexed},
    {"click", RouteName::kWhole, "closebtn", &Recorder::Whole, 8},  // never reached: the first wins
    {"click_wpadd", RouteName::kAny, nullptr, &Recorder::Any},
};

// What one event of `type` from a control named `name` (none: no sender) reaches.
std::vector<std::string> Route(const std::string& type, const char* name) {
  Recorder r;
  DuiLib::CButtonUI button;
  DuiLib::TNotifyUI msg;
  msg.sType = type.c_str();
  if (name) {
    button.SetName(name);
    msg.pSender = &button;
  }
  const bool taken = RouteControlEvent<Recorder>(r, kTable, msg);
  EXPECT_EQ(taken, !r.seen.empty());
  return r.seen;
}

using Seen = std::vector<std::string>;

TEST(ControlRoutes, NamesPrefixesAndTypes) {
  // Names compare without regard to case; the first route that takes an event is the only one.
  EXPECT_EQ(Route("click", "CloseBtn"), Seen{"whole CloseBtn 7"});
  // A prefix takes its own index, as the name gives it (no number: 0), and nothing longer.
  EXPECT_EQ(Route("click", "KEY_12"), Seen{"indexed KEY_12 12"});
  EXPECT_EQ(Route("click", "key_x"), Seen{"indexed key_x 0"});
  EXPECT_EQ(Route("click", "krevoms_key_3"), Seen{});
  EXPECT_EQ(Route("click", "key"), Seen{});
  // The type must be the route's own, exactly.
  EXPECT_EQ(Route("selectchanged", "closebtn"), Seen{});
  EXPECT_EQ(Route("Click", "closebtn"), Seen{});
  // A route of any control takes also an event without a sender; named routes never do.
  EXPECT_EQ(Route("click_wpadd", "card"), Seen{"any card"});
  EXPECT_EQ(Route("click_wpadd", nullptr), Seen{"any -"});
  EXPECT_EQ(Route("click", nullptr), Seen{});
}

// A table whose routes each take names no other route of the type takes: which route runs
// never depends on where it stands.
template <class Owner>
void ExpectOneRouteForEveryName(std::span<const ControlRoute<Owner>> routes) {
  for (size_t i = 0; i < routes.size(); ++i) {
    const auto& a = routes[i];
    for (size_t j = i + 1; j < routes.size(); ++j) {
      const auto& b = routes[j];
      if (std::string(a.type) != b.type) continue;
      SCOPED_TRACE(std::string(a.type) + ": " + (a.name ? a.name : "*") + " / " + (b.name ? b.name : "*"));
      EXPECT_FALSE(a.match == RouteName::kAny || b.match == RouteName::kAny);
      if (a.match == RouteName::kAny || b.match == RouteName::kAny) continue;
      EXPECT_FALSE(ControlNameIs(a.name, b.name));
      // A whole name that reads as an indexed name must not have a prefix route of its own.
      for (const auto* pair : {&a, &b}) {
        const auto& whole = *pair;
        const auto& other = pair == &a ? b : a;
        std::string prefix;
        int index = 0;
        if (whole.match == RouteName::kWhole && other.match == RouteName::kIndexed &&
            SplitIndexedName(whole.name, prefix, index)) {
          EXPECT_FALSE(ControlNameIs(prefix, other.name));
        }
      }
    }
  }
}

TEST(ControlRoutes, TheWindowsTablesTakeEachNameOnce) {
  ExpectOneRouteForEveryName(CMainWnd::Routes());
  ExpectOneRouteForEveryName(CSkinFrame::Routes());
}

}  // namespace
}  // namespace kavulo

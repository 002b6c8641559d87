#pragma once
// A desktop panel's side of a tray icon's menu (com.canonical.dbusmenu), for tests: reads the
// menu as panels do and sends their events.
#include <systemd/sd-bus.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace DuiLib::testing {

inline constexpr const char* kTrayMenuPath = "/MenuBar";

// What a panel reads of one menu item: its id and properties, each value written as text.
struct MenuNode {
  int32_t id = -1;
  std::map<std::string, std::string> props;
};
struct MenuLayout {
  bool ok = false;
  uint32_t revision = 0;
  MenuNode root;
  std::vector<MenuNode> items;
};

inline std::string ReadVariant(sd_bus_message* m) {
  char type = 0;
  const char* contents = nullptr;
  std::string out = "?";
  if (sd_bus_message_peek_type(m, &type, &contents) < 0 || type != 'v') return out;
  sd_bus_message_enter_container(m, 'v', contents);
  if (contents[0] == 's') {
    const char* text = nullptr;
    sd_bus_message_read(m, "s", &text);
    out = text;
  } else if (contents[0] == 'b') {
    int b = 0;
    sd_bus_message_read(m, "b", &b);
    out = b ? "true" : "false";
  } else if (contents[0] == 'i') {
    int32_t i = 0;
    sd_bus_message_read(m, "i", &i);
    out = std::to_string(i);
  } else {
    sd_bus_message_skip(m, contents);
  }
  sd_bus_message_exit_container(m);
  return out;
}

inline std::map<std::string, std::string> ReadProps(sd_bus_message* m) {
  std::map<std::string, std::string> props;
  sd_bus_message_enter_container(m, 'a', "{sv}");
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* key = nullptr;
    sd_bus_message_read(m, "s", &key);
    std::string k = key;
    props[k] = ReadVariant(m);
    sd_bus_message_exit_container(m);
  }
  sd_bus_message_exit_container(m);
  return props;
}

// One node with its children appended to `children` (the menu is flat).
inline bool ReadNode(sd_bus_message* m, MenuNode* node, std::vector<MenuNode>* children) {
  if (sd_bus_message_enter_container(m, 'r', "ia{sv}av") <= 0) return false;
  sd_bus_message_read(m, "i", &node->id);
  node->props = ReadProps(m);
  sd_bus_message_enter_container(m, 'a', "v");
  while (sd_bus_message_enter_container(m, 'v', "(ia{sv}av)") > 0) {
    MenuNode child;
    if (!ReadNode(m, &child, nullptr)) return false;
    if (children) children->push_back(child);
    sd_bus_message_exit_container(m);
  }
  sd_bus_message_exit_container(m);
  sd_bus_message_exit_container(m);
  return true;
}

// The menu as a panel reads it (GetLayout of the whole tree, every property).
inline MenuLayout ReadMenuLayout(sd_bus* client, const std::string& service, int32_t parent = 0, int32_t depth = -1,
                                 std::string* error_name = nullptr) {
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  MenuLayout layout;
  if (sd_bus_call_method(client, service.c_str(), kTrayMenuPath, "com.canonical.dbusmenu", "GetLayout", &error, &reply,
                         "iias", parent, depth, 0) >= 0 &&
      sd_bus_message_read(reply, "u", &layout.revision) >= 0)
    layout.ok = ReadNode(reply, &layout.root, &layout.items);
  if (error_name && error.name) *error_name = error.name;
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return layout;
}

// Sends an event as a panel does; the error's name, empty on success.
inline std::string SendMenuEvent(sd_bus* client, const std::string& service, int32_t id,
                                 const char* event = "clicked") {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  int r = sd_bus_call_method(client, service.c_str(), kTrayMenuPath, "com.canonical.dbusmenu", "Event", &error, nullptr,
                             "isvu", id, event, "s", "", 0u);
  std::string name = r >= 0 ? "" : (error.name ? error.name : "failed");
  sd_bus_error_free(&error);
  return name;
}

// The menu object the icon names ("/" for none), as panels look it up.
inline std::string MenuPathOf(sd_bus* client, const std::string& service) {
  sd_bus_message* reply = nullptr;
  const char* path = nullptr;
  std::string out = "<none>";
  if (sd_bus_get_property(client, service.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Menu", nullptr,
                          &reply, "o") >= 0 &&
      sd_bus_message_read(reply, "o", &path) >= 0)
    out = path;
  sd_bus_message_unref(reply);
  return out;
}

}  // namespace DuiLib::testing

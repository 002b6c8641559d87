#pragma once
// A menu offered on the session bus the way desktop panels read a tray icon's menu
// (com.canonical.dbusmenu): the panel draws it and sends back the item clicked. The caller
// serialises every use of the bus connection, these calls included, and sets the menu on the
// bus's thread or under the same lock.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/os/system_libraries.h"
#include "platform/ui/menu.h"

namespace DuiLib {

class DbusMenu {
 public:
  // `clicked` gets the item a panel clicked (enabled and shown items only).
  DbusMenu(const os::SdBusFunctions& sd, sd_bus* bus, std::string path, std::function<void(const MenuEntry&)> clicked);
  ~DbusMenu();
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;
  // Offers the object; false (traced) when the bus refuses it.
  bool Start();
  // Withdraws the object; before the connection closes.
  void Stop();
  // Replaces the items; a change raises the revision and tells the panels (LayoutUpdated).
  void SetEntries(std::vector<MenuEntry> entries);
  const std::string& path() const { return path_; }
  uint32_t revision() const { return revision_; }

 private:
  struct Item {
    int32_t id;
    MenuEntry entry;
  };
  // Ids follow an item's name across revisions; an item that went away leaves its id unused.
  int32_t IdFor(const MenuEntry& e, size_t index, int repeat);
  const Item* Find(int32_t id) const;
  // "clicked" on a known item; false for an unknown id.
  bool OnEvent(int32_t id, const std::string& event);

  int AppendLayout(sd_bus_message* reply, int32_t parent, int32_t depth, const std::vector<std::string>& names) const;
  int AppendItemProperties(sd_bus_message* reply, const Item* item, const std::vector<std::string>& names) const;

  static int GetLayout(sd_bus_message* m, void* data, sd_bus_error* error);
  static int GetGroupProperties(sd_bus_message* m, void* data, sd_bus_error* error);
  static int GetProperty(sd_bus_message* m, void* data, sd_bus_error* error);
  static int Event(sd_bus_message* m, void* data, sd_bus_error* error);
  static int EventGroup(sd_bus_message* m, void* data, sd_bus_error* error);
  static int AboutToShow(sd_bus_message* m, void* data, sd_bus_error* error);
  static int AboutToShowGroup(sd_bus_message* m, void* data, sd_bus_error* error);
  static int MenuProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                          sd_bus_message* reply, void* data, sd_bus_error* error);
  static const sd_bus_vtable* Vtable(const os::SdBusFunctions& sd);

  const os::SdBusFunctions& sd_;
  sd_bus* bus_;
  std::string path_;
  std::function<void(const MenuEntry&)> clicked_;
  sd_bus_slot* slot_ = nullptr;
  std::vector<Item> items_;
  std::map<std::string, int32_t> ids_;
  int32_t next_id_ = 1;
  uint32_t revision_ = 0;
};

}  // namespace DuiLib

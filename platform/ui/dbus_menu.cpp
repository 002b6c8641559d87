#include "platform/ui/dbus_menu.h"

#include <algorithm>

#include "platform/core/trace.h"

namespace DuiLib {
namespace {

constexpr const char* kInterface = "com.canonical.dbusmenu";
constexpr int32_t kRootId = 0;

// A panel reads '_' as the mark of the next letter's access key: a text's own stays literal.
std::string Label(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '_') out += '_';
  }
  return out;
}

bool Wanted(const std::vector<std::string>& names, const char* name) {
  return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

// One property of an item as the protocol names and types it.
struct Property {
  const char* name;
  char type;  // 's', 'b' or 'i'
  std::string text;
  int32_t number = 0;
};

int AppendValue(const os::SdBusFunctions& sd, sd_bus_message* reply, const Property& p) {
  const char contents[2] = {p.type, '\0'};
  int r = sd.sd_bus_message_open_container(reply, 'v', contents);
  if (r >= 0)
    r = p.type == 's' ? sd.sd_bus_message_append_basic(reply, 's', p.text.c_str())
                      : sd.sd_bus_message_append_basic(reply, p.type, &p.number);
  if (r >= 0) r = sd.sd_bus_message_close_container(reply);
  return r;
}

// An item's properties; the root's for no entry.
std::vector<Property> PropertiesOf(const MenuEntry* entry) {
  if (!entry) return {{"children-display", 's', "submenu"}};
  const MenuEntry& e = *entry;
  std::vector<Property> out = {
      {"label", 's', Label(e.text)}, {"enabled", 'b', {}, e.enabled}, {"visible", 'b', {}, e.visible}};
  if (e.check_item) {
    out.push_back({"toggle-type", 's', "checkmark"});
    out.push_back({"toggle-state", 'i', {}, e.checked ? 1 : 0});
  }
  return out;
}

std::vector<std::string> ReadStrings(const os::SdBusFunctions& sd, sd_bus_message* m, int* r) {
  std::vector<std::string> out;
  char** list = nullptr;
  *r = sd.sd_bus_message_read_strv(m, &list);
  for (char** s = list; s && *s; ++s) {
    out.emplace_back(*s);
    free(*s);
  }
  free(list);
  return out;
}

std::vector<int32_t> ReadIds(const os::SdBusFunctions& sd, sd_bus_message* m, int* r) {
  const void* data = nullptr;
  size_t size = 0;
  *r = sd.sd_bus_message_read_array(m, 'i', &data, &size);
  if (*r < 0 || !data) return {};
  const auto* ids = static_cast<const int32_t*>(data);
  return std::vector<int32_t>(ids, ids + size / sizeof(int32_t));
}

// Answers `call` with what `fill` writes.
int Reply(const os::SdBusFunctions& sd, sd_bus_message* call, const std::function<int(sd_bus_message*)>& fill) {
  sd_bus_message* reply = nullptr;
  int r = sd.sd_bus_message_new_method_return(call, &reply);
  if (r >= 0) r = fill(reply);
  if (r >= 0) r = sd.sd_bus_send(nullptr, reply, nullptr);
  sd.sd_bus_message_unref(reply);
  return r;
}

int AppendIds(const os::SdBusFunctions& sd, sd_bus_message* reply, const std::vector<int32_t>& ids) {
  return sd.sd_bus_message_append_array(reply, 'i', ids.data(), ids.size() * sizeof(int32_t));
}

int UnknownId(const os::SdBusFunctions& sd, sd_bus_error* error, int32_t id) {
  return sd.sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "no menu item %d", id);
}

}  // namespace

DbusMenu::DbusMenu(const os::SdBusFunctions& sd, sd_bus* bus, std::string path,
                   std::function<void(const MenuEntry&)> clicked)
    : sd_(sd), bus_(bus), path_(std::move(path)), clicked_(std::move(clicked)) {}

DbusMenu::~DbusMenu() { Stop(); }

void DbusMenu::Stop() { slot_ = sd_.sd_bus_slot_unref(slot_); }

bool DbusMenu::Start() {
  int r = sd_.sd_bus_add_object_vtable(bus_, &slot_, path_.c_str(), kInterface, Vtable(sd_), this);
  if (r < 0) kavulo::DebugTrace("tray: the menu cannot be offered on the session bus (%d)", r);
  return r >= 0;
}

int32_t DbusMenu::IdFor(const MenuEntry& e, size_t index, int repeat) {
  // An unnamed item keeps its place's id; a name's later items their rank among its items.
  std::string key = e.name.empty() ? "#" + std::to_string(index) : e.name;
  if (repeat > 0) key += "\n" + std::to_string(repeat);
  auto [it, added] = ids_.try_emplace(key, next_id_);
  if (added) ++next_id_;
  return it->second;
}

void DbusMenu::SetEntries(std::vector<MenuEntry> entries) {
  std::vector<Item> items;
  std::map<std::string, int> seen;
  for (size_t i = 0; i < entries.size(); ++i) {
    const int32_t id = IdFor(entries[i], i, seen[entries[i].name]++);
    items.push_back(Item{id, std::move(entries[i])});
  }
  const bool same = std::equal(items.begin(), items.end(), items_.begin(), items_.end(),
                               [](const Item& a, const Item& b) { return a.id == b.id && a.entry == b.entry; });
  if (same && revision_ > 0) return;
  items_ = std::move(items);
  ++revision_;
  sd_.sd_bus_emit_signal(bus_, path_.c_str(), kInterface, "LayoutUpdated", "ui", revision_, kRootId);
}

const DbusMenu::Item* DbusMenu::Find(int32_t id) const {
  for (const Item& it : items_)
    if (it.id == id) return &it;
  return nullptr;
}

bool DbusMenu::OnEvent(int32_t id, const std::string& event) {
  if (id == kRootId) return true;
  const Item* item = Find(id);
  if (!item) return false;
  // Opening, closing and hovering ask nothing of the program.
  if (event != "clicked") return true;
  if (!item->entry.enabled || !item->entry.visible) {
    kavulo::DebugTrace("tray: a click on the unavailable menu item %s is ignored", item->entry.name.c_str());
    return true;
  }
  // A check item asks for the other state; its owner sets the menu again when it takes it.
  MenuEntry chosen = item->entry;
  if (chosen.check_item) chosen.checked = !chosen.checked;
  clicked_(chosen);
  return true;
}

int DbusMenu::AppendItemProperties(sd_bus_message* reply, const Item* item,
                                   const std::vector<std::string>& names) const {
  int r = sd_.sd_bus_message_open_container(reply, 'a', "{sv}");
  for (const Property& p : PropertiesOf(item ? &item->entry : nullptr)) {
    if (!Wanted(names, p.name)) continue;
    if (r >= 0) r = sd_.sd_bus_message_open_container(reply, 'e', "sv");
    if (r >= 0) r = sd_.sd_bus_message_append(reply, "s", p.name);
    if (r >= 0) r = AppendValue(sd_, reply, p);
    if (r >= 0) r = sd_.sd_bus_message_close_container(reply);
  }
  if (r >= 0) r = sd_.sd_bus_message_close_container(reply);
  return r;
}

// (id, properties, children as variants); the items have no children of their own.
int DbusMenu::AppendLayout(sd_bus_message* reply, int32_t parent, int32_t depth,
                           const std::vector<std::string>& names) const {
  const Item* item = parent == kRootId ? nullptr : Find(parent);
  int r = sd_.sd_bus_message_open_container(reply, 'r', "ia{sv}av");
  if (r >= 0) r = sd_.sd_bus_message_append(reply, "i", parent);
  if (r >= 0) r = AppendItemProperties(reply, item, names);
  if (r >= 0) r = sd_.sd_bus_message_open_container(reply, 'a', "v");
  if (parent == kRootId && depth != 0) {
    for (const Item& child : items_) {
      if (r >= 0) r = sd_.sd_bus_message_open_container(reply, 'v', "(ia{sv}av)");
      if (r >= 0) r = sd_.sd_bus_message_open_container(reply, 'r', "ia{sv}av");
      if (r >= 0) r = sd_.sd_bus_message_append(reply, "i", child.id);
      if (r >= 0) r = AppendItemProperties(reply, &child, names);
      if (r >= 0) r = sd_.sd_bus_message_append(reply, "av", 0);
      if (r >= 0) r = sd_.sd_bus_message_close_container(reply);
      if (r >= 0) r = sd_.sd_bus_message_close_container(reply);
    }
  }
  if (r >= 0) r = sd_.sd_bus_message_close_container(reply);
  if (r >= 0) r = sd_.sd_bus_message_close_container(reply);
  return r;
}

int DbusMenu::GetLayout(sd_bus_message* m, void* data, sd_bus_error* error) {
  auto* self = static_cast<DbusMenu*>(data);
  int32_t parent = 0, depth = -1;
  int r = self->sd_.sd_bus_message_read(m, "ii", &parent, &depth);
  std::vector<std::string> names;
  if (r >= 0) names = ReadStrings(self->sd_, m, &r);
  if (r < 0) return r;
  if (parent != kRootId && !self->Find(parent)) return UnknownId(self->sd_, error, parent);
  return Reply(self->sd_, m, [&](sd_bus_message* reply) {
    int r = self->sd_.sd_bus_message_append(reply, "u", self->revision_);
    return r >= 0 ? self->AppendLayout(reply, parent, depth, names) : r;
  });
}

int DbusMenu::GetGroupProperties(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* self = static_cast<DbusMenu*>(data);
  int r = 0;
  std::vector<int32_t> ids = ReadIds(self->sd_, m, &r);
  std::vector<std::string> names;
  if (r >= 0) names = ReadStrings(self->sd_, m, &r);
  if (r < 0) return r;
  // No ids asks for every item.
  if (ids.empty())
    for (const Item& it : self->items_) ids.push_back(it.id);
  return Reply(self->sd_, m, [&](sd_bus_message* reply) {
    int r = self->sd_.sd_bus_message_open_container(reply, 'a', "(ia{sv})");
    for (int32_t id : ids) {
      const Item* item = id == kRootId ? nullptr : self->Find(id);
      if (id != kRootId && !item) continue;
      if (r >= 0) r = self->sd_.sd_bus_message_open_container(reply, 'r', "ia{sv}");
      if (r >= 0) r = self->sd_.sd_bus_message_append(reply, "i", id);
      if (r >= 0) r = self->AppendItemProperties(reply, item, names);
      if (r >= 0) r = self->sd_.sd_bus_message_close_container(reply);
    }
    return r >= 0 ? self->sd_.sd_bus_message_close_container(reply) : r;
  });
}

int DbusMenu::GetProperty(sd_bus_message* m, void* data, sd_bus_error* error) {
  auto* self = static_cast<DbusMenu*>(data);
  int32_t id = 0;
  const char* name = nullptr;
  int r = self->sd_.sd_bus_message_read(m, "is", &id, &name);
  if (r < 0) return r;
  const Item* item = id == kRootId ? nullptr : self->Find(id);
  if (id != kRootId && !item) return UnknownId(self->sd_, error, id);
  const std::vector<Property> props = PropertiesOf(item ? &item->entry : nullptr);
  auto p =
      std::find_if(props.begin(), props.end(), [&](const Property& p) { return name && p.name == std::string(name); });
  if (p == props.end())
    return self->sd_.sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "menu item %d has no property %s", id,
                                       name ? name : "");
  return Reply(self->sd_, m, [&](sd_bus_message* reply) { return AppendValue(self->sd_, reply, *p); });
}

int DbusMenu::Event(sd_bus_message* m, void* data, sd_bus_error* error) {
  auto* self = static_cast<DbusMenu*>(data);
  int32_t id = 0;
  const char* event = nullptr;
  int r = self->sd_.sd_bus_message_read(m, "is", &id, &event);
  if (r >= 0) r = self->sd_.sd_bus_message_skip(m, "vu");
  if (r < 0) return r;
  if (!self->OnEvent(id, event ? event : "")) return UnknownId(self->sd_, error, id);
  return self->sd_.sd_bus_reply_method_return(m, "");
}

int DbusMenu::EventGroup(sd_bus_message* m, void* data, sd_bus_error* error) {
  auto* self = static_cast<DbusMenu*>(data);
  std::vector<int32_t> unknown;
  size_t count = 0;
  int r = self->sd_.sd_bus_message_enter_container(m, 'a', "(isvu)");
  while (r >= 0 && (r = self->sd_.sd_bus_message_enter_container(m, 'r', "isvu")) > 0) {
    int32_t id = 0;
    const char* event = nullptr;
    r = self->sd_.sd_bus_message_read(m, "is", &id, &event);
    if (r >= 0) r = self->sd_.sd_bus_message_skip(m, "vu");
    if (r >= 0) r = self->sd_.sd_bus_message_exit_container(m);
    if (r < 0) break;
    ++count;
    if (!self->OnEvent(id, event ? event : "")) unknown.push_back(id);
  }
  if (r < 0) return r;
  if (count > 0 && unknown.size() == count)
    return self->sd_.sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "none of the %zu menu items is known", count);
  return Reply(self->sd_, m, [&](sd_bus_message* reply) { return AppendIds(self->sd_, reply, unknown); });
}

// The menu is always up to date: the panel never needs to fetch it again before showing it.
int DbusMenu::AboutToShow(sd_bus_message* m, void* data, sd_bus_error* error) {
  auto* self = static_cast<DbusMenu*>(data);
  int32_t id = 0;
  int r = self->sd_.sd_bus_message_read(m, "i", &id);
  if (r < 0) return r;
  if (id != kRootId && !self->Find(id)) return UnknownId(self->sd_, error, id);
  return self->sd_.sd_bus_reply_method_return(m, "b", 0);
}

int DbusMenu::AboutToShowGroup(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* self = static_cast<DbusMenu*>(data);
  int r = 0;
  std::vector<int32_t> ids = ReadIds(self->sd_, m, &r);
  if (r < 0) return r;
  std::vector<int32_t> unknown;
  for (int32_t id : ids)
    if (id != kRootId && !self->Find(id)) unknown.push_back(id);
  // (ids whose layout must be read again: none; ids not known)
  return Reply(self->sd_, m, [&](sd_bus_message* reply) {
    int r = self->sd_.sd_bus_message_append(reply, "ai", 0);
    return r >= 0 ? AppendIds(self->sd_, reply, unknown) : r;
  });
}

int DbusMenu::MenuProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* data,
                           sd_bus_error*) {
  auto* self = static_cast<DbusMenu*>(data);
  const std::string p = property;
  if (p == "Version") return self->sd_.sd_bus_message_append(reply, "u", 3u);
  if (p == "TextDirection") return self->sd_.sd_bus_message_append(reply, "s", "ltr");
  if (p == "Status") return self->sd_.sd_bus_message_append(reply, "s", "normal");
  if (p == "IconThemePath") return self->sd_.sd_bus_message_append(reply, "as", 0);
  return -ENOENT;
}

const sd_bus_vtable* DbusMenu::Vtable(const os::SdBusFunctions& sd) {
  static const sd_bus_vtable vtable[] = {
      sd.VtableStart(0),
      SD_BUS_PROPERTY("Version", "u", MenuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("TextDirection", "s", MenuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("Status", "s", MenuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("IconThemePath", "as", MenuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", GetLayout, 0),
      SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", GetGroupProperties, 0),
      SD_BUS_METHOD("GetProperty", "is", "v", GetProperty, 0),
      SD_BUS_METHOD("Event", "isvu", "", Event, 0),
      SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", EventGroup, 0),
      SD_BUS_METHOD("AboutToShow", "i", "b", AboutToShow, 0),
      SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", AboutToShowGroup, 0),
      SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
      SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
      SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
      SD_BUS_VTABLE_END};
  return vtable;
}

}  // namespace DuiLib

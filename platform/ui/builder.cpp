#include "platform/ui/builder.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/core/files.h"
#include "platform/core/kept_files.h"
#include "platform/core/trace.h"
#include "platform/ui/list.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/resource.h"

namespace DuiLib {
namespace {

std::string Lower(const char* s) {
  std::string k = s ? s : "";
  for (auto& ch : k)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  return k;
}

template <typename T>
CControlUI* Make() {
  return new T;
}

CControlUI* (*BuiltinMaker(const char* name))() {
  static const std::unordered_map<std::string_view, CControlUI* (*)()> m = {
      {"control", Make<CControlUI>},
      {"container", Make<CContainerUI>},
      {"verticallayout", Make<CVerticalLayoutUI>},
      {"horizontallayout", Make<CHorizontalLayoutUI>},
      {"tablayout", Make<CTabLayoutUI>},
      {"tilelayout", Make<CTileLayoutUI>},
      {"label", Make<CLabelUI>},
      {"text", Make<CTextUI>},
      {"button", Make<CButtonUI>},
      {"option", Make<COptionUI>},
      {"checkbox", Make<CCheckBoxUI>},
      {"edit", Make<CEditUI>},
      {"richedit", Make<CRichEditUI>},
      {"progress", Make<CProgressUI>},
      {"slider", Make<CSliderUI>},
      {"combo", Make<CComboUI>},
      {"list", Make<CListUI>},
      {"listlabelelement", Make<CListLabelElementUI>},
      {"listcontainerelement", Make<CListContainerElementUI>},
      {"colorpalette", Make<CColorPaletteUI>},
      {"gifanim", Make<CGifAnimUI>},
  };
  // Every element of a layout is looked up here: lower-cased on the stack, the class names all
  // being short.
  char lower[32];
  size_t n = 0;
  for (; name && name[n]; ++n) {
    if (n == sizeof lower) return nullptr;
    char c = name[n];
    lower[n] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  }
  auto it = m.find(std::string_view(lower, n));
  return it == m.end() ? nullptr : it->second;
}

// Includes of one layout, across its nesting: the depth guards against a layout that includes
// itself, the total against counts that multiply at every level.
constexpr int kMaxIncludeDepth = 16;
constexpr int kMaxIncludedLayouts = 1000;
struct IncludeState {
  int depth = 0;
  int total = 0;
};
thread_local IncludeState g_includes;

struct BuildContext {
  IDialogBuilderCallback* callback;
  CPaintManagerUI* manager;
  std::string* error;
};

CControlUI* CreateFor(const char* cls, BuildContext& ctx) {
  CControlFactory* f = CControlFactory::GetInstance();
  if (CControlUI* c = f->CreateBuiltin(cls)) return c;
  if (ctx.callback)
    if (CControlUI* c = ctx.callback->CreateControl(cls)) return c;
  return f->CreateRegistered(cls);
}

CControlUI* Build(pugi::xml_node parent_node, CControlUI* parent, BuildContext& ctx);

void ApplyAttributes(CControlUI* c, pugi::xml_node node, CPaintManagerUI* pm) {
  if (pm) {
    if (const char* def = pm->GetDefaultAttributeList(node.name())) c->ApplyAttributeList(def);
  }
  for (pugi::xml_attribute a : node.attributes()) c->SetAttribute(a.name(), a.value());
}

void AddTo(CControlUI* parent, CControlUI* child) {
  auto* container = parent ? static_cast<CContainerUI*>(parent->GetInterface("Container")) : nullptr;
  if (container) container->Add(child);
}

// Builds the children of `parent_node` into `parent`; returns the first built control.
CControlUI* Build(pugi::xml_node parent_node, CControlUI* parent, BuildContext& ctx) {
  CControlUI* first = nullptr;
  const bool parent_holds = parent && parent->GetInterface("Container");
  for (pugi::xml_node node : parent_node.children()) {
    if (node.type() != pugi::node_element) continue;
    const char* cls = node.name();
    if (EqualsNoCase(cls, "window") || EqualsNoCase(cls, "font") || EqualsNoCase(cls, "default") ||
        EqualsNoCase(cls, "style") || EqualsNoCase(cls, "image"))
      continue;
    if (!parent && first) {
      // A layout has one root: a second one would be built and then lost.
      kavulo::DebugTrace("a layout has one root; %s after it refused", cls);
      continue;
    }
    if (EqualsNoCase(cls, "include")) {
      // A layout that includes itself (directly or in a ring) must not recurse for ever.
      if (g_includes.depth >= kMaxIncludeDepth) {
        kavulo::DebugTrace("includes nested too deeply at %s", node.attribute("source").value());
        continue;
      }
      struct Depth {
        int& d;
        explicit Depth(int& v) : d(v) { ++d; }
        ~Depth() { --d; }
      } guard(g_includes.depth);
      CDialogBuilder sub;
      int count = ParseInt(node.attribute("count").value(), 1);
      for (int i = 0; i < count; ++i) {
        if (++g_includes.total > kMaxIncludedLayouts) {
          kavulo::DebugTrace("more than %d included layouts; %s refused", kMaxIncludedLayouts,
                             node.attribute("source").value());
          break;
        }
        CControlUI* built = sub.Create(node.attribute("source").value(), STRINGorID(""), ctx.callback, ctx.manager,
                                       parent_holds ? parent : nullptr);
        if (!built) break;
        if (!parent_holds) {
          if (!first) first = built;
          break;
        }
        if (!first) first = built;
      }
      continue;
    }
    CControlUI* c = CreateFor(cls, ctx);
    if (!c) {
      kavulo::DebugTrace("unknown control class %s in layout", cls);
      continue;
    }
    // The manager is known before the attributes so that styles and defaults apply.
    if (ctx.manager) c->SetManager(ctx.manager, nullptr, false);
    ApplyAttributes(c, node, ctx.manager);
    // Controls are initialised once the whole tree is in place (attached, or added to the
    // parent below), so that DoInit finds its neighbours.
    if (ctx.manager) c->SetManager(nullptr, nullptr, false);
    if (node.first_child() && c->GetInterface("Container")) Build(node, c, ctx);
    if (!parent) {
      first = c;  // the root; whatever follows it is refused above
      continue;
    }
    if (!parent_holds) {
      kavulo::DebugTrace("%s cannot hold children; %s dropped", parent->GetClass(), cls);
      delete c;
      continue;
    }
    AddTo(parent, c);
    if (!first) first = c;
  }
  return first;
}

void ApplyWindow(pugi::xml_node win, CPaintManagerUI* pm) {
  if (!pm) return;
  for (pugi::xml_attribute a : win.attributes()) {
    std::string n = a.name();
    if (n == "size") {
      SIZE s = ParseSize(a.value());
      pm->SetInitSize(s.cx, s.cy);
    } else if (n == "caption")
      pm->SetCaptionRect(ParseRect(a.value()));
    else if (n == "roundcorner") {
      SIZE s = ParseSize(a.value());
      pm->SetRoundCorner(s.cx, s.cy);
    } else if (n == "mininfo") {
      SIZE s = ParseSize(a.value());
      pm->SetMinInfo(s.cx, s.cy);
    } else if (n == "maxinfo") {
      SIZE s = ParseSize(a.value());
      pm->SetMaxInfo(s.cx, s.cy);
    }
  }
  for (pugi::xml_node n : win.children()) {
    std::string name = Lower(n.name());
    bool shared = ParseBool(n.attribute("shared").value());
    if (name == "font") {
      int id = ParseInt(n.attribute("id").value(), -1);
      const char* face = n.attribute("name").value();
      int size = ParseInt(n.attribute("size").value(), 12);
      bool bold = ParseBool(n.attribute("bold").value());
      bool underline = ParseBool(n.attribute("underline").value());
      bool italic = ParseBool(n.attribute("italic").value());
      if (id >= 0) pm->AddFont(id, face, size, bold, underline, italic, shared);
      if (ParseBool(n.attribute("default").value())) pm->SetDefaultFont(face, size, bold, underline, italic, shared);
    } else if (name == "default") {
      pm->AddDefaultAttributeList(n.attribute("name").value(), n.attribute("value").value(), shared);
    } else if (name == "style") {
      pm->AddStyle(n.attribute("name").value(), n.attribute("value").value(), shared);
    }
  }
}

// The skin folder as the file system resolves it, worked out once per folder name: every
// layout is checked against it.
std::filesystem::path CanonicalSkinFolder(const std::string& folder, std::error_code& ec) {
  static std::mutex mu;
  static std::unordered_map<std::string, std::filesystem::path> known;
  {
    std::lock_guard lock(mu);
    if (auto it = known.find(folder); it != known.end()) return it->second;
  }
  std::filesystem::path base = std::filesystem::weakly_canonical(folder, ec);
  if (ec) return {};
  std::lock_guard lock(mu);
  if (known.size() > 64) known.clear();
  known.emplace(folder, base);
  return base;
}

// The file a layout name stands for in the skin folder; empty, with the reason in `error`, for a
// name that is refused.
std::string LayoutFileOfName(const std::string& name, std::string* error) {
  std::string normal = name;
  for (auto& ch : normal)
    if (ch == '\\') ch = '/';
  std::string path =
      normal.empty() || normal[0] == '/' ? std::string() : CPaintManagerUI::ResolveResourcePath(normal.c_str());
  if (path.empty()) *error = "refused layout name";
  return path;
}

// Whether `real`, a path with its links resolved (by the system when the file is open, else
// worked out from `path`), lies inside the skin folder; the reason in `error` when not.
bool InsideSkinFolder(const std::string& path, std::string real, std::string* error) {
  namespace fs = std::filesystem;
  std::string folder = CPaintManagerUI::GetResourcePath().str();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty()) return true;
  std::error_code ec;
  fs::path base = CanonicalSkinFolder(folder, ec);
  fs::path resolved = ec ? fs::path() : real.empty() ? fs::weakly_canonical(path, ec) : fs::path(std::move(real));
  auto [end, ignored] = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
  if (ec || end != base.end()) {
    *error = "layout outside the skin folder";
    return false;
  }
  return true;
}

// What a file that is no regular one is told by; true when it is one. Reading a folder or a FIFO
// as XML either fails late or never returns.
bool RegularLayoutFile(const std::string& path, int error, std::string* message) {
  if (error == EISDIR) {
    *message = "layout is a folder: " + path;
    return false;
  }
  if (error == EINVAL) {
    *message = "layout is not a regular file: " + path;
    return false;
  }
  return true;
}

// The layout file at `path`, parsed, as long as it lies inside the skin folder (links followed)
// and is a regular file. Parsed layouts are kept for the next Create of the same file: the device
// bar builds the same few files for every model. Null, with the reason in `error` (and `refused`
// set when the file itself was refused), when it cannot be had.
std::shared_ptr<const pugi::xml_document> ReadLayoutFile(const std::string& path, std::string* error, bool* refused) {
  namespace fs = std::filesystem;
  static kavulo::KeptFiles<pugi::xml_document> kept(256);
  const long long now = kavulo::FileClockNowNs();
  // A file kept from an earlier read that is still the same file, unchanged, needs no second
  // look (the device bar builds the same few files for every model): its stamp, links followed,
  // is that of the file found inside the skin folder then; a link put in its place since, or any
  // change, shows as another stamp and is looked at below.
  if (const std::optional<kavulo::FileStamp> seen = kavulo::StampOfFile(path))
    if (auto doc = kept.Unchanged(path, *seen)) return doc;
  // The file is looked at once, open: where it lies, what it is and its stamp are of the same file.
  kavulo::OpenedFile file(path);
  if (!file.IsOpen()) {
    // Unopened, it is judged by its path, so that the reason is the same as for an open one.
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    const int kind = fs::is_directory(st) ? EISDIR : fs::exists(st) && !fs::is_regular_file(st) ? EINVAL : 0;
    *refused = !InsideSkinFolder(path, {}, error) || !RegularLayoutFile(path, kind, error);
    if (*refused) return nullptr;
    kept.Forget(path);
    *error = "cannot read layout " + path + ": " + std::strerror(file.Error());
    return nullptr;
  }
  *refused = !InsideSkinFolder(path, file.ResolvedPath(), error) || !RegularLayoutFile(path, file.Error(), error);
  if (*refused) return nullptr;
  if (file.Error() == 0)
    if (auto doc = kept.Unchanged(path, file.Stamp())) return doc;
  int err = 0;
  std::optional<std::string> text = file.ReadAll(&err);
  if (!text) {
    kept.Forget(path);
    *error = "cannot read layout " + path + ": " + std::strerror(err);
    return nullptr;
  }
  const kavulo::FileStamp stamp = file.Stamp();
  if (auto doc = kept.SameText(path, *text, stamp, now)) return doc;
  auto doc = std::make_shared<pugi::xml_document>();
  pugi::xml_parse_result r = doc->load_buffer(text->data(), text->size());
  if (!r) {
    kept.Forget(path);
    *error = "cannot read layout " + path + ": " + r.description();
    return nullptr;
  }
  kept.Keep(path, stamp, now, std::move(*text), doc);
  return doc;
}

}  // namespace

CControlFactory* CControlFactory::GetInstance() {
  static CControlFactory instance;
  return &instance;
}
void CControlFactory::RegistControl(const char* name, CreateClass fn) {
  if (!name || !fn) return;
  std::lock_guard lock(mu_);
  creators_[Lower(name)] = fn;
}
CControlUI* CControlFactory::CreateBuiltin(const char* name) {
  CControlUI* (*make)() = BuiltinMaker(name);
  return make ? make() : nullptr;
}
CControlUI* CControlFactory::CreateRegistered(const char* name) {
  CreateClass fn = nullptr;
  {
    std::lock_guard lock(mu_);
    auto it = creators_.find(Lower(name));
    if (it == creators_.end()) it = creators_.find("c" + Lower(name) + "ui");
    if (it == creators_.end()) it = creators_.find("c" + Lower(name));
    if (it != creators_.end()) fn = it->second;
  }
  return fn ? fn() : nullptr;
}
CControlUI* CControlFactory::CreateControl(const char* name) {
  if (CControlUI* c = CreateBuiltin(name)) return c;
  return CreateRegistered(name);
}

void CDialogBuilder::ReadAhead(const std::vector<std::string>& names, const std::function<bool()>& enough) {
  for (const std::string& name : names) {
    if (enough && enough()) return;
    std::string error;
    bool refused = false;
    const std::string mapped = CResourceManager::GetInstance().GetXmlPath(name.c_str()).str();
    if (const std::string path = LayoutFileOfName(mapped, &error); !path.empty())
      ReadLayoutFile(path, &error, &refused);
  }
}

CControlUI* CDialogBuilder::Create(STRINGorID xml, STRINGorID, IDialogBuilderCallback* pCallback,
                                   CPaintManagerUI* pManager, CControlUI* pParent) {
  error_.clear();
  if (g_includes.depth == 0) g_includes.total = 0;  // a new layout, not one of its includes
  std::shared_ptr<const pugi::xml_document> doc;
  const std::string& src = xml.str();
  if (!src.empty() && src[0] == '<') {
    auto text = std::make_shared<pugi::xml_document>();
    if (pugi::xml_parse_result r = text->load_string(src.c_str()); !r)
      error_ = std::string("cannot read layout (text): ") + r.description();
    else
      doc = std::move(text);
  } else {
    std::string mapped = CResourceManager::GetInstance().GetXmlPath(src.c_str()).str();
    std::string path = LayoutFileOfName(mapped, &error_);
    bool refused = path.empty();
    if (!refused) doc = ReadLayoutFile(path, &error_, &refused);
    if (refused) {
      error_ += " (" + src + ")";
      kavulo::DebugTrace("%s", error_.c_str());
      return nullptr;
    }
  }
  if (!doc) {
    kavulo::DebugTrace("%s", error_.c_str());
    return nullptr;
  }
  pugi::xml_node root = doc->document_element();
  BuildContext ctx{pCallback, pManager, &error_};
  pugi::xml_node holder;
  if (EqualsNoCase(root.name(), "window")) {
    ApplyWindow(root, pManager);
    holder = root;
  } else {
    holder = doc->root();
  }
  CControlUI* parent = pParent && pParent->GetInterface("Container") ? pParent : nullptr;
  CControlUI* built = Build(holder, parent, ctx);
  if (!built) {
    error_ = "layout has no control";
    kavulo::DebugTrace("%s (%s)", error_.c_str(), src.size() > 64 ? src.substr(0, 64).c_str() : src.c_str());
  }
  return built;
}

}  // namespace DuiLib

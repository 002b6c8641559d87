#include "platform/ui/builder.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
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

const std::map<std::string, CControlUI* (*)()>& Builtins() {
  static const std::map<std::string, CControlUI* (*)()> m = {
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
  return m;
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
  for (pugi::xml_node node : parent_node.children()) {
    if (node.type() != pugi::node_element) continue;
    std::string cls = node.name();
    std::string lc = Lower(cls.c_str());
    if (lc == "window" || lc == "font" || lc == "default" || lc == "style" || lc == "image") continue;
    if (!parent && first) {
      // A layout has one root: a second one would be built and then lost.
      kavulo::DebugTrace("a layout has one root; %s after it refused", cls.c_str());
      continue;
    }
    if (lc == "include") {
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
                                       parent && parent->GetInterface("Container") ? parent : nullptr);
        if (!built) break;
        if (!parent || !parent->GetInterface("Container")) {
          if (!first) first = built;
          break;
        }
        if (!first) first = built;
      }
      continue;
    }
    CControlUI* c = CreateFor(cls.c_str(), ctx);
    if (!c) {
      kavulo::DebugTrace("unknown control class %s in layout", cls.c_str());
      continue;
    }
    // The manager is known before the attributes so that styles and defaults apply.
    if (ctx.manager) c->SetManager(ctx.manager, nullptr, false);
    ApplyAttributes(c, node, ctx.manager);
    // Controls are initialised once the whole tree is in place (attached, or added to the
    // parent below), so that DoInit finds its neighbours.
    if (ctx.manager) c->SetManager(nullptr, nullptr, false);
    if (c->GetInterface("Container") && node.first_child()) Build(node, c, ctx);
    if (!parent) {
      first = c;  // the root; whatever follows it is refused above
      continue;
    }
    {
      if (parent->GetInterface("Container"))
        AddTo(parent, c);
      else {
        kavulo::DebugTrace("%s cannot hold children; %s dropped", parent->GetClass(), cls.c_str());
        delete c;
        continue;
      }
    }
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

// The file of a layout name: inside the skin folder (symbolic links followed) and a regular file,
// since reading a folder or a FIFO as XML either fails late or never returns. Empty, with the
// reason in `error`, otherwise.
std::string LayoutFilePath(const std::string& name, std::string* error) {
  namespace fs = std::filesystem;
  std::string normal = name;
  for (auto& ch : normal)
    if (ch == '\\') ch = '/';
  std::string path =
      normal.empty() || normal[0] == '/' ? std::string() : CPaintManagerUI::ResolveResourcePath(normal.c_str());
  if (path.empty()) {
    *error = "refused layout name";
    return {};
  }
  std::error_code ec;
  std::string folder = CPaintManagerUI::GetResourcePath().str();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!folder.empty()) {
    fs::path base = CanonicalSkinFolder(folder, ec);
    fs::path real = ec ? fs::path() : fs::weakly_canonical(path, ec);
    auto [end, ignored] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
    if (ec || end != base.end()) {
      *error = "layout outside the skin folder";
      return {};
    }
  }
  fs::file_status st = fs::status(path, ec);
  if (fs::is_directory(st)) {
    *error = "layout is a folder: " + path;
    return {};
  }
  if (fs::exists(st) && !fs::is_regular_file(st)) {
    *error = "layout is not a regular file: " + path;
    return {};
  }
  return path;  // a missing file is reported by the read
}

// Parsed layouts, kept for the next Create of the same file: the device bar builds the same few
// files for every model. Null, with the reason in `error`, when the file cannot be read or parsed.
std::shared_ptr<const pugi::xml_document> ReadLayoutFile(const std::string& path, std::string* error) {
  static kavulo::KeptFiles<pugi::xml_document> kept(256);
  const long long now = kavulo::FileClockNowNs();
  if (const std::optional<kavulo::FileStamp> seen = kavulo::StampOfFile(path))
    if (auto doc = kept.Unchanged(path, *seen)) return doc;
  int err = 0;
  kavulo::FileStamp stamp;
  std::optional<std::string> text = kavulo::ReadWholeFile(path, &err, &stamp);
  if (!text) {
    kept.Forget(path);
    *error = "cannot read layout " + path + ": " + std::strerror(err);
    return nullptr;
  }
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
  auto it = Builtins().find(Lower(name));
  return it == Builtins().end() ? nullptr : it->second();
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
    std::string path = LayoutFilePath(mapped, &error_);
    if (path.empty()) {
      error_ += " (" + src + ")";
      kavulo::DebugTrace("%s", error_.c_str());
      return nullptr;
    }
    doc = ReadLayoutFile(path, &error_);
  }
  if (!doc) {
    kavulo::DebugTrace("%s", error_.c_str());
    return nullptr;
  }
  pugi::xml_node root = doc->document_element();
  BuildContext ctx{pCallback, pManager, &error_};
  pugi::xml_node holder;
  if (Lower(root.name()) == "window") {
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

#include "platform/ui/resource.h"

#include <pugixml.hpp>

#include "platform/core/trace.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/tray.h"

namespace DuiLib {
namespace {

bool LoadXml(pugi::xml_document& doc, const char* name) {
  std::string path = CPaintManagerUI::ResolveResourcePath(name);
  if (path.empty()) {
    kavulo::DebugTrace("refused resource name %s", name ? name : "");
    return false;
  }
  pugi::xml_parse_result r = doc.load_file(path.c_str());
  if (!r) {
    kavulo::DebugTrace("cannot read %s: %s", path.c_str(), r.description());
    return false;
  }
  return true;
}

}  // namespace

CResourceManager& CResourceManager::GetInstance() {
  static CResourceManager instance;
  return instance;
}

bool CResourceManager::LoadResource(STRINGorID xml, const char*) {
  pugi::xml_document doc;
  if (!LoadXml(doc, xml.m_lpstr())) return false;
  std::lock_guard lock(mu_);
  for (pugi::xml_node n : doc.document_element().children()) {
    const char* name = n.attribute("name").value();
    const char* path = n.attribute("path") ? n.attribute("path").value() : n.attribute("value").value();
    if (*name && *path) xml_names_[name] = path;
  }
  return true;
}

CDuiString CResourceManager::GetXmlPath(const char* name) const {
  std::lock_guard lock(mu_);
  auto it = xml_names_.find(name ? name : "");
  return it == xml_names_.end() ? CDuiString(name) : CDuiString(it->second);
}

void CResourceManager::SetTextQueryInterface(IQueryControlText* pQuery) {
  std::lock_guard lock(mu_);
  query_ = pQuery;
}
void CResourceManager::ForgetTextQueryInterface(IQueryControlText* pQuery) {
  std::lock_guard lock(mu_);
  if (query_ == pQuery) query_ = nullptr;
}
void CResourceManager::SetLanguage(const char* pstrLanguage) {
  std::lock_guard lock(mu_);
  language_ = pstrLanguage ? pstrLanguage : "";
}
CDuiString CResourceManager::GetLanguage() const {
  std::lock_guard lock(mu_);
  return language_;
}

bool CResourceManager::LoadLanguage(const char* pstrXml) {
  pugi::xml_document doc;
  if (!LoadXml(doc, pstrXml)) return false;
  std::map<std::string, std::string> table;
  for (pugi::xml_node n : doc.document_element().children()) {
    const char* id = n.attribute("id").value();
    if (*id) table[id] = n.attribute("value").value();
  }
  std::lock_guard lock(mu_);
  texts_ = std::move(table);
  return true;
}

CDuiString CResourceManager::GetText(const char* lpstrId, const char* lpstrType) const {
  std::string id = lpstrId ? lpstrId : "";
  IQueryControlText* query = nullptr;
  {
    std::lock_guard lock(mu_);
    auto it = texts_.find(id);
    if (it != texts_.end()) return it->second;
    query = query_;
  }
  if (query && !id.empty()) {
    const char* t = query->QueryControlText(id.c_str(), lpstrType);
    if (t) return CDuiString(t);
  }
  return id;
}

void CResourceManager::ReloadText() {
  for (CPaintManagerUI* pm : CPaintManagerUI::GetPaintManagers()) {
    pm->NeedUpdate();
    pm->Invalidate();
  }
  CTrayIcon::ReloadMenus();
}

void CResourceManager::Release() {
  std::lock_guard lock(mu_);
  texts_.clear();
  xml_names_.clear();
  query_ = nullptr;
}

}  // namespace DuiLib

#pragma once
// Text resources and skin names: the language table that resource texts are translated with,
// the text-query interface asked for keys the table lacks, and the skin-name map of "res.xml".
#include <map>
#include <mutex>
#include <string>

#include "platform/ui/ui_types.h"

namespace DuiLib {

class CResourceManager {
 public:
  static CResourceManager& GetInstance();

  // Reads a resource map (a layout such as "res.xml", under the resource path): every element
  // with "name" and "path" (or "value") maps a skin name to a layout file. False when the file
  // is missing or broken; earlier entries stay.
  bool LoadResource(STRINGorID xml, const char* type = nullptr);
  // The layout file for a skin name; the name itself when it is not mapped.
  CDuiString GetXmlPath(const char* name) const;

  void SetTextQueryInterface(IQueryControlText* pQuery);
  // Clears the text-query interface when it is `pQuery` (an object going away).
  void ForgetTextQueryInterface(IQueryControlText* pQuery);
  void SetLanguage(const char* pstrLanguage);
  CDuiString GetLanguage() const;
  // Reads a language file: a root element whose children carry "id" and "value". It replaces
  // the current table. False (table unchanged) when the file is missing or broken.
  bool LoadLanguage(const char* pstrXml);
  // The text of a key: the language table, else the text-query interface, else the key.
  CDuiString GetText(const char* lpstrId, const char* lpstrType = nullptr) const;
  // Repaints every window so that resource texts show the current table.
  void ReloadText();
  void Release();

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::string> texts_;
  std::map<std::string, std::string> xml_names_;
  std::string language_;
  IQueryControlText* query_ = nullptr;
};

}  // namespace DuiLib

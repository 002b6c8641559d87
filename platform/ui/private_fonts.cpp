#include "platform/ui/private_fonts.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>

#include "platform/core/trace.h"

namespace DuiLib {
namespace {

std::mutex g_mu;
std::vector<std::string>& Files() {
  static auto* files = new std::vector<std::string>;
  return *files;
}

// fontconfig keeps application fonts as one set that can only be cleared whole: the set is
// rebuilt from the files still wanted. Requires g_mu.
bool RebuildLocked() {
  FcConfig* config = FcConfigGetCurrent();
  FcConfigAppFontClear(config);
  bool all = true;
  for (const auto& f : Files())
    all = FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(f.c_str())) && all;
  return all;
}

// Whether fontconfig can read the file as at least one face.
bool IsFontFile(const std::string& path) {
  int count = 0;
  FcPattern* p = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
  if (!p) return false;
  FcPatternDestroy(p);
  return true;
}

}  // namespace

bool AddPrivateFontFile(const std::string& path) {
  if (path.empty() || !IsFontFile(path)) {
    kavulo::DebugTrace("ui: font %s not added", path.c_str());
    return false;
  }
  std::lock_guard lock(g_mu);
  if (std::find(Files().begin(), Files().end(), path) != Files().end()) return true;
  if (!FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(path.c_str()))) return false;
  Files().push_back(path);
  return true;
}

bool RemovePrivateFontFile(const std::string& path) {
  std::lock_guard lock(g_mu);
  auto it = std::find(Files().begin(), Files().end(), path);
  if (it == Files().end()) return false;
  Files().erase(it);
  RebuildLocked();
  return true;
}

void ReleaseFontCaches() {
  std::lock_guard lock(g_mu);
  Files().clear();
  cairo_debug_reset_static_data();
  FcFini();
}

std::vector<std::string> PrivateFontFamilies() {
  std::lock_guard lock(g_mu);
  std::vector<std::string> names;
  FcFontSet* set = FcConfigGetFonts(FcConfigGetCurrent(), FcSetApplication);
  if (!set) return names;
  for (int i = 0; i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k) {
      std::string name(reinterpret_cast<const char*>(family));
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  return names;
}

}  // namespace DuiLib

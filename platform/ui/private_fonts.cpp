#include "platform/ui/private_fonts.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/core/trace.h"
#include "platform/ui/font_faces.h"

namespace DuiLib {
namespace {

// A font file by what it is, not by its name: a link and its target, or two links to one
// installed file, are one font and are registered once.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

bool IdOf(const char* path, FileId* id) {
  struct stat st {};
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *id = FileId{st.st_dev, st.st_ino};
  return true;
}

struct Added {
  std::string path;
  FileId id;
  bool registered;  // false when the file is one fontconfig already offers
};

std::mutex g_fonts_mu;
std::vector<Added>& Files() {
  static auto* files = new std::vector<Added>;
  return *files;
}

int ApplicationFontCount(FcConfig* config) {
  FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
  return set ? set->nfont : 0;
}

// Whether a font set holds a face of this file (the set names its files by their real paths).
bool SetHoldsFile(FcFontSet* set, const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return false;
  bool held = false;
  for (int i = 0; set && i < set->nfont && !held; ++i) {
    FcChar8* file = nullptr;
    held = FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
           std::strcmp(reinterpret_cast<const char*>(file), real) == 0;
  }
  free(real);
  return held;
}

// fontconfig keeps application fonts as one set that can only be cleared whole: the set is
// rebuilt from the files still wanted. Requires g_fonts_mu.
bool RebuildLocked() {
  FcConfig* config = FcConfigGetCurrent();
  FcConfigAppFontClear(config);
  bool all = true;
  std::vector<FileId> done;
  for (const auto& f : Files()) {
    if (!f.registered || std::find(done.begin(), done.end(), f.id) != done.end()) continue;
    done.push_back(f.id);
    all = FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(f.path.c_str())) && all;
  }
  return all;
}

struct FontsAside {
  std::mutex mu;
  std::thread worker;
  std::atomic<bool> pending{false};
};
FontsAside& Aside() {
  static auto* aside = new FontsAside;
  return *aside;
}

}  // namespace

void AddFontsAside(std::function<void()> work) {
  AwaitFontsAside();
  FontsAside& a = Aside();
  std::lock_guard lock(a.mu);
  a.pending = true;
  a.worker = std::thread(std::move(work));
}

void AwaitFontsAside() {
  FontsAside& a = Aside();
  if (!a.pending.load(std::memory_order_acquire)) return;
  std::lock_guard lock(a.mu);
  if (a.worker.joinable()) a.worker.join();
  a.pending = false;
}

bool AddPrivateFontFile(const std::string& path) {
  FileId id;
  if (path.empty() || !IdOf(path.c_str(), &id)) {
    kavulo::DebugTrace("font %s not added: no such file", path.c_str());
    return false;
  }
  std::lock_guard lock(g_fonts_mu);
  for (const auto& f : Files())
    if (f.path == path) return true;
  for (const auto& f : Files())
    if (f.id == id) {
      Files().push_back(Added{path, id, false});
      return true;
    }
  FcConfig* config = FcConfigGetCurrent();
  // A file the system already offers (the build links the fonts where they are installed) is
  // not read again: its faces and their characters are in fontconfig's cache.
  if (SetHoldsFile(FcConfigGetFonts(config, FcSetSystem), path)) {
    Files().push_back(Added{path, id, false});
    return true;
  }
  const int before = ApplicationFontCount(config);
  if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str())) ||
      ApplicationFontCount(config) == before) {
    kavulo::DebugTrace("font %s not added: not a font", path.c_str());
    return false;
  }
  Files().push_back(Added{path, id, true});
  ForgetFontFaces();
  return true;
}

bool RemovePrivateFontFile(const std::string& path) {
  AwaitFontsAside();
  std::lock_guard lock(g_fonts_mu);
  auto it = std::find_if(Files().begin(), Files().end(), [&](const Added& f) { return f.path == path; });
  if (it == Files().end()) return false;
  const bool registered = it->registered;
  const FileId id = it->id;
  Files().erase(it);
  if (!registered) return true;
  // Another name for the same file keeps it.
  for (auto& f : Files())
    if (f.id == id) {
      f.registered = true;
      return true;
    }
  RebuildLocked();
  ForgetFontFaces();
  return true;
}

void ReleaseFontCaches() {
  AwaitFontsAside();
  std::lock_guard lock(g_fonts_mu);
  Files().clear();
  ForgetFontFaces();
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace DuiLib

#include "platform/ui/font_faces.h"
#include "platform/ui/private_fonts.h"
#include "platform/ui/render.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/core/trace.h"
#include "platform/core/utf8.h"

namespace DuiLib {

FaceRef::FaceRef(cairo_font_face_t* face) : face_(face ? cairo_font_face_reference(face) : nullptr) {}
FaceRef::FaceRef(const FaceRef& other) : FaceRef(other.face_) {}
FaceRef& FaceRef::operator=(FaceRef other) noexcept {
  std::swap(face_, other.face_);
  return *this;
}
FaceRef::~FaceRef() {
  if (face_) cairo_font_face_destroy(face_);
}

namespace {

// The faces fontconfig offers for one request, best first, each made on first use.
class FaceChoice {
 public:
  FaceChoice(const TFontInfo& font, const std::string& language) {
    const char* family = font.sFontName.IsEmpty() ? "sans-serif" : font.sFontName.GetData();
    request_ = FcPatternCreate();
    FcPatternAddString(request_, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(request_, FC_WEIGHT, font.bBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(request_, FC_SLANT, font.bItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (!language.empty()) {
      FcChar8* lang = FcLangNormalize(reinterpret_cast<const FcChar8*>(language.c_str()));
      if (lang) FcPatternAddString(request_, FC_LANG, lang);
      FcStrFree(lang);
    }
    FcConfigSubstitute(nullptr, request_, FcMatchPattern);
    FcDefaultSubstitute(request_);
    FcResult result = FcResultNoMatch;
    fonts_ = FcFontSort(nullptr, request_, FcTrue, nullptr, &result);
    const int n = fonts_ ? fonts_->nfont : 0;
    charsets_.resize(n, nullptr);
    faces_.resize(n);
    for (int i = 0; i < n; ++i) FcPatternGetCharSet(fonts_->fonts[i], FC_CHARSET, 0, &charsets_[i]);
    if (n == 0) {
      // Nothing installed that fontconfig knows: cairo's own choice still draws something.
      kavulo::DebugTrace("no font for %s; cairo chooses", family);
      cairo_font_face_t* toy =
          cairo_toy_font_face_create(family, font.bItalic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                     font.bBold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
      fallback_ = FaceRef(toy);
      cairo_font_face_destroy(toy);
    }
  }
  ~FaceChoice() {
    faces_.clear();
    if (fonts_) FcFontSetDestroy(fonts_);
    FcPatternDestroy(request_);
  }
  FaceChoice(const FaceChoice&) = delete;
  FaceChoice& operator=(const FaceChoice&) = delete;

  // The face for a character: the best face when it has the glyph, else the face of the run
  // it continues (so a mixed text does not hop between faces), else the first that has it.
  int IndexFor(char32_t cp, int current) {
    if (charsets_.empty() || Has(0, cp)) return 0;
    if (current >= 0 && Has(current, cp)) return current;
    auto it = chosen_.find(cp);
    if (it != chosen_.end()) return it->second;
    int index = 0;  // no face has it: the best face draws its missing-glyph mark
    for (int i = 1; i < static_cast<int>(charsets_.size()); ++i)
      if (Has(i, cp)) {
        index = i;
        break;
      }
    if (chosen_.size() > kMaxChosen) chosen_.clear();
    chosen_.emplace(cp, index);
    return index;
  }

  FaceRef Face(int index) {
    if (charsets_.empty()) return fallback_;
    if (!faces_[index].get()) {
      FcPattern* prepared = FcFontRenderPrepare(nullptr, request_, fonts_->fonts[index]);
      cairo_font_face_t* face = prepared ? cairo_ft_font_face_create_for_pattern(prepared) : nullptr;
      if (prepared) FcPatternDestroy(prepared);
      if (face && cairo_font_face_status(face) == CAIRO_STATUS_SUCCESS) faces_[index] = FaceRef(face);
      if (face) cairo_font_face_destroy(face);
      if (!faces_[index].get()) {
        kavulo::DebugTrace("font face %d not made", index);
        if (index != 0) return Face(0);
        cairo_font_face_t* toy =
            cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        faces_[0] = FaceRef(toy);
        cairo_font_face_destroy(toy);
      }
    }
    return faces_[index];
  }

 private:
  static constexpr size_t kMaxChosen = 4096;
  bool Has(int i, char32_t cp) const { return charsets_[i] && FcCharSetHasChar(charsets_[i], cp); }

  FcPattern* request_ = nullptr;
  FcFontSet* fonts_ = nullptr;
  std::vector<FcCharSet*> charsets_;  // owned by fonts_
  std::vector<FaceRef> faces_;
  std::unordered_map<char32_t, int> chosen_;
  FaceRef fallback_;
};

std::mutex g_faces_mu;
std::map<std::string, std::unique_ptr<FaceChoice>>& Choices() {
  static auto* choices = new std::map<std::string, std::unique_ptr<FaceChoice>>;
  return *choices;
}

// Requires g_faces_mu.
FaceChoice& ChoiceFor(const TFontInfo& font, const std::string& language) {
  std::string key = std::string(font.sFontName.GetData()) + '\n' + (font.bBold ? 'b' : '-') +
                    (font.bItalic ? 'i' : '-') + '\n' + language;
  auto& slot = Choices()[key];
  if (!slot) slot = std::make_unique<FaceChoice>(font, language);
  return *slot;
}

}  // namespace

std::vector<TextRun> TextRuns(const TFontInfo& font, const std::string& language, std::string_view text) {
  std::vector<TextRun> runs;
  // Before the lock: the font work aside takes it to forget the faces it made stale.
  AwaitFontsAside();
  std::lock_guard lock(g_faces_mu);
  FaceChoice& choice = ChoiceFor(font, language);
  int current = -1;
  for (size_t i = 0; i < text.size();) {
    // Decoded and encoded again: a malformed byte reaches cairo as U+FFFD, never as bytes that
    // would put the drawing context into an error state for everything after it.
    char32_t cp = kavulo::DecodeUtf8(text, i);
    int index = choice.IndexFor(cp, current);
    if (index != current || runs.empty()) {
      runs.push_back(TextRun{{}, choice.Face(index)});
      current = index;
    }
    kavulo::AppendUtf8(runs.back().text, cp);
  }
  return runs;
}

FaceRef PrimaryFace(const TFontInfo& font, const std::string& language) {
  AwaitFontsAside();
  std::lock_guard lock(g_faces_mu);
  return ChoiceFor(font, language).Face(0);
}

namespace {
constexpr const char* kWarmSample = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
std::mutex g_warm_mu;
std::thread g_warm;
}  // namespace

void AwaitWarmFontFaces() {
  std::lock_guard lock(g_warm_mu);
  if (g_warm.joinable()) g_warm.join();
}

void WarmFontFaces(std::vector<TFontInfo> fonts, std::string language) {
  std::lock_guard lock(g_warm_mu);
  if (g_warm.joinable()) g_warm.join();
  g_warm = std::thread([fonts = std::move(fonts), language = std::move(language)] {
    for (const TFontInfo& font : fonts) {
      PrimaryFace(font, language);
      // Measuring opens the face's file and reads the metrics of the common glyphs: most of what
      // a face's first text costs the window thread otherwise.
      MeasureText(kWarmSample, font);
    }
  });
}

void ForgetFontFaces() {
  // Fontconfig may be shut down after this: nothing of it is still in use aside.
  AwaitWarmFontFaces();
  std::lock_guard lock(g_faces_mu);
  Choices().clear();
}

}  // namespace DuiLib

#pragma once
// The faces text is drawn with: fontconfig's ordered choice for a font and language, and for each
// character the first face in that order that has its glyph, so a family that lacks a script
// (or is not installed at all) never shows empty boxes where another face can draw the text.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/render.h"

struct _cairo_font_face;

namespace DuiLib {

// One counted reference to a cairo font face; it outlives a cache that forgets the face.
class FaceRef {
 public:
  FaceRef() = default;
  explicit FaceRef(_cairo_font_face* face);  // takes a new reference
  FaceRef(const FaceRef& other);
  FaceRef& operator=(FaceRef other) noexcept;
  ~FaceRef();
  _cairo_font_face* get() const { return face_; }
  bool operator==(const FaceRef& other) const { return face_ == other.face_; }

 private:
  _cairo_font_face* face_ = nullptr;
};

// A piece of a text drawn with one face.
struct TextRun {
  std::string text;
  FaceRef face;
};

// The text cut into runs for `font`; `language` is a locale name such as "zh_CN" (empty: the
// process's own), which decides between faces that draw the same characters differently.
std::vector<TextRun> TextRuns(const TFontInfo& font, const std::string& language, std::string_view text);
// The face the font's metrics (line height, baseline) come from: the best match for its family.
FaceRef PrimaryFace(const TFontInfo& font, const std::string& language);
// Drops every cached choice: the private fonts changed, or text drawing ends.
void ForgetFontFaces();
// Works out the faces of `fonts` for `language` on a thread of its own, so that the first text
// drawn in each finds its face made. A second call waits for the first one's thread.
void WarmFontFaces(std::vector<TFontInfo> fonts, std::string language);
// Waits for the thread of WarmFontFaces, if one runs.
void AwaitWarmFontFaces();

}  // namespace DuiLib

#include "platform/ui/render.h"

#include <cairo.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/trace.h"
#include "platform/ui/font_faces.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/resource.h"

namespace DuiLib {
namespace {

double A(DWORD c) { return ((c >> 24) & 0xFF) / 255.0; }
double R(DWORD c) { return ((c >> 16) & 0xFF) / 255.0; }
double G(DWORD c) { return ((c >> 8) & 0xFF) / 255.0; }
double B(DWORD c) { return (c & 0xFF) / 255.0; }

void SetSource(cairo_t* cr, DWORD argb) { cairo_set_source_rgba(cr, R(argb), G(argb), B(argb), A(argb)); }

// Lines of a text: explicit line breaks, and with DT_WORDBREAK words that do not fit go on.
std::vector<std::string> SplitLines(const std::string& text, const TFontInfo& font, int width, UINT style) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t nl = (style & DT_SINGLELINE) ? std::string::npos : text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  if (!(style & DT_WORDBREAK) || (style & DT_SINGLELINE) || width <= 0) return lines;
  std::vector<std::string> out;
  for (const auto& line : lines) {
    std::string cur;
    size_t pos = 0;
    while (pos <= line.size()) {
      size_t sp = line.find(' ', pos);
      std::string word = line.substr(pos, sp == std::string::npos ? std::string::npos : sp - pos);
      std::string candidate = cur.empty() ? word : cur + " " + word;
      if (!cur.empty() && MeasureText(candidate, font).cx > width) {
        out.push_back(cur);
        cur = word;
      } else {
        cur = candidate;
      }
      if (sp == std::string::npos) break;
      pos = sp + 1;
    }
    out.push_back(cur);
  }
  return out;
}

// The language of the texts shown picks between faces that draw the same characters differently.
std::string TextLanguage() { return CResourceManager::GetInstance().GetLanguage().GetData(); }

// The font's best face and size; line height and baseline come from it.
void SelectFont(cairo_t* cr, const TFontInfo& font, const std::string& language) {
  cairo_set_font_face(cr, PrimaryFace(font, language).get());
  cairo_set_font_size(cr, font.iSize > 0 ? font.iSize : 12);
}

// Draws the runs from the current point, or only measures them; the width they take.
double ShowRuns(cairo_t* cr, const std::vector<TextRun>& runs, bool draw) {
  cairo_font_face_t* primary = cairo_font_face_reference(cairo_get_font_face(cr));
  double width = 0;
  for (const auto& run : runs) {
    cairo_set_font_face(cr, run.face.get());
    cairo_text_extents_t te;
    cairo_text_extents(cr, run.text.c_str(), &te);
    if (draw) cairo_show_text(cr, run.text.c_str());
    width += te.x_advance;
  }
  cairo_set_font_face(cr, primary);
  cairo_font_face_destroy(primary);
  return width;
}

struct Scratch {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  ~Scratch() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

}  // namespace

std::unique_ptr<UiImage> UiImage::LoadPng(const std::string& path, DWORD mask) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  auto img = std::make_unique<UiImage>();
  img->width = cairo_image_surface_get_width(s);
  img->height = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  cairo_format_t format = cairo_image_surface_get_format(s);
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  // Copied row by row into place (not zeroed first: the pictures of a first paint are large).
  img->pixels.reserve(static_cast<size_t>(img->width) * img->height);
  for (int y = 0; y < img->height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    img->pixels.insert(img->pixels.end(), row, row + img->width);
  }
  for (uint32_t& p : img->pixels) {
    if (format == CAIRO_FORMAT_RGB24) p |= 0xFF000000u;
    if (mask != 0 && (p | 0xFF000000u) == (mask | 0xFF000000u) && (p >> 24) == 0xFF) p = 0;
    if ((p >> 24) != 0xFF) img->alpha = true;
  }
  cairo_surface_destroy(s);
  img->name = path;
  return img;
}

SIZE MeasureText(const std::string& text, const TFontInfo& font) {
  // A scratch surface per call: nothing of cairo outlives the measurement.
  Scratch scratch;
  const std::string language = TextLanguage();
  SelectFont(scratch.cr, font, language);
  cairo_font_extents_t fe;
  cairo_font_extents(scratch.cr, &fe);
  double width = ShowRuns(scratch.cr, TextRuns(font, language, text), false);
  return SIZE{static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(fe.height))};
}

std::string EllipsizeText(const std::string& text, const TFontInfo& font, int width) {
  if (MeasureText(text, font).cx <= width) return text;
  std::string line = text;
  // Drop whole characters from the end until the text and "..." fit.
  while (!line.empty()) {
    do line.pop_back();
    while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80);
    if (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0xC0) line.pop_back();
    if (MeasureText(line + "...", font).cx <= width) break;
  }
  return line + "...";
}

// ---- recording canvas ----
void CRecordingCanvas::FillRect(const RECT& rc, DWORD argb) {
  Entry e{Op::FillRect, rc, {}};
  e.color = argb;
  entries_.push_back(e);
}
void CRecordingCanvas::StrokeRect(const RECT& rc, int width, DWORD argb, int round) {
  Entry e{Op::StrokeRect, rc, {}};
  e.color = argb;
  e.width = width;
  e.style = static_cast<UINT>(round);
  entries_.push_back(e);
}
void CRecordingCanvas::DrawText(const RECT& rc, const std::string& text, const TFontInfo& font, DWORD argb,
                                UINT style) {
  Entry e{Op::Text, rc, {}};
  e.color = argb;
  e.text = text;
  e.style = style;
  e.width = font.iSize;
  entries_.push_back(e);
}
void CRecordingCanvas::DrawImage(const UiImage& image, const RECT& src, const RECT& dst, BYTE alpha) {
  Entry e{Op::Image, dst, src};
  e.text = image.name;
  e.alpha = alpha;
  for (uint32_t p : image.pixels)
    if ((p >> 24) != 0) {
      e.first_pixel = p;
      break;
    }
  entries_.push_back(e);
}
void CRecordingCanvas::FillPie(const RECT& bounds, double start_deg, double sweep_deg, DWORD argb) {
  Entry e{Op::Pie, bounds, {}};
  e.color = argb;
  e.start = start_deg;
  e.sweep = sweep_deg;
  entries_.push_back(e);
}
void CRecordingCanvas::FillEllipse(const RECT& bounds, DWORD argb) {
  Entry e{Op::Ellipse, bounds, {}};
  e.color = argb;
  entries_.push_back(e);
}
void CRecordingCanvas::PushClip(const RECT& rc) { entries_.push_back(Entry{Op::PushClip, rc, {}}); }
void CRecordingCanvas::PopClip() { entries_.push_back(Entry{Op::PopClip, {}, {}}); }
std::vector<CRecordingCanvas::Entry> CRecordingCanvas::Find(Op op, const std::string& text) const {
  std::vector<Entry> out;
  for (const auto& e : entries_)
    if (e.op == op && (text.empty() || e.text == text)) out.push_back(e);
  return out;
}

// ---- cairo canvas ----
struct CCairoCanvas::Impl {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
};

namespace {

struct Mapping {
  void* start;
  size_t bytes;
};
const cairo_user_data_key_t kMappingKey{};

void Unmap(void* data) {
  auto* m = static_cast<Mapping*>(data);
  munmap(m->start, m->bytes);
  delete m;
}

// An image surface on pages mapped ahead, or null (the caller lets cairo allocate).
cairo_surface_t* PrefaultedSurface(int width, int height) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  if (stride <= 0) return nullptr;
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
  if (bytes < kPrefaultedCanvasBytes) return nullptr;
  void* start = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (start == MAP_FAILED) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(start),
                                                                 CAIRO_FORMAT_ARGB32, width, height, stride);
  auto* mapping = new Mapping{start, bytes};
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &kMappingKey, mapping, Unmap) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    Unmap(mapping);
    return nullptr;
  }
  return surface;
}

}  // namespace

CCairoCanvas::CCairoCanvas(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)), impl_(std::make_unique<Impl>()) {
  impl_->surface = PrefaultedSurface(width_, height_);
  if (!impl_->surface) impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
  impl_->cr = cairo_create(impl_->surface);
}
CCairoCanvas::CCairoCanvas(_cairo_surface* image)
    : width_(cairo_image_surface_get_width(image)),
      height_(cairo_image_surface_get_height(image)),
      impl_(std::make_unique<Impl>()) {
  impl_->surface = image;
  impl_->cr = cairo_create(impl_->surface);
}
CCairoCanvas::~CCairoCanvas() {
  cairo_destroy(impl_->cr);
  cairo_surface_destroy(impl_->surface);
}
void CCairoCanvas::FillRect(const RECT& rc, DWORD argb) {
  if (IsRectEmpty(rc)) return;
  SetSource(impl_->cr, argb);
  cairo_rectangle(impl_->cr, rc.left, rc.top, rc.width(), rc.height());
  cairo_fill(impl_->cr);
}
void CCairoCanvas::StrokeRect(const RECT& rc, int width, DWORD argb, int round) {
  if (IsRectEmpty(rc) || width <= 0) return;
  cairo_t* cr = impl_->cr;
  SetSource(cr, argb);
  cairo_set_line_width(cr, width);
  double h = width / 2.0;
  double x = rc.left + h, y = rc.top + h, w = rc.width() - width, ht = rc.height() - width;
  if (round > 0) {
    double r = std::min<double>(round / 2.0, std::min(w, ht) / 2.0);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + ht - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + ht - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
  } else {
    cairo_rectangle(cr, x, y, w, ht);
  }
  cairo_stroke(cr);
}
void CCairoCanvas::DrawText(const RECT& rc, const std::string& text, const TFontInfo& font, DWORD argb, UINT style) {
  if (text.empty() || IsRectEmpty(rc)) return;
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_rectangle(cr, rc.left, rc.top, rc.width(), rc.height());
  cairo_clip(cr);
  const std::string language = TextLanguage();
  SelectFont(cr, font, language);
  SetSource(cr, argb);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  auto lines = SplitLines(text, font, rc.width(), style);
  if ((style & DT_END_ELLIPSIS) && lines.size() > 1 && fe.height > 0) {
    // A line the rectangle cannot hold whole would show cut through: the last whole line takes
    // the rest of the text and ends it with the ellipsis.
    const size_t fit = std::max<size_t>(1, static_cast<size_t>(rc.height() / fe.height));
    if (lines.size() > fit) {
      std::string rest = lines[fit - 1];
      for (size_t i = fit; i < lines.size(); ++i) rest += " " + lines[i];
      lines.resize(fit);
      lines.back() = std::move(rest);
    }
  }
  double total = fe.height * lines.size();
  double y = rc.top;
  if (style & DT_VCENTER)
    y = rc.top + (rc.height() - total) / 2;
  else if (style & DT_BOTTOM)
    y = rc.bottom - total;
  for (std::string line : lines) {
    auto runs = TextRuns(font, language, line);
    double advance = ShowRuns(cr, runs, false);
    if ((style & DT_END_ELLIPSIS) && advance > rc.width()) {
      runs = TextRuns(font, language, EllipsizeText(line, font, rc.width()));
      advance = ShowRuns(cr, runs, false);
    }
    double x = rc.left;
    if (style & DT_CENTER)
      x = rc.left + (rc.width() - advance) / 2;
    else if (style & DT_RIGHT)
      x = rc.right - advance;
    cairo_move_to(cr, x, y + fe.ascent);
    ShowRuns(cr, runs, true);
    if (font.bUnderline) {
      cairo_rectangle(cr, x, y + fe.ascent + 1, advance, 1);
      cairo_fill(cr);
    }
    y += fe.height;
  }
  cairo_restore(cr);
}
void CCairoCanvas::DrawImage(const UiImage& image, const RECT& src, const RECT& dst, BYTE alpha) {
  if (IsRectEmpty(src) || IsRectEmpty(dst) || image.pixels.empty()) return;
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels.data())),
                                          CAIRO_FORMAT_ARGB32, image.width, image.height, image.width * 4);
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_rectangle(cr, dst.left, dst.top, dst.width(), dst.height());
  cairo_clip(cr);
  cairo_translate(cr, dst.left, dst.top);
  double sx = static_cast<double>(dst.width()) / src.width(), sy = static_cast<double>(dst.height()) / src.height();
  cairo_scale(cr, sx, sy);
  cairo_set_source_surface(cr, s, -src.left, -src.top);
  cairo_pattern_t* p = cairo_get_source(cr);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(p, (sx == 1.0 && sy == 1.0) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  cairo_rectangle(cr, src.left - src.left, 0, src.width(), src.height());
  cairo_clip(cr);
  if (alpha >= 255)
    cairo_paint(cr);
  else
    cairo_paint_with_alpha(cr, alpha / 255.0);
  cairo_restore(cr);
  cairo_surface_destroy(s);
}
void CCairoCanvas::FillPie(const RECT& b, double start_deg, double sweep_deg, DWORD argb) {
  if (IsRectEmpty(b)) return;
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
  cairo_translate(cr, b.left + b.width() / 2.0, b.top + b.height() / 2.0);
  cairo_scale(cr, b.width() / 2.0, b.height() / 2.0);
  double a0 = start_deg * M_PI / 180, a1 = (start_deg + sweep_deg) * M_PI / 180;
  cairo_move_to(cr, 0, 0);
  if (std::fabs(sweep_deg) >= 360)
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  else if (sweep_deg >= 0)
    cairo_arc(cr, 0, 0, 1, a0, a1);
  else
    cairo_arc_negative(cr, 0, 0, 1, a0, a1);
  cairo_close_path(cr);
  cairo_restore(cr);
  SetSource(cr, argb);
  cairo_fill(cr);
}
void CCairoCanvas::FillEllipse(const RECT& b, DWORD argb) { FillPie(b, 0, 360, argb); }
void CCairoCanvas::PushClip(const RECT& rc) {
  cairo_save(impl_->cr);
  cairo_rectangle(impl_->cr, rc.left, rc.top, std::max(0, rc.width()), std::max(0, rc.height()));
  cairo_clip(impl_->cr);
}
void CCairoCanvas::PopClip() { cairo_restore(impl_->cr); }
void CCairoCanvas::Clear(const RECT& rc) {
  RECT part;
  if (!IntersectRect(&part, rc, RECT{0, 0, width_, height_})) return;
  // Zeroed row by row: cairo's clear operator takes its general compositing path, several
  // times slower, and a paint clears the whole window first.
  cairo_surface_flush(impl_->surface);
  unsigned char* data = cairo_image_surface_get_data(impl_->surface);
  const int stride = cairo_image_surface_get_stride(impl_->surface);
  if (!data) return;
  const size_t row = static_cast<size_t>(part.width()) * 4;
  for (int y = part.top; y < part.bottom; ++y)
    std::memset(data + static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(part.left) * 4, 0,
                row);
  cairo_surface_mark_dirty_rectangle(impl_->surface, part.left, part.top, part.width(), part.height());
}
_cairo_surface* CCairoCanvas::Surface() const { return impl_->surface; }
DWORD CCairoCanvas::GetPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  cairo_surface_flush(impl_->surface);
  const unsigned char* data = cairo_image_surface_get_data(impl_->surface);
  int stride = cairo_image_surface_get_stride(impl_->surface);
  uint32_t p = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
  uint32_t a = p >> 24;
  if (a == 0) return 0;
  auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}
bool CCairoCanvas::WritePng(const std::string& path) {
  cairo_surface_flush(impl_->surface);
  bool ok = cairo_surface_write_to_png(impl_->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  if (!ok) kavulo::DebugTrace("cannot write %s", path.c_str());
  return ok;
}

// ---- image descriptions ----
void TDrawInfo::Parse(const char* description, const char* modify) {
  sDrawString = description ? description : "";
  sImageName.Empty();
  sResType.Empty();
  rcDest = RECT{};
  bDestSet = false;
  rcSource = RECT{};
  rcCorner = RECT{};
  dwMask = 0;
  uFade = 255;
  bHole = bTiledX = bTiledY = false;
  auto apply = [this](const std::string& s) {
    size_t p = 0;
    bool any_attr = false;
    while (p < s.size()) {
      while (p < s.size() && (s[p] == ' ' || s[p] == ',')) ++p;
      size_t eq = s.find('=', p);
      if (eq == std::string::npos || eq + 1 >= s.size() || s[eq + 1] != '\'') break;
      std::string key = s.substr(p, eq - p);
      size_t end = s.find('\'', eq + 2);
      if (end == std::string::npos) break;
      std::string value = s.substr(eq + 2, end - eq - 2);
      any_attr = true;
      p = end + 1;
      if (key == "file" || key == "res")
        sImageName = value;
      else if (key == "restype")
        sResType = value;
      else if (key == "dest") {
        rcDest = ParseRect(value.c_str());
        bDestSet = true;
      } else if (key == "source")
        rcSource = ParseRect(value.c_str());
      else if (key == "corner")
        rcCorner = ParseRect(value.c_str());
      else if (key == "mask")
        dwMask = ParseColor(value.c_str());
      else if (key == "fade")
        uFade = static_cast<BYTE>(std::clamp(ParseInt(value.c_str(), 255), 0, 255));
      else if (key == "hole")
        bHole = value == "true";
      else if (key == "xtiled")
        bTiledX = value == "true";
      else if (key == "ytiled")
        bTiledY = value == "true";
    }
    return any_attr;
  };
  std::string d = sDrawString.str();
  if (!d.empty() && !apply(d)) sImageName = d;
  if (modify && *modify) apply(modify);
}

// ---- render engine ----
DWORD CRenderEngine::AdjustAlpha(DWORD argb, int alpha) {
  uint32_t a = ((argb >> 24) & 0xFF) * static_cast<uint32_t>(std::clamp(alpha, 0, 255)) / 255;
  return (a << 24) | (argb & 0xFFFFFF);
}
void CRenderEngine::DrawColor(HDC hDC, const RECT& rc, DWORD color) {
  if (hDC && (color >> 24) != 0) hDC->FillRect(rc, color);
}
void CRenderEngine::DrawRect(HDC hDC, const RECT& rc, int size, DWORD color, int round) {
  if (hDC && size > 0 && (color >> 24) != 0) hDC->StrokeRect(rc, size, color, round);
}
void CRenderEngine::DrawText(HDC hDC, CPaintManagerUI* pManager, const RECT& rc, const char* text, DWORD color,
                             int font, UINT style) {
  if (!hDC || !text || !*text) return;
  TFontInfo info = pManager ? pManager->GetFontInfo(font) : TFontInfo{};
  hDC->DrawText(rc, text, info, color, style);
}
std::string CRenderEngine::HtmlPlainText(const std::string& text) {
  std::string out;
  bool in_tag = false;
  for (char c : text) {
    if (c == '{' || c == '<')
      in_tag = true;
    else if (c == '}' || c == '>')
      in_tag = false;
    else if (!in_tag)
      out += c;
  }
  return out;
}
void CRenderEngine::DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, const RECT& rc, const char* text, DWORD color,
                                 int font, UINT style) {
  DrawText(hDC, pManager, rc, HtmlPlainText(text ? text : "").c_str(), color, font, style);
}
SIZE CRenderEngine::GetTextSize(CPaintManagerUI* pManager, const char* text, int font) {
  TFontInfo info = pManager ? pManager->GetFontInfo(font) : TFontInfo{};
  return MeasureText(text ? text : "", info);
}

void CRenderEngine::DrawImage(HDC hDC, const UiImage& image, const RECT& rcItem, const RECT& rcPaint,
                              const RECT& rcSource, const RECT& rcCorner, BYTE alpha, bool hole, bool xtiled,
                              bool ytiled) {
  if (!hDC || alpha == 0) return;
  RECT dummy;
  if (!IntersectRect(&dummy, rcItem, rcPaint)) return;
  hDC->PushClip(rcPaint);
  const RECT& s = rcSource;
  const RECT& c = rcCorner;
  // Nine parts: columns (left corner, centre, right corner) by rows.
  int sx[4] = {s.left, s.left + c.left, s.right - c.right, s.right};
  int sy[4] = {s.top, s.top + c.top, s.bottom - c.bottom, s.bottom};
  int dx[4] = {rcItem.left, rcItem.left + c.left, rcItem.right - c.right, rcItem.right};
  int dy[4] = {rcItem.top, rcItem.top + c.top, rcItem.bottom - c.bottom, rcItem.bottom};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      bool centre = row == 1 && col == 1;
      if (centre && hole) continue;
      RECT src{sx[col], sy[row], sx[col + 1], sy[row + 1]};
      RECT dst{dx[col], dy[row], dx[col + 1], dy[row + 1]};
      if (IsRectEmpty(src) || IsRectEmpty(dst)) continue;
      bool tx = xtiled && col == 1, ty = ytiled && row == 1;
      if (!tx && !ty) {
        hDC->DrawImage(image, src, dst, alpha);
        continue;
      }
      // Repeat the piece at its own size along the tiled axes, cutting the last one.
      int stepx = tx ? src.width() : dst.width(), stepy = ty ? src.height() : dst.height();
      for (int y = dst.top; y < dst.bottom; y += stepy) {
        for (int x = dst.left; x < dst.right; x += stepx) {
          RECT d{x, y, std::min(x + stepx, dst.right), std::min(y + stepy, dst.bottom)};
          RECT sp = src;
          if (tx) sp.right = sp.left + d.width();
          if (ty) sp.bottom = sp.top + d.height();
          hDC->DrawImage(image, sp, d, alpha);
        }
      }
    }
  }
  hDC->PopClip();
}

bool CRenderEngine::DrawImageInfo(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                                  const TDrawInfo& info) {
  if (!hDC || !pManager || info.sImageName.IsEmpty()) return false;
  const UiImage* image = pManager->GetImageEx(info.sImageName, info.sResType, info.dwMask);
  if (!image) return false;
  RECT dest = rcItem;
  if (info.bDestSet) {
    const RECT& d = info.rcDest;
    dest = RECT{rcItem.left + d.left, rcItem.top + d.top, rcItem.left + d.right, rcItem.top + d.bottom};
    if (dest.right > rcItem.right) dest.right = rcItem.right;
    if (dest.bottom > rcItem.bottom) dest.bottom = rcItem.bottom;
  }
  RECT src = info.rcSource;
  if (IsRectEmpty(src)) src = RECT{0, 0, image->width, image->height};
  src.right = std::min(src.right, image->width);
  src.bottom = std::min(src.bottom, image->height);
  DrawImage(hDC, *image, dest, rcPaint, src, info.rcCorner, info.uFade, info.bHole, info.bTiledX, info.bTiledY);
  return true;
}

bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                                    const char* image, const char* modify) {
  if (!image || !*image) return false;
  TDrawInfo info;
  info.Parse(image, modify);
  return DrawImageInfo(hDC, pManager, rcItem, rcPaint, info);
}

std::unique_ptr<UiImage> CRenderEngine::TintImage(const UiImage& image, DWORD color, int level) {
  auto out = std::make_unique<UiImage>(image);
  uint32_t r = color & 0xFF, b = (color >> 8) & 0xFF, g = (color >> 16) & 0xFF;
  uint32_t lv = static_cast<uint32_t>(std::clamp(level, 0, 255));
  for (auto& p : out->pixels) {
    uint32_t a = (p >> 24) * lv / 255;
    p = (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
  }
  out->alpha = true;
  out->name = image.name + "#tinted";
  return out;
}

bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                                    const char* image, const char* modify, DWORD color, int level, int on) {
  if (!on) return DrawImageString(hDC, pManager, rcItem, rcPaint, image, modify);
  if (!hDC || !pManager || !image || !*image) return false;
  TDrawInfo info;
  info.Parse(image, modify);
  const UiImage* base = pManager->GetImageEx(info.sImageName, info.sResType, info.dwMask);
  if (!base) return false;
  auto tinted = TintImage(*base, color, level);
  RECT src = info.rcSource;
  if (IsRectEmpty(src)) src = RECT{0, 0, base->width, base->height};
  RECT dest = rcItem;
  if (info.bDestSet)
    dest = RECT{rcItem.left + info.rcDest.left, rcItem.top + info.rcDest.top, rcItem.left + info.rcDest.right,
                rcItem.top + info.rcDest.bottom};
  DrawImage(hDC, *tinted, dest, rcPaint, src, info.rcCorner, info.uFade, info.bHole, info.bTiledX, info.bTiledY);
  return true;
}

void CRenderEngine::FillPie(HDC hDC, const RECT& bounds, double start_deg, double sweep_deg, DWORD color) {
  if (hDC) hDC->FillPie(bounds, start_deg, sweep_deg, color);
}
void CRenderEngine::FillEllipse(HDC hDC, const RECT& bounds, DWORD color) {
  if (hDC) hDC->FillEllipse(bounds, color);
}

}  // namespace DuiLib

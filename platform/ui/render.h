#pragma once
// Painting: the canvas interface controls paint onto, its two implementations (a recording canvas
// for tests and a cairo raster canvas that writes PNG files), images, and CRenderEngine, which
// turns image descriptions, colours and texts into canvas operations.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui_types.h"

struct _cairo_surface;

namespace DuiLib {

// Pictures are refused above this many pixels (4096 x 4096, 64 MiB once decoded): a picture a
// user chose may be anything, and a window never needs more.
inline constexpr long long kMaxImagePixels = 4096LL * 4096;

// A decoded picture: premultiplied ARGB pixels, row after row, `width` pixels a row.
struct UiImage {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  bool alpha = false;  // some pixel is not opaque
  // Loads a PNG file; nullptr when it cannot be read. `mask` (an RGB value with alpha 0xFF)
  // makes pixels of exactly that colour transparent.
  static std::unique_ptr<UiImage> LoadPng(const std::string& path, DWORD mask = 0);
  // Loads a PNG, JPG, BMP or GIF file (a GIF's first frame); nullptr when it does not decode or
  // is larger than kMaxImagePixels. `mask` as for LoadPng.
  static std::unique_ptr<UiImage> Load(const std::string& path, DWORD mask = 0);
  // Every frame of a GIF (one frame for the other kinds) with its delay in milliseconds; false
  // when the file does not decode or its frames hold more than kMaxImagePixels together.
  static bool LoadFrames(const std::string& path, std::vector<std::unique_ptr<UiImage>>* frames,
                         std::vector<int>* delays_ms);
  // Whether a picture the user chose can be shown, from its header alone (nothing is decoded).
  enum class Check { Ok, Unreadable, NotAPicture, TooLarge };
  static Check CheckPicture(const std::string& path, int* width = nullptr, int* height = nullptr);
  uint32_t Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct TFontInfo {
  CDuiString sFontName;
  int iSize = 12;
  bool bBold = false;
  bool bUnderline = false;
  bool bItalic = false;
};

class ICanvas {
 public:
  virtual ~ICanvas() = default;
  virtual void FillRect(const RECT& rc, DWORD argb) = 0;
  virtual void StrokeRect(const RECT& rc, int width, DWORD argb, int round) = 0;
  virtual void DrawText(const RECT& rc, const std::string& text, const TFontInfo& font, DWORD argb, UINT style) = 0;
  // Draws part `src` of the image scaled into `dst` with the given overall alpha (0..255).
  virtual void DrawImage(const UiImage& image, const RECT& src, const RECT& dst, BYTE alpha) = 0;
  // Angles in degrees, clockwise from the positive x axis.
  virtual void FillPie(const RECT& bounds, double start_deg, double sweep_deg, DWORD argb) = 0;
  virtual void FillEllipse(const RECT& bounds, DWORD argb) = 0;
  virtual void PushClip(const RECT& rc) = 0;
  virtual void PopClip() = 0;
};

// Keeps every operation, in order, for tests to read back.
class CRecordingCanvas : public ICanvas {
 public:
  enum class Op { FillRect, StrokeRect, Text, Image, Pie, Ellipse, PushClip, PopClip };
  struct Entry {
    Op op;
    RECT rc;
    RECT src;
    DWORD color = 0;
    int width = 0;
    std::string text;  // the text, or the image's name
    UINT style = 0;
    int alpha = 255;
    double start = 0, sweep = 0;
    // A tinted image keeps the colour of its first opaque pixel, so tests see the tint.
    uint32_t first_pixel = 0;
  };
  void FillRect(const RECT& rc, DWORD argb) override;
  void StrokeRect(const RECT& rc, int width, DWORD argb, int round) override;
  void DrawText(const RECT& rc, const std::string& text, const TFontInfo& font, DWORD argb, UINT style) override;
  void DrawImage(const UiImage& image, const RECT& src, const RECT& dst, BYTE alpha) override;
  void FillPie(const RECT& bounds, double start_deg, double sweep_deg, DWORD argb) override;
  void FillEllipse(const RECT& bounds, DWORD argb) override;
  void PushClip(const RECT& rc) override;
  void PopClip() override;
  const std::vector<Entry>& entries() const { return entries_; }
  void Clear() { entries_.clear(); }
  // Entries of one kind, optionally only those whose text is `text`.
  std::vector<Entry> Find(Op op, const std::string& text = {}) const;

 private:
  std::vector<Entry> entries_;
};

// A window's buffer is cleared whole by its first paint. From this size on its pages are mapped in
// one go rather than faulted in one at a time by that paint: where a page fault is dear (a
// virtual machine), a window's worth of faults costs more than the paint itself.
inline constexpr size_t kPrefaultedCanvasBytes = 256 * 1024;

// A raster canvas on a cairo image surface.
class CCairoCanvas : public ICanvas {
 public:
  // Starts fully transparent.
  CCairoCanvas(int width, int height);
  // Takes over an ARGB32 image surface made elsewhere (pixels a display reads directly).
  explicit CCairoCanvas(_cairo_surface* image);
  ~CCairoCanvas() override;
  CCairoCanvas(const CCairoCanvas&) = delete;
  CCairoCanvas& operator=(const CCairoCanvas&) = delete;
  void FillRect(const RECT& rc, DWORD argb) override;
  void StrokeRect(const RECT& rc, int width, DWORD argb, int round) override;
  void DrawText(const RECT& rc, const std::string& text, const TFontInfo& font, DWORD argb, UINT style) override;
  void DrawImage(const UiImage& image, const RECT& src, const RECT& dst, BYTE alpha) override;
  void FillPie(const RECT& bounds, double start_deg, double sweep_deg, DWORD argb) override;
  void FillEllipse(const RECT& bounds, DWORD argb) override;
  void PushClip(const RECT& rc) override;
  void PopClip() override;
  // Makes the rectangle (within the canvas; the clip is not consulted) fully transparent again:
  // a buffer about to be repainted there.
  void Clear(const RECT& rc);
  // The image surface underneath, for copying to a display.
  _cairo_surface* Surface() const;
  // Non-premultiplied ARGB of one pixel (0 outside the canvas).
  DWORD GetPixel(int x, int y);
  bool WritePng(const std::string& path);
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Text size with the given font, measured the same way the raster canvas draws.
SIZE MeasureText(const std::string& text, const TFontInfo& font);
// The text cut at a character boundary and ended with "..." so that it fits `width`; the text
// itself when it fits.
std::string EllipsizeText(const std::string& text, const TFontInfo& font, int width);

// A parsed image description: a bare file name, or attributes
// file='' res='' restype='' dest='l,t,r,b' source='l,t,r,b' corner='l,t,r,b' mask='#RRGGBB'
// fade='0..255' hole='true' xtiled='true' ytiled='true'.
struct TDrawInfo {
  CDuiString sDrawString;
  CDuiString sImageName;
  CDuiString sResType;
  RECT rcDest;
  bool bDestSet = false;
  RECT rcSource;
  RECT rcCorner;
  DWORD dwMask = 0;
  BYTE uFade = 255;
  bool bHole = false;
  bool bTiledX = false;
  bool bTiledY = false;
  void Parse(const char* description, const char* modify = nullptr);
};

class CRenderEngine {
 public:
  static DWORD AdjustAlpha(DWORD argb, int alpha);
  static void DrawColor(HDC hDC, const RECT& rc, DWORD color);
  static void DrawRect(HDC hDC, const RECT& rc, int size, DWORD color, int round = 0);
  // Draws `text` with font `font` of the paint manager (-1: its default font).
  static void DrawText(HDC hDC, CPaintManagerUI* pManager, const RECT& rc, const char* text, DWORD color, int font,
                       UINT style);
  static SIZE GetTextSize(CPaintManagerUI* pManager, const char* text, int font);
  // Text with markup ("{b}", "{a}", "<i>" ...): drawn as its plain text, in one colour and font.
  static void DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, const RECT& rc, const char* text, DWORD color, int font,
                           UINT style);
  static std::string HtmlPlainText(const std::string& text);
  // The image core: the source part of the image into rcItem; `corner` keeps the corners
  // unscaled, `hole` leaves the centre out, the tiled flags repeat the centre instead of
  // stretching it. Only what lies in rcPaint is drawn.
  static void DrawImage(HDC hDC, const UiImage& image, const RECT& rcItem, const RECT& rcPaint, const RECT& rcSource,
                        const RECT& rcCorner, BYTE alpha, bool hole, bool xtiled, bool ytiled);
  static bool DrawImageInfo(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                            const TDrawInfo& info);
  // Parses and draws an image description. False when there is nothing to draw or the image
  // cannot be loaded.
  static bool DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                              const char* image, const char* modify = nullptr);
  // The colour-changed form: with `on` not 0 every visible pixel of the image takes the colour
  // `color` (red in bits 0-7, blue in bits 8-15, green in bits 16-23) at `level`/255 of the
  // image's own alpha; with `on` 0 it is the plain form.
  static bool DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                              const char* image, const char* modify, DWORD color, int level, int on);
  static void FillPie(HDC hDC, const RECT& bounds, double start_deg, double sweep_deg, DWORD color);
  static void FillEllipse(HDC hDC, const RECT& bounds, DWORD color);
  // A copy of `image` tinted as the colour-changed form describes.
  static std::unique_ptr<UiImage> TintImage(const UiImage& image, DWORD color, int level);
};

}  // namespace DuiLib

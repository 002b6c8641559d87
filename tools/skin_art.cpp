// Draws the skin's pictures of the message box and the skin chooser into a skin folder, so that
// a colour change is one edit here. Usage: skin_art <skin folder>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/compact_png.h"

namespace {

struct Rgb {
  double r, g, b;
};
constexpr Rgb Hex(unsigned v) { return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0}; }

constexpr Rgb kBackground = Hex(0x15171C), kText = Hex(0xE8EAED), kAccent = Hex(0x2EC4B6);

bool Write(cairo_surface_t* s, const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  bool ok = kavulo::tools::WriteCompactPng(s, path);
  cairo_surface_destroy(s);
  if (!ok) std::fprintf(stderr, "skin_art: cannot write %s\n", path.c_str());
  return ok;
}

// A calm background of the main window's size: the body colour, lit from one corner by a tint.
bool Background(const std::filesystem::path& path, Rgb tint, double x0, double y0) {
  const int w = 800, h = 572;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, kBackground.r, kBackground.g, kBackground.b);
  cairo_paint(cr);
  cairo_pattern_t* glow = cairo_pattern_create_radial(x0 * w, y0 * h, 0, x0 * w, y0 * h, w * 0.9);
  cairo_pattern_add_color_stop_rgba(glow, 0, tint.r, tint.g, tint.b, 0.28);
  cairo_pattern_add_color_stop_rgba(glow, 1, tint.r, tint.g, tint.b, 0);
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);
  cairo_destroy(cr);
  return Write(s, path);
}

// The main window's own look as a picture: what the chooser's reset brings back.
bool Plain(const std::filesystem::path& path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 800, 572);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, kBackground.r, kBackground.g, kBackground.b);
  cairo_paint(cr);
  cairo_destroy(cr);
  return Write(s, path);
}

// The close cross of the message box's title bar.
bool CloseIcon(const std::filesystem::path& path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, kText.r, kText.g, kText.b);
  cairo_set_line_width(cr, 1.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, 4, 4);
  cairo_line_to(cr, 12, 12);
  cairo_move_to(cr, 12, 4);
  cairo_line_to(cr, 4, 12);
  cairo_stroke(cr);
  cairo_destroy(cr);
  return Write(s, path);
}

// The accent frame drawn over a preset picture under the pointer.
bool PictureHot(const std::filesystem::path& path) {
  const int w = 92, h = 60;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  const double r = 6, x = 1, y = 1, rw = w - 2, rh = h - 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + rw - r, y + r, r, -1.5708, 0);
  cairo_arc(cr, x + rw - r, y + rh - r, r, 0, 1.5708);
  cairo_arc(cr, x + r, y + rh - r, r, 1.5708, 3.14159);
  cairo_arc(cr, x + r, y + r, r, 3.14159, 4.71239);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, kAccent.r, kAccent.g, kAccent.b);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_destroy(cr);
  return Write(s, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skin_art <skin folder>\n");
    return 2;
  }
  const std::filesystem::path skin = argv[1];
  const Rgb tints[6] = {kAccent, Hex(0x3A7BD5), Hex(0x8E5BD6), Hex(0xF2A541), Hex(0xE5484D), Hex(0x5BBF6A)};
  const double corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.5, 0}, {0.5, 1}};
  bool ok = true;
  for (int i = 0; i < 6; ++i)
    ok &= Background(skin / "skinframe" / ("background_" + std::to_string(i + 1) + ".png"), tints[i], corners[i][0],
                     corners[i][1]);
  // What the chooser's reset goes back to: the window's own body colour.
  ok &= Background(skin / "common" / "background.png", kBackground, 0, 0);
  ok &= PictureHot(skin / "skinframe" / "picture_hot.png");
  ok &= CloseIcon(skin / "common" / "msgbox_close.png");
  ok &= Plain(skin / "common" / "background.png");
  return ok ? 0 : 1;
}

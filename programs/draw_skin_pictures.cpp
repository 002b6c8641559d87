// Draws the skin's line icons into PNG files: one picture per icon in the dim text colour and
// one in the bright text colour (hover). Run by the build: draw_skin_pictures <output folder>.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 24;
constexpr double kStroke = 2.0;

struct Colour {
  double r, g, b;
};
constexpr Colour kDim{0x9A / 255.0, 0xA0 / 255.0, 0xA6 / 255.0};
constexpr Colour kBright{0xE8 / 255.0, 0xEA / 255.0, 0xED / 255.0};

using Draw = std::function<void(cairo_t*)>;

void Line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
}

const std::vector<std::pair<std::string, Draw>>& Icons() {
  static const std::vector<std::pair<std::string, Draw>> icons = {
      {"close",
       [](cairo_t* cr) {
         Line(cr, 6, 6, 18, 18);
         Line(cr, 18, 6, 6, 18);
       }},
      {"minimise", [](cairo_t* cr) { Line(cr, 6, 16, 18, 16); }},
      {"maximise", [](cairo_t* cr) { cairo_rectangle(cr, 6, 6, 12, 12); }},
      {"restore",
       [](cairo_t* cr) {
         cairo_rectangle(cr, 5, 9, 10, 10);
         Line(cr, 9, 9, 9, 5);
         Line(cr, 9, 5, 19, 5);
         Line(cr, 19, 5, 19, 15);
         Line(cr, 19, 15, 15, 15);
       }},
      {"back",
       [](cairo_t* cr) {
         Line(cr, 15, 5, 8, 12);
         Line(cr, 8, 12, 15, 19);
       }},
      {"cloud",
       [](cairo_t* cr) {
         cairo_new_sub_path(cr);
         cairo_arc(cr, 8, 14, 4, M_PI / 2, 3 * M_PI / 2);
         cairo_arc(cr, 13, 10, 5, M_PI, 2 * M_PI);
         cairo_arc(cr, 17, 14, 4, 3 * M_PI / 2, M_PI / 2);
         cairo_close_path(cr);
       }},
      {"advisor",
       [](cairo_t* cr) {
         cairo_new_sub_path(cr);
         cairo_arc(cr, 12, 12, 8, 0, 2 * M_PI);
         Line(cr, 12, 12, 12, 7);
         Line(cr, 12, 12, 16, 14);
       }},
      {"skin",
       [](cairo_t* cr) {
         cairo_new_sub_path(cr);
         cairo_arc(cr, 12, 12, 8, 0, 2 * M_PI);
         cairo_stroke(cr);
         cairo_arc(cr, 12, 12, 8, M_PI / 2, 3 * M_PI / 2);
         cairo_close_path(cr);
         cairo_fill(cr);
       }},
      {"settings",
       [](cairo_t* cr) {
         cairo_new_sub_path(cr);
         cairo_arc(cr, 12, 12, 3, 0, 2 * M_PI);
         cairo_new_sub_path(cr);
         cairo_arc(cr, 12, 12, 6.5, 0, 2 * M_PI);
         for (int i = 0; i < 8; ++i) {
           double a = i * M_PI / 4;
           Line(cr, 12 + 6.5 * std::cos(a), 12 + 6.5 * std::sin(a), 12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a));
         }
       }},
  };
  return icons;
}

bool DrawIcon(const std::string& path, const Draw& draw, Colour c) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, c.r, c.g, c.b, 1.0);
  cairo_set_line_width(cr, kStroke);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  draw(cr);
  cairo_stroke(cr);
  cairo_destroy(cr);
  bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_skin_pictures <output folder>\n");
    return 2;
  }
  std::string out = std::string(argv[1]) + "/";
  for (const auto& [name, draw] : Icons()) {
    if (!DrawIcon(out + name + ".png", draw, kDim) || !DrawIcon(out + name + "_hot.png", draw, kBright)) {
      std::fprintf(stderr, "draw_skin_pictures: cannot write %s%s\n", out.c_str(), name.c_str());
      return 1;
    }
  }
  return 0;
}

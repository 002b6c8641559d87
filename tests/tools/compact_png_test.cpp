#include "tools/compact_png.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kavulo::tools {
namespace {

struct Read {
  cairo_format_t format = CAIRO_FORMAT_INVALID;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

Read ReadBack(const std::string& path) {
  Read r;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    r.format = cairo_image_surface_get_format(s);
    r.width = cairo_image_surface_get_width(s);
    r.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < r.height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * stride);
      r.pixels.insert(r.pixels.end(), row, row + r.width);
    }
  }
  cairo_surface_destroy(s);
  return r;
}

// The colour type byte of the PNG header: 3 palette, 2 colour, 6 colour with alpha.
int ColourType(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  char head[26] = {};
  f.read(head, sizeof head);
  return static_cast<unsigned char>(head[25]);
}

struct Case {
  const char* name;
  cairo_format_t format;
  int colours;  // distinct colours drawn; 0: soft edges of partial alphas
  double alpha;
  int expected_colour_type;
};

// The pictures a first frame reads: every one reads back to exactly what cairo's own PNG of it
// reads back to, pixel and format, whether it fits a palette or not.
TEST(CompactPngTest, ReadsBackToWhatCairosOwnPngReadsBackTo) {
  test::TempDir dir;
  const Case cases[] = {
      {"soft edges with alpha", CAIRO_FORMAT_ARGB32, 0, 1.0, 3},
      {"opaque in an alpha format", CAIRO_FORMAT_ARGB32, 40, 1.0, 3},
      {"no alpha channel", CAIRO_FORMAT_RGB24, 40, 1.0, 3},
      {"too many colours", CAIRO_FORMAT_ARGB32, 300, 0.6, 6},
      {"too many colours, opaque", CAIRO_FORMAT_ARGB32, 300, 1.0, 2},
  };
  for (const Case& c : cases) {
    const int w = 320, h = 40;
    cairo_surface_t* s = cairo_image_surface_create(c.format, w, h);
    cairo_t* cr = cairo_create(s);
    if (c.colours == 0) {
      cairo_set_source_rgba(cr, 0.18, 0.77, 0.71, 1.0);
      cairo_set_line_width(cr, 3);
      cairo_arc(cr, 60, 20, 15, 0, 2 * M_PI);
      cairo_stroke(cr);
      cairo_set_source_rgba(cr, 0.9, 0.2, 0.1, 0.5);
      cairo_rectangle(cr, 100.5, 5.5, 80, 20);
      cairo_fill(cr);
    } else {
      for (int x = 0; x < w; ++x) {
        const double level = (x % c.colours) / static_cast<double>(c.colours);
        cairo_set_source_rgba(cr, level, 1.0 - level, 0.5, c.alpha);
        cairo_rectangle(cr, x, 0, 1, h);
        cairo_fill(cr);
      }
    }
    cairo_destroy(cr);
    const std::string compact = (dir / "compact.png").string(), plain = (dir / "plain.png").string();
    ASSERT_TRUE(WriteCompactPng(s, compact)) << c.name;
    ASSERT_EQ(cairo_surface_write_to_png(s, plain.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
    EXPECT_EQ(ColourType(compact), c.expected_colour_type) << c.name;
    const Read a = ReadBack(compact), b = ReadBack(plain);
    ASSERT_EQ(a.width, w) << c.name;
    EXPECT_EQ(a.format, b.format) << c.name;
    EXPECT_EQ(a.height, b.height) << c.name;
    EXPECT_TRUE(a.pixels == b.pixels) << c.name;
  }
}

TEST(CompactPngTest, SaysWhenTheFileCannotBeWritten) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  EXPECT_FALSE(WriteCompactPng(s, "/nonexistent-folder/picture.png"));
  cairo_surface_destroy(s);
}

}  // namespace
}  // namespace kavulo::tools

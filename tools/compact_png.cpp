#include "tools/compact_png.h"

#include <cairo.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace kavulo::tools {
namespace {

// What cairo's PNG holds for a premultiplied pixel: its colour divided by its alpha, rounded.
uint32_t Unpremultiplied(uint32_t argb, bool alpha) {
  const uint32_t a = alpha ? argb >> 24 : 0xFF;
  if (a == 0) return 0;
  auto channel = [a](uint32_t c) { return a == 0xFF ? c : (c * 255 + a / 2) / a; };
  return a << 24 | channel((argb >> 16) & 0xFF) << 16 | channel((argb >> 8) & 0xFF) << 8 | channel(argb & 0xFF);
}

bool WritePalettePng(const std::string& path, int width, int height, bool alpha, const std::vector<uint8_t>& pixels,
                     const std::map<uint32_t, uint8_t>& index) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours(index.size());
  std::vector<png_byte> opacity(index.size());
  for (const auto& [argb, i] : index) {
    colours[i] = {static_cast<png_byte>(argb >> 16), static_cast<png_byte>(argb >> 8), static_cast<png_byte>(argb)};
    opacity[i] = static_cast<png_byte>(argb >> 24);
  }
  png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  if (alpha) png_set_tRNS(png, info, opacity.data(), static_cast<int>(opacity.size()), nullptr);
  png_write_info(png, info);
  // The rows are the palette indices, one byte a pixel.
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace

bool WriteCompactPng(cairo_surface_t* surface, const std::string& path) {
  cairo_surface_flush(surface);
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if ((format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) || !data || width <= 0 || height <= 0)
    return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  // As cairo writes it: an alpha channel only where a pixel is not opaque.
  bool alpha = false;
  for (int y = 0; y < height && format == CAIRO_FORMAT_ARGB32 && !alpha; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
    for (int x = 0; x < width && !alpha; ++x) alpha = (row[x] >> 24) != 0xFF;
  }
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  std::map<uint32_t, uint8_t> index;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
    for (int x = 0; x < width; ++x) {
      const uint32_t colour = Unpremultiplied(row[x], alpha);
      auto it = index.find(colour);
      if (it == index.end()) {
        // More colours than a palette holds: the full-colour PNG, as cairo writes it.
        if (index.size() == 256) return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
        it = index.emplace(colour, static_cast<uint8_t>(index.size())).first;
      }
      pixels.push_back(it->second);
    }
  }
  return WritePalettePng(path, width, height, alpha, pixels, index);
}

}  // namespace kavulo::tools

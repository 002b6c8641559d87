// Picture decoding beyond the PNG reader of the raster canvas: JPG, BMP, GIF (and PNG) through
// the stb_image library.
#include <stb_image.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/core/files.h"
#include "platform/core/trace.h"
#include "platform/ui/render.h"

namespace DuiLib {
namespace {

struct StbFree {
  void operator()(void* p) const { stbi_image_free(p); }
};

// RGBA bytes as premultiplied ARGB; pixels of exactly the opaque colour `mask` become clear.
std::unique_ptr<UiImage> FromRgba(const unsigned char* rgba, int width, int height, DWORD mask) {
  auto img = std::make_unique<UiImage>();
  img->width = width;
  img->height = height;
  img->pixels.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < img->pixels.size(); ++i) {
    const unsigned char* q = rgba + i * 4;
    uint32_t a = q[3];
    uint32_t r = q[0] * a / 255, g = q[1] * a / 255, b = q[2] * a / 255;
    uint32_t p = a << 24 | r << 16 | g << 8 | b;
    if (mask != 0 && a == 0xFF && (p | 0xFF000000u) == (mask | 0xFF000000u)) p = 0;
    if ((p >> 24) != 0xFF) img->alpha = true;
    img->pixels[i] = p;
  }
  return img;
}

bool IsPng(const std::string& bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}

bool IsGif(const std::string& bytes) { return bytes.size() >= 6 && std::memcmp(bytes.data(), "GIF8", 4) == 0; }

// How many frames a GIF's blocks describe, counted up to `limit` + 1 from the block structure
// alone (nothing is decoded); a broken block ends the count, as it ends the decoding.
long long CountGifFrames(std::string_view b, long long limit) {
  if (b.size() < 13) return 0;
  auto byte = [&](size_t at) { return static_cast<uint8_t>(b[at]); };
  auto colour_table = [](uint8_t flags) -> size_t { return flags & 0x80 ? size_t{3} << ((flags & 7) + 1) : 0; };
  size_t i = 13 + colour_table(byte(10));
  auto skip_sub_blocks = [&] {
    while (i < b.size()) {
      const uint8_t n = byte(i++);
      if (n == 0) return true;
      i += n;
    }
    return false;
  };
  long long frames = 0;
  while (i < b.size() && frames <= limit) {
    const uint8_t tag = byte(i++);
    if (tag == 0x21) {  // extension: label, then data blocks
      if (++i > b.size() || !skip_sub_blocks()) break;
    } else if (tag == 0x2C) {  // image: descriptor, colour table, code size, data blocks
      if (i + 9 > b.size()) break;
      i += 9 + colour_table(byte(i + 8)) + 1;
      ++frames;
      if (!skip_sub_blocks()) break;
    } else {
      break;  // the trailer, or no block at all
    }
  }
  return frames;
}

const stbi_uc* Bytes(const std::string& s) { return reinterpret_cast<const stbi_uc*>(s.data()); }

// The file's bytes when its header names a picture within the cap.
std::optional<std::string> ReadPicture(const std::string& path, UiImage::Check* check, int* w, int* h) {
  auto bytes = kavulo::ReadWholeFile(path);
  if (!bytes || bytes->size() > static_cast<size_t>(INT32_MAX)) {
    *check = UiImage::Check::Unreadable;
    return std::nullopt;
  }
  int comp = 0;
  if (!stbi_info_from_memory(Bytes(*bytes), static_cast<int>(bytes->size()), w, h, &comp) || *w <= 0 || *h <= 0) {
    *check = UiImage::Check::NotAPicture;
    return std::nullopt;
  }
  if (static_cast<long long>(*w) * *h > kMaxImagePixels) {
    *check = UiImage::Check::TooLarge;
    return std::nullopt;
  }
  *check = UiImage::Check::Ok;
  return bytes;
}

}  // namespace

UiImage::Check UiImage::CheckPicture(const std::string& path, int* width, int* height) {
  Check check;
  int w = 0, h = 0;
  ReadPicture(path, &check, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
  return check;
}

std::unique_ptr<UiImage> UiImage::Load(const std::string& path, DWORD mask) {
  Check check;
  int w = 0, h = 0;
  auto bytes = ReadPicture(path, &check, &w, &h);
  if (!bytes) {
    if (check == Check::TooLarge) kavulo::DebugTrace("picture %s is %dx%d pixels, above the cap", path.c_str(), w, h);
    return nullptr;
  }
  // PNG stays with the raster canvas's own reader, so a PNG looks the same however it is loaded.
  if (IsPng(*bytes)) return LoadPng(path, mask);
  int comp = 0;
  std::unique_ptr<stbi_uc, StbFree> rgba(
      stbi_load_from_memory(Bytes(*bytes), static_cast<int>(bytes->size()), &w, &h, &comp, 4));
  if (!rgba) return nullptr;
  auto img = FromRgba(rgba.get(), w, h, mask);
  img->name = path;
  return img;
}

bool UiImage::LoadFrames(const std::string& path, std::vector<std::unique_ptr<UiImage>>* frames,
                         std::vector<int>* delays_ms) {
  Check check;
  int w = 0, h = 0;
  auto bytes = ReadPicture(path, &check, &w, &h);
  if (!bytes) return false;
  std::vector<std::unique_ptr<UiImage>> out;
  std::vector<int> delays;
  if (!IsGif(*bytes)) {
    auto img = Load(path);
    if (!img) return false;
    out.push_back(std::move(img));
    delays.push_back(0);
  } else {
    // Every frame is decoded at the full picture size: the cap is checked before any is.
    const long long fit = kMaxImagePixels / (static_cast<long long>(w) * h);
    if (CountGifFrames(*bytes, fit) > fit) {
      kavulo::DebugTrace("animation %s has more than %lld frames of %dx%d pixels, above the cap", path.c_str(), fit, w,
                         h);
      return false;
    }
    int* raw_delays = nullptr;
    int count = 0, comp = 0;
    std::unique_ptr<stbi_uc, StbFree> rgba(stbi_load_gif_from_memory(Bytes(*bytes), static_cast<int>(bytes->size()),
                                                                     &raw_delays, &w, &h, &count, &comp, 4));
    std::unique_ptr<int, StbFree> delay_holder(raw_delays);
    if (!rgba || count <= 0) return false;
    if (static_cast<long long>(w) * h * count > kMaxImagePixels) {
      kavulo::DebugTrace("animation %s has %d frames of %dx%d pixels, above the cap", path.c_str(), count, w, h);
      return false;
    }
    const size_t frame_bytes = static_cast<size_t>(w) * h * 4;
    for (int i = 0; i < count; ++i) {
      auto img = FromRgba(rgba.get() + frame_bytes * i, w, h, 0);
      img->name = path;
      out.push_back(std::move(img));
      delays.push_back(raw_delays ? raw_delays[i] : 0);
    }
  }
  if (frames) *frames = std::move(out);
  if (delays_ms) *delays_ms = std::move(delays);
  return true;
}

}  // namespace DuiLib

#include "platform/ui/icons.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace DuiLib {
namespace {
std::mutex g_icons_mu;
std::map<UINT, std::vector<UiImage>>& Pictures() {
  static std::map<UINT, std::vector<UiImage>> pictures;
  return pictures;
}
}  // namespace

void SetIconPictures(UINT id, std::vector<UiImage> sizes) {
  std::lock_guard lock(g_icons_mu);
  if (sizes.empty())
    Pictures().erase(id);
  else
    Pictures()[id] = std::move(sizes);
}

std::vector<UiImage> IconPictures(UINT id) {
  std::lock_guard lock(g_icons_mu);
  auto it = Pictures().find(id);
  return it == Pictures().end() ? std::vector<UiImage>{} : it->second;
}

std::vector<uint32_t> StraightArgb(const UiImage& image) {
  std::vector<uint32_t> out;
  out.reserve(image.pixels.size());
  for (uint32_t p : image.pixels) {
    const uint32_t a = p >> 24;
    auto un = [a](uint32_t c) { return a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0; };
    out.push_back((a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF));
  }
  return out;
}

}  // namespace DuiLib

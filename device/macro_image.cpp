#include "device/macro_image.h"

#include "device/helpers.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

void Put16(std::vector<uint8_t>& image, size_t at, uint32_t value) {
  image[at] = static_cast<uint8_t>(value & 0xFF);
  image[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

std::vector<MacroImageEvent> ReadMacroEvents(const Json::Value& info, const std::string& folder) {
  const std::string guid = JsonString(info, "Guid");
  if (!IsSafeFileName(guid)) {
    DebugTrace("macro with an unusable Guid \"%s\" counts no events", guid.c_str());
    return {};
  }
  const Json::Value file = ReadJsonFile(folder + guid + ".mac");
  const Json::Value& events = JsonArray(file, "Events");
  std::vector<MacroImageEvent> out(events.size());
  for (Json::ArrayIndex j = 0; j < events.size(); ++j) ParseMacroImageEvent(events[j], out[j].data());
  return out;
}

}  // namespace

std::optional<MacroSet> LoadMacroSet(std::span<const int> list, const std::string& folder) {
  const Json::Value library = ReadJsonFile(folder + "krevo_macro.config");
  if (library.isNull()) return std::nullopt;
  const Json::Value& infos = JsonArray(library, "MacroInfo");
  MacroSet set;
  set.macros.reserve(list.size());
  for (int index : list) {
    const Json::Value& info = index >= 0 ? JsonAt(infos, static_cast<size_t>(index)) : Json::Value::nullSingleton();
    set.macros.push_back(ReadMacroEvents(info, folder));
  }
  return set;
}

uint64_t MacroImage::Length(const MacroSet& set) {
  uint64_t length = kHeaderSize;
  for (const auto& m : set.macros) length += 6 + 4 * uint64_t{m.size()};
  return length;
}

std::vector<uint8_t> MacroImage::Build(const MacroSet& set) {
  const uint64_t length = Length(set);
  if (length > kMaxLength) return {};
  std::vector<uint8_t> image(length, 0);
  Put16(image, 0, kSignature);
  Put16(image, 2, static_cast<uint32_t>(length));
  Put16(image, 4, static_cast<uint32_t>(set.macros.size()));
  size_t position = kHeaderSize + 2 * set.macros.size();
  for (size_t k = 0; k < set.macros.size(); ++k) {
    const auto& events = set.macros[k];
    Put16(image, kHeaderSize + 2 * k, static_cast<uint32_t>(position));
    Put16(image, position, static_cast<uint32_t>(events.size()));
    for (size_t j = 0; j < events.size(); ++j) {
      std::copy(events[j].begin(), events[j].end(), image.begin() + static_cast<std::ptrdiff_t>(position + 4 + 4 * j));
    }
    position += 4 + 4 * events.size();
  }
  return image;
}

}  // namespace kavulo

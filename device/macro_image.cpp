#include "device/macro_image.h"

#include <algorithm>
#include <new>

#include "device/device_records.h"
#include "device/macro_files.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

void Put16(std::vector<uint8_t>& image, size_t at, uint32_t value) {
  image[at] = static_cast<uint8_t>(value & 0xFF);
  image[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

std::vector<MacroImageEvent> ReadMacroEvents(const MacroLibraryEntry& entry, const std::string& folder) {
  std::optional<MacroFile> file = ReadMacroFile(folder, entry.guid);
  std::vector<MacroImageEvent> out;
  if (!file) return out;
  out.reserve(file->events.size());
  for (const MacroEvent& e : file->events) out.push_back(ToImageEvent(e));
  return out;
}

}  // namespace

MacroImageEvent ToImageEvent(const MacroEvent& e) {
  return {static_cast<uint8_t>(e.delay_ms & 0xFF), static_cast<uint8_t>(e.delay_ms >> 8),
          static_cast<uint8_t>((e.type & 0x7F) | (e.press ? 0x80 : 0)), static_cast<uint8_t>(e.button & 0xFF)};
}

std::optional<MacroSet> LoadMacroSet(std::span<const int> list, const std::string& folder) {
  const MacroLibrary library = ReadMacroLibrary(folder);
  if (!library.found) return std::nullopt;
  MacroSet set;
  set.macros.reserve(list.size());
  for (int index : list) {
    const bool known = index >= 0 && static_cast<size_t>(index) < library.entries.size();
    set.macros.push_back(known ? ReadMacroEvents(library.entries[static_cast<size_t>(index)], folder)
                               : std::vector<MacroImageEvent>{});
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

int UploadMacroList(DeviceRecordIo& io, std::span<const int> list, const std::string& folder) {
  const std::optional<MacroSet> set = LoadMacroSet(list, folder);
  if (!set || list.empty()) return io.UploadMacroImage({});
  const uint64_t length = MacroImage::Length(*set);
  if (length > MacroImage::kMaxLength) return io.CheckMacrosFit(static_cast<uint32_t>(length));
  std::vector<uint8_t> image;
  try {
    image = MacroImage::Build(*set);
  } catch (const std::bad_alloc&) {
    DebugTrace("no memory for a macro image of %llu bytes", static_cast<unsigned long long>(length));
    return kDeviceWriteFailed;
  }
  return io.UploadMacroImage(image);
}

int MacroListFits(DeviceRecordIo& io, std::span<const int> list, const std::string& folder) {
  const std::optional<MacroSet> set = LoadMacroSet(list, folder);
  const uint64_t length = set ? MacroImage::Length(*set) : 0;
  const int too_large = io.CheckMacrosFit(static_cast<uint32_t>(std::min<uint64_t>(length, UINT32_MAX)));
  if (!set || list.empty()) return 0;
  return too_large == 0 ? 1 : 0;
}

bool ParseMacroImageEvent(const Json::Value& event, uint8_t out[4]) {
  const MacroImageEvent bytes = ToImageEvent(ReadMacroEvent(event));
  std::copy(bytes.begin(), bytes.end(), out);
  return event.isObject();
}

}  // namespace kavulo

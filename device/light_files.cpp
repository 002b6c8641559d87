#include "device/light_files.h"

#include <algorithm>

#include "device/device_identity.h"
#include "device/json_access.h"
#include "device/json_file.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {

namespace LJ = LightJson;

int BuiltInLightCount(int device_kind) {
  switch (device_kind) {
    case DeviceTypeKeyboard:
      return 16;
    case DeviceTypeMouse:
    case DeviceTypeReceiverMouse:
      return 9;
    case DeviceTypePad:
      return 10;
    case DeviceTypeHeadset:
      return 5;
    case DeviceTypeHub:
      return 6;
    default:
      return 0;
  }
}

std::vector<LightNameEntry> ReadLightNames(const Json::Value& defaults, const char* key, size_t d) {
  std::vector<LightNameEntry> out;
  const Json::Value& list = JsonAt(JsonArray(defaults, key), d);
  if (!list.isArray()) return out;
  out.reserve(list.size());
  for (const Json::Value& e : list) out.push_back({JsonString(e, LJ::kLightName), JsonBool(e, LJ::kVisible)});
  return out;
}

std::vector<LightLibraryEntry> ReadLightLibraryEntries(const Json::Value& library, size_t d) {
  std::vector<LightLibraryEntry> out;
  const Json::Value& list = JsonAt(JsonArray(library, LJ::kLightInfo), d);
  if (!list.isArray()) return out;
  // Positions are effect numbers: an element that is no object still holds its place.
  for (const Json::Value& e : list)
    out.push_back(
        {JsonString(e, LJ::kGuid), JsonString(e, LJ::kLightName), e.isObject() ? e : Json::Value(Json::objectValue)});
  return out;
}

void StoreLightLibraryEntries(Json::Value& library, size_t d, const Json::Value& list) {
  if (!library.isObject()) library = Json::Value(Json::objectValue);
  Json::Value& info = library[LJ::kLightInfo];
  if (!info.isArray()) info = Json::Value(Json::arrayValue);
  info[static_cast<Json::ArrayIndex>(d)] = list;
}

std::string LightFilePath(const std::string& folder, const std::string& guid) {
  if (!IsSafeFileName(guid)) {
    DebugTrace("light effect Guid refused as a file name: '%s'", guid.c_str());
    return {};
  }
  return folder + guid + kLightFileSuffix;
}

LightEffectStep ReadLightStep(const Json::Value& v) {
  LightEffectStep s;
  const auto byte = [&v](const char* key) { return static_cast<uint8_t>(JsonInt(v, key)); };
  s.kind = byte("LEDREGMode");
  s.brightness = byte("LEDBrightness");
  s.speed = byte("LEDSpeed");
  s.direction = JsonBool(v, "LEDDirection") ? 1 : 0;
  s.colour_cycle = JsonBool(v, "LEDMultiColor") ? 1 : 0;
  s.red = byte("red");
  s.green = byte("green");
  s.blue = byte("blue");
  s.time = JsonInt(v, "Time");
  s.cyle = JsonInt(v, "Cyle");
  return s;
}

int ReadLightStepRepeat(const Json::Value& step) { return JsonInt(step, "CyleTime"); }

Json::Value LightStepJson(const LightEffectStep& s, int repeat) {
  Json::Value v(Json::objectValue);
  v["ActualCyle"] = 0;
  v["Cyle"] = s.cyle;
  v["CyleTime"] = repeat;
  v["LEDBrightness"] = s.brightness;
  v["LEDDirection"] = s.direction != 0;
  v["LEDMultiColor"] = s.colour_cycle != 0;
  v["LEDREGMode"] = s.kind;
  v["LEDSpeed"] = s.speed;
  v["Time"] = s.time;
  v["blue"] = s.blue;
  v["green"] = s.green;
  v["red"] = s.red;
  return v;
}

std::optional<LightFile> ReadLightFile(const std::string& folder, const std::string& guid) {
  const std::string path = LightFilePath(folder, guid);
  if (path.empty()) return std::nullopt;
  const Json::Value doc = ReadJsonFile(path);
  LightFile file{guid, JsonString(doc, LJ::kLightName), {}};
  for (const Json::Value& step : JsonArray(doc, LJ::kLEDEffectList)) file.steps.push_back(step);
  return file;
}

Json::Value LightFileJson(const LightFile& file) {
  Json::Value doc(Json::objectValue);
  doc[LJ::kGuid] = file.guid;
  doc[LJ::kLightName] = file.name;
  if (!file.steps.empty()) {
    Json::Value& list = doc[LJ::kLEDEffectList] = Json::Value(Json::arrayValue);
    for (const Json::Value& step : file.steps) list.append(step);
  }
  return doc;
}

bool WriteLightFile(const std::string& folder, const LightFile& file) {
  const std::string path = LightFilePath(folder, file.guid);
  if (path.empty()) return false;
  return ReplaceJsonFile(path, LightFileJson(file));
}

}  // namespace kavulo

namespace kavulo {

namespace {
constexpr int kBrightnessPositions[] = {7, 14, 22, 29};
constexpr int kSpeedPositions[] = {9, 19, 29};

template <size_t N>
int PositionOf(const int (&positions)[N], int level) {
  return level >= 0 && static_cast<size_t>(level) < N ? positions[level] : positions[0];
}
template <size_t N>
int LevelAt(const int (&positions)[N], int position) {
  for (size_t i = 1; i < N; ++i)
    if (positions[i] == position) return static_cast<int>(i);
  return 0;
}
template <size_t N>
int Snap(const int (&positions)[N], int position) {
  for (int p : positions)
    if (position <= p) return p;
  return positions[N - 1];
}
}  // namespace

int BrightnessSliderPosition(int level) { return PositionOf(kBrightnessPositions, level); }
int SpeedSliderPosition(int level) { return PositionOf(kSpeedPositions, level); }
int BrightnessLevelAt(int position) { return LevelAt(kBrightnessPositions, position); }
int SpeedLevelAt(int position) { return LevelAt(kSpeedPositions, position); }
int SnapBrightnessSlider(int position) { return Snap(kBrightnessPositions, position); }
int SnapSpeedSlider(int position) { return Snap(kSpeedPositions, position); }

}  // namespace kavulo

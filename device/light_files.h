#pragma once
// The lighting effects on disk, one codec for every reader and writer: the device models, the
// software lighting, the function editor, the usage advisor and the cloud.
//
// Names (default data, read only) "krevo_default_light.json": {"DefaultLightName", "AreaLightName",
//   "CustomLightName"}, each an array indexed by the device's profile section d of arrays of
//   {"LightName": text, "visible": bool}. A hidden entry keeps its number.
// Library (user data) "krevo_light.config": {"LightInfo": [per section d: [{"Guid", "LightName",
//   ...}, ...] or null], ...}. Custom effect i of section d is light mode BuiltInLightCount + i.
// Light file (user data) "<Guid>.light": {"Guid", "LEDEffectList": [step, ...] (absent without
//   steps), "LightName"}.
// Step: {"ActualCyle", "Cyle", "CyleTime", "LEDBrightness", "LEDDirection", "LEDMultiColor",
//   "LEDREGMode", "LEDSpeed", "Time", "blue", "green", "red"}; a missing member reads 0 or false,
//   and the flags are read from a boolean or an integer alike.
#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/profile_data.h"

namespace kavulo {

inline constexpr char kDefaultLightFileName[] = "krevo_default_light.json";
inline constexpr char kLightLibraryFileName[] = "krevo_light.config";
inline constexpr char kLightFileSuffix[] = ".light";

namespace LightJson {
inline constexpr char kDefaultLightName[] = "DefaultLightName";
inline constexpr char kAreaLightName[] = "AreaLightName";
inline constexpr char kCustomLightName[] = "CustomLightName";
inline constexpr char kLightInfo[] = "LightInfo";
inline constexpr char kLightName[] = "LightName";
inline constexpr char kVisible[] = "visible";
inline constexpr char kGuid[] = "Guid";
inline constexpr char kLEDEffectList[] = "LEDEffectList";
}  // namespace LightJson

// The built-in light modes of a device kind (DeviceType 1..5); custom effects are numbered after
// them. 0 for any other kind.
int BuiltInLightCount(int device_kind);

// One entry of a name list of the default data.
struct LightNameEntry {
  std::string name;
  bool visible = false;
};
// List `key` of section d of the default-data names document (empty when it has none).
std::vector<LightNameEntry> ReadLightNames(const Json::Value& defaults, const char* key, size_t d);

// One custom effect of the library as it was read; its other members stay in `stored`.
struct LightLibraryEntry {
  std::string guid;
  std::string name;  // empty when the entry has no "LightName"
  Json::Value stored = Json::Value(Json::objectValue);
};
// The entries of section d of a library document (none when the document, its "LightInfo" or
// that element is missing or of another type). An element that is no object keeps its place as an
// entry without Guid or name.
std::vector<LightLibraryEntry> ReadLightLibraryEntries(const Json::Value& library, size_t d);
// "LightInfo"[d] of the library document replaced by `list` (null for none); the rest of the
// document, and the other sections, stay as they are. A document that is no object becomes one.
void StoreLightLibraryEntries(Json::Value& library, size_t d, const Json::Value& list);

// "<folder><Guid>.light", or empty when the Guid is no plain file name (a downloaded entry may
// carry "../"): such an effect opens and writes no file (traced).
std::string LightFilePath(const std::string& folder, const std::string& guid);

// One step, typed.
LightEffectStep ReadLightStep(const Json::Value& step);
// A step's repeat count ("CyleTime", not in the device record).
int ReadLightStepRepeat(const Json::Value& step);
// The twelve members as the editor writes them.
Json::Value LightStepJson(const LightEffectStep& step, int repeat);

struct LightFile {
  std::string guid;
  std::string name;
  std::vector<Json::Value> steps;  // as stored, so members we do not know survive a rewrite
};
// The effect's file: nullopt for a Guid that names no file (traced); a missing, empty or broken
// file is an effect without steps.
std::optional<LightFile> ReadLightFile(const std::string& folder, const std::string& guid);
// The stored form: "LEDEffectList" absent when there are no steps.
Json::Value LightFileJson(const LightFile& file);
// Replaces "<folder><Guid>.light" atomically. False (traced, nothing written) for a Guid that
// names no file or a failed write.
bool WriteLightFile(const std::string& folder, const LightFile& file);

}  // namespace kavulo

namespace kavulo {

// Slider positions of the brightness levels 0..3 (7, 14, 22, 29) and the speed levels 0..2 (9, 19,
// 29) on every lighting page; a level outside the range sits at level 0's position.
int BrightnessSliderPosition(int level);
int SpeedSliderPosition(int level);
// A slider position read back: only the exact positions give the levels above 0.
int BrightnessLevelAt(int position);
int SpeedLevelAt(int position);
// A dragged slider's position snapped to the nearest level position at or above it.
int SnapBrightnessSlider(int position);
int SnapSpeedSlider(int position);

}  // namespace kavulo

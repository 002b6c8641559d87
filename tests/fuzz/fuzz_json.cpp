// The JSON reader and the typed reads every caller goes through, over whatever the text holds;
// then the stored form of what was read.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/json_access.h"
#include "device/json_file.h"
#include "device/macro_image.h"
#include "device/profile_data.h"
#include "device/profile_records.h"

using namespace kavulo;

namespace {

constexpr std::string_view kKeys[] = {"Device", "LightInfo", "Delay",      "Type",      "Button", "Action",
                                      "red",    "KeyList",   "Assignment", "StageDPIs", "value",  ""};

void Walk(const Json::Value& v, int depth) {
  if (depth > 8) return;
  for (std::string_view key : kKeys) {
    (void)JsonInt(v, key);
    (void)JsonUInt(v, key);
    (void)JsonBool(v, key);
    (void)JsonString(v, key);
    (void)JsonArray(v, key);
    (void)JsonMember(v, key);
  }
  uint8_t event[4];
  (void)ParseMacroImageEvent(v, event);
  std::vector<LedEffectEntry> entries(4);
  (void)ParseLedEffectList(v, entries, 6);
  (void)JsonToInt(v);
  (void)JsonToInt64(v);
  (void)JsonToUInt(v);
  (void)JsonToBool(v);
  (void)JsonToDouble(v);
  (void)JsonToString(v);
  if (v.isArray()) {
    for (Json::ArrayIndex i = 0; i < v.size() && i < 16; ++i) Walk(JsonAt(v, i), depth + 1);
    (void)JsonAt(v, v.size() + 3);
  } else if (v.isObject()) {
    int n = 0;
    for (const auto& name : v.getMemberNames()) {
      if (++n > 16) break;
      Walk(JsonMember(v, name), depth + 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JsonFileStatus status;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Json::Value root = ParseJsonFileText(text, &status, "fuzz");
  Walk(root, 0);
  if (status == JsonFileStatus::Ok) {
    // What is written reads back as a document again.
    JsonFileStatus again;
    (void)ParseJsonFileText(FormatJsonFileText(root), &again, "fuzz");
    if (again != JsonFileStatus::Ok && again != JsonFileStatus::NotUtf8) __builtin_trap();
  }
  return 0;
}

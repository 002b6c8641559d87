#include "device/colour_options.h"

#include "device/json_access.h"
#include "device/json_file.h"
#include "device/text_convert.h"

namespace kavulo {

namespace CJ = ColourOptionJson;

uint32_t ParseSwatchColour(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return value;
}

SwatchRow ReadSwatchRow(const Json::Value& doc, const char* key, size_t count) {
  SwatchRow row;
  row.colours.resize(count);
  const Json::Value& info = JsonMember(doc, CJ::kInfo);
  const Json::Value& list = JsonArray(info, key);
  for (size_t i = 0; i < count; ++i) {
    const Json::Value& colour = JsonGet(JsonAt(list, i), CJ::kColor);
    if (colour.isString()) row.colours[i] = ParseSwatchColour(colour.asString());
  }
  const Json::Value& selected = JsonGet(info, std::string(key) + CJ::kSelectSuffix);
  if (selected.isNumeric()) row.selected = JsonToInt(selected);
  return row;
}

bool SaveSwatchRows(const std::string& path, const std::vector<SwatchRowValues>& rows) {
  Json::Value doc = ReadJsonFile(path);
  if (!doc.isObject()) doc = Json::Value(Json::objectValue);
  Json::Value& info = doc[CJ::kInfo];
  if (!info.isObject()) info = Json::Value(Json::objectValue);
  for (const SwatchRowValues& row : rows) {
    Json::Value& list = info[row.key];
    if (!list.isArray()) list = Json::Value(Json::arrayValue);
    for (size_t i = 0; i < row.colours.size(); ++i) {
      Json::Value& element = list[static_cast<Json::ArrayIndex>(i)];
      if (!element.isObject()) element = Json::Value(Json::objectValue);
      element[CJ::kColor] = ToHex8(row.colours[i]);
    }
    info[std::string(row.key) + CJ::kSelectSuffix] = row.selected;
  }
  return ReplaceJsonFile(path, doc);
}

}  // namespace kavulo

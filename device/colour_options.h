#pragma once
// The swatch file "color_option_info.config" of the user data folder, shared by three windows:
// {"coloroptioninfo": {"<row>": [{"color": "AARRGGBB"}, ...], "<row>_selectitem": int, ...}}.
// Each writer reads the file just before writing and replaces only its own rows, so the keys of
// the others (and any other member) survive.
#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavulo {

inline constexpr char kColourOptionFileName[] = "color_option_info.config";

namespace ColourOptionJson {
inline constexpr char kInfo[] = "coloroptioninfo";
inline constexpr char kColor[] = "color";
inline constexpr char kSelectSuffix[] = "_selectitem";
// The rows by writer: the function editor's three, the palette dialog's, the synchronised
// lighting window's (spelt as stored).
inline constexpr char kStepRow[] = "coloroption";
inline constexpr char kDefaultRow[] = "defaultcoloroption";
inline constexpr char kAreaRow[] = "areacoloroption";
inline constexpr char kPalletDialogRow[] = "palletDialogcoloroption";
inline constexpr char kDeviceRow[] = "devciecoloroption";
}  // namespace ColourOptionJson

// A stored colour text as an unsigned hexadecimal number: reading stops at the first character
// that is no hex digit; an empty text gives 0; digits beyond 32 bits keep the low 32 bits.
uint32_t ParseSwatchColour(std::string_view text);

// One row as stored: a colour per swatch where the file has one, and the selected swatch.
struct SwatchRow {
  std::vector<std::optional<uint32_t>> colours;
  std::optional<int> selected;
};
// Row `key` of a swatch document with `count` swatches (every colour absent when the document has
// none).
SwatchRow ReadSwatchRow(const Json::Value& doc, const char* key, size_t count);

// What one writer stores of a row: every colour and the selection.
struct SwatchRowValues {
  const char* key;
  std::vector<uint32_t> colours;
  int selected = 0;
};
// Reads the file at `path` (a missing, empty or broken one as empty), sets these rows and writes
// it back whole; a broken file is kept aside first, one that cannot be read is left alone. False
// (traced) when nothing was written.
bool SaveSwatchRows(const std::string& path, const std::vector<SwatchRowValues>& rows);

}  // namespace kavulo

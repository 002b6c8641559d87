#pragma once
// The user files the on-board write and the profile apply benchmarks start from: a library of
// three macros of eight key events, and game-mode documents whose first keys use them.
#include <json/json.h>

#include <functional>
#include <string>

#include "device/json_file.h"
#include "device/key_tables.h"
#include "device/keyboard_records.h"

namespace kavulo::bench {

// "krevo_macro.config" naming three macros, each with its ".mac" file in the user folder.
inline void WriteMacroLibrary(const std::string& user) {
  Json::Value library;
  for (int m = 0; m < 3; ++m) {
    const std::string guid = "bench_macro_" + std::to_string(m);
    library["MacroInfo"][m]["Guid"] = guid;
    library["MacroInfo"][m]["MacroName"] = guid;
    Json::Value file;
    for (int e = 0; e < 8; ++e) {
      Json::Value& event = file["Events"][e];
      event["Action"] = e % 2 ? "up" : "down";
      event["Button"] = 4 + e / 2;
      event["Type"] = 10;
      event["Delay"] = "20";
    }
    WriteJsonFile(user + guid + ".mac", file);
  }
  WriteJsonFile(user + "krevo_macro.config", library);
}

// A section's "KeyList" of `keys` keys: the first three hold the macros (a different one per game
// mode), the others their default.
inline void FillKeyList(Json::Value& section, int game_mode, int keys, const std::function<KeyCode(int)>& default_of) {
  for (int k = 0; k < keys; ++k) {
    const KeyCode def = default_of(k);
    const KeyCode now = k < 3 ? KeyCode{0x70, static_cast<uint8_t>((k + game_mode) % 3), 0} : def;
    section["KeyList"][k]["Assignment"] = static_cast<Json::UInt>(PackKeyAssignment(now));
    section["KeyList"][k]["DefaultAssignment"] = static_cast<Json::UInt>(PackKeyAssignment(def));
  }
}

// The keyboard's default of a key: its code in the key table.
inline KeyCode KeyboardDefault(int k) { return KeyboardKeyCodes[static_cast<size_t>(k)]; }

}  // namespace kavulo::bench

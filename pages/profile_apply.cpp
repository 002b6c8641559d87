#include "pages/profile_apply.h"

#include <map>

#include "device/json_access.h"
#include "device/json_file.h"
#include "device/key_tables.h"
#include "device/keyboard_device.h"
#include "device/macro_files.h"
#include "device/mouse_device.h"
#include "device/mouse_pad_device.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

namespace PJ = ProfileJson;
using GameModeListJson::kGameModes;
using GameModeListJson::kGameUuid;
using What = ProfileWrite::What;
using Notice = ProfileApplyOutcome::Notice;

constexpr char kDefaultProfile[] = "Default_Game1.json";
constexpr char kDefaultLibraryProfile[] = "DefaultQ740Game.json";
constexpr char kGameLibraryList[] = "krevo_gm_Q740.config";
constexpr char kLibrarySelection[] = "GmHardwareSelectIndex";
constexpr int kDpiStageCount = 5;

// The document at `path`. A missing one (or one that does not parse, which is kept aside) is
// replaced by the default document, which is written to `path`; null when both are missing.
Json::Value ReadOrSeedDocument(const std::string& path, const std::string& default_path) {
  Json::Value doc = path.empty() ? Json::Value() : ReadJsonFile(path);
  if (!doc.isNull()) return doc;
  Json::Value fallback = ReadJsonFile(default_path);
  if (fallback.isNull() || path.empty()) return fallback;
  FileLock lock(path);
  JsonFileStatus status = JsonFileStatus::Ok;
  doc = ReadJsonFileEx(path, &status);
  if (!doc.isNull()) return doc;  // another writer made it meanwhile
  // A file that is there but cannot be read is left alone; the default serves this apply only.
  if (status != JsonFileStatus::Unreadable) ReplaceJsonFile(path, fallback);
  return fallback;
}

const Json::Value& SectionOf(const Json::Value& doc, int d) {
  return JsonAt(JsonArray(doc, PJ::kDevice), static_cast<size_t>(d));
}

// "Device"[d] of the document; a missing one is taken from the default document and stored into
// the document at `path`. Null when neither has one.
Json::Value SectionOrDefault(const Json::Value& doc, const std::string& path, int d, const std::string& default_path) {
  Json::Value section = SectionOf(doc, d);
  if (!section.isNull()) return section;
  section = SectionOf(ReadJsonFile(default_path), d);
  if (section.isNull() || path.empty()) return section;
  CBasicProfiledata writer;
  writer.SetDeviceIndex(d);
  writer.WriteDevice(section, path);
  return section;
}

void Record(ProfileApplyOutcome& out, What what, int slot, int result) {
  const bool written = what == What::kMacroImage ? result == 0 : result == kDeviceOk;
  if (!written) DebugTrace("profile apply: write %d of slot %d failed (%d)", static_cast<int>(what), slot, result);
  out.writes.push_back({what, slot, result, written});
}

// What the keyboard and the mouse do differently in the two passes.
struct TwoPassKind {
  // Fills the kind's block from a game mode's section and writes it into slot i.
  std::function<std::optional<int>(int i, const Json::Value& section)> write_block;
  std::function<int(const std::vector<int>& list)> macros_fit;
  // The mouse numbers the second pass's macros on from the first pass's list; the keyboard
  // starts a list of its own (and both upload the first pass's list).
  bool second_pass_continues = false;
};

ProfileApplyOutcome ApplyTwoPass(CZolvarisUSBDevice& device, DeviceUse& use, const ProfileApplyInputs& in, int d,
                                 const TwoPassKind& kind) {
  ProfileApplyOutcome out;
  out.model_name = in.model_name;
  const auto onboard = use.Run([&] { return device.HasOnboardProfiles(); });
  if (!onboard) {
    out.stopped = true;
    return out;
  }
  const int count = static_cast<int>(in.game_mode_stems.size());
  const size_t macro_count = CountLibraryMacros(in.user_folder);
  const std::string default_path = in.default_folder + kDefaultProfile;

  // Pass 1: the blocks, and the macros the key lists use.
  MacroNumbering uploaded;
  std::optional<int> first_written;
  for (int i = 0; i < count; ++i) {
    const std::string path = GameModeDocumentPath(in.user_folder, in.game_mode_stems[static_cast<size_t>(i)]);
    const Json::Value doc = ReadOrSeedDocument(path, default_path);
    if (doc.isNull()) {
      DebugTrace("profile apply: no document for game mode %d and no default; nothing more sent", i);
      out.notice = Notice::kMissingDefaults;
      return out;
    }
    const Json::Value section = SectionOrDefault(doc, path, d, default_path);
    const Json::Value& keys = JsonArray(section, PJ::kKeyList);
    if (keys.isNull()) continue;  // no section, or a section without keys: skipped
    BuildKeyList(keys, macro_count, &uploaded);
    const std::optional<int> r = kind.write_block(i, section);
    if (!r) {
      out.stopped = true;
      return out;
    }
    Record(out, What::kProfileBlock, i, *r);
    if (!first_written) first_written = i;
    if (!*onboard) break;
  }

  // Pass 2: the key tables. Without on-board profiles every table lands in profile 0, so only the
  // game mode whose block went there is written, and its macros match the image.
  MacroNumbering own_list;
  MacroNumbering& numbering = kind.second_pass_continues ? uploaded : own_list;
  // The list only grows, so one question per length of it is enough.
  std::map<size_t, bool> fits_by_length;
  bool gone = false;
  const auto fits = [&]() -> bool {
    const size_t length = uploaded.list().size();
    if (auto it = fits_by_length.find(length); it != fits_by_length.end()) return it->second;
    const std::optional<int> r = use.Run([&] { return kind.macros_fit(uploaded.list()); });
    gone = gone || !r;
    return fits_by_length[length] = r.value_or(0) == 1;
  };
  for (int i = 0; i < count; ++i) {
    if (!*onboard && i != first_written) continue;
    const std::string path = GameModeDocumentPath(in.user_folder, in.game_mode_stems[static_cast<size_t>(i)]);
    const Json::Value doc = path.empty() ? Json::Value() : ReadJsonFile(path);
    const Json::Value& section = SectionOf(doc, d);
    std::vector<KeyListRecord> list;
    if (!section.isNull()) {
      const Json::Value& keys = JsonArray(section, PJ::kKeyList);
      if (keys.isNull()) continue;
      list = BuildKeyList(keys, macro_count, &numbering, fits);
    }
    const std::optional<int> r = gone ? std::nullopt : use.Run([&] { return device.WriteKeyAssignments(i, list); });
    if (!r) {
      out.stopped = true;
      return out;
    }
    Record(out, What::kKeyTable, i, *r);
  }

  const std::optional<int> r = use.Run([&] { return device.UploadMacros(uploaded.list()); });
  if (!r) {
    out.stopped = true;
    return out;
  }
  Record(out, What::kMacroImage, 0, *r);
  if (*r < 0) {
    out.notice = Notice::kMacroUploadFailed;
  } else if (*r > 0) {
    out.notice = Notice::kMacrosTooLarge;
    out.excess = *r;
  }
  return out;
}

}  // namespace

std::string GameModeDocumentPath(const std::string& folder, const std::string& stem) {
  if (!IsSafeFileName(stem)) {
    DebugTrace("game-mode profile name \"%s\" names no file", stem.c_str());
    return {};
  }
  return folder + stem + ".json";
}

KeyboardSectionValues ReadKeyboardSection(const Json::Value& section) {
  CKeyboardProfiledata data;
  data.UseSection(section);
  KeyboardSectionValues values;
  values.light = data.ReadLightInfo();
  values.keys = KeyboardKeySettings::FromWords(data.ReadSystemStages());
  return values;
}

MouseProfileBlock::Inputs ReadMouseSection(const Json::Value& section) {
  CMouseProfiledata data;
  data.UseSection(section);
  MouseProfileBlock::Inputs inputs;
  inputs.light = data.ReadLightInfo();
  inputs.stages = data.ReadDpiStages();
  inputs.active_stage = data.GetActiveStage();
  inputs.system = MouseSystemSettings::FromWords(data.ReadSystemStages());
  inputs.correct_sets = data.ReadCorrectInfo();
  return inputs;
}

int MacroNumbering::PositionOf(int library_index) {
  for (size_t i = 0; i < list_.size(); ++i) {
    if (list_[i] == library_index) return static_cast<int>(i);
  }
  list_.push_back(library_index);
  return static_cast<int>(list_.size() - 1);
}

std::vector<KeyListRecord> BuildKeyList(const Json::Value& key_list, size_t macro_count, MacroNumbering* numbering,
                                        const std::function<bool()>& fits) {
  std::vector<KeyListRecord> records = ReadKeyListRecords(key_list);
  for (KeyListRecord& r : records) {
    const KeyCode code = AssignmentOf(r);
    if (!IsMacroAssignment(code)) continue;
    if (code.b1 >= macro_count || (fits && !fits())) {
      SetAssignment(r, DefaultAssignmentOf(r));
    } else if (numbering) {
      SetAssignment(r, {code.type, static_cast<uint8_t>(numbering->PositionOf(code.b1)), code.b2});
    }
  }
  return records;
}

ProfileApplyOutcome ApplyKeyboardProfile(CZolvarisKeyboardDevice& device, DeviceUse use, const ProfileApplyInputs& in) {
  const std::optional<int> d = use.Run([&] { return device.profile_data().GetDeviceIndex(); });
  if (!d) return {.stopped = true};
  const auto slot = static_cast<uint8_t>(in.active_slot & 0xFF);
  TwoPassKind kind;
  kind.write_block = [&](int i, const Json::Value& section) {
    const KeyboardSectionValues values = ReadKeyboardSection(section);
    KeyboardProfileBlock block = KeyboardProfileBlock::Build(slot, values.light, values.keys);
    block.SetRepeat(values.keys);
    return use.Run([&] { return device.WriteProfileBlock(i, block); });
  };
  kind.macros_fit = [&](const std::vector<int>& list) { return device.MacrosFit(list); };
  return ApplyTwoPass(device, use, in, *d, kind);
}

ProfileApplyOutcome ApplyMouseProfile(CZolvarisMouseDevice& device, DeviceUse use, const ProfileApplyInputs& in) {
  const std::optional<int> d = use.Run([&] { return device.profile_data().GetDeviceIndex(); });
  if (!d) return {.stopped = true};
  // Cleared once; a game mode whose card is missing keeps the colour of the one before.
  MouseProfileBlock block;
  TwoPassKind kind;
  kind.write_block = [&](int i, const Json::Value& section) {
    MouseProfileBlock::Inputs inputs = ReadMouseSection(section);
    inputs.active_slot = static_cast<uint8_t>(in.active_slot & 0xFF);
    inputs.game_mode_count = static_cast<int>(in.game_mode_stems.size());
    inputs.screen_width = in.screen_width;
    inputs.screen_height = in.screen_height;
    const size_t at = static_cast<size_t>(i);
    const bool card = at < in.card_colours.size() && in.card_colours[at].has_value();
    inputs.indicator_colour = card ? *in.card_colours[at] : block.indicator_colour();
    block = MouseProfileBlock::Build(inputs);
    return use.Run([&] { return device.WriteProfileBlock(i, block); });
  };
  kind.macros_fit = [&](const std::vector<int>& list) { return device.MacrosFit(list); };
  kind.second_pass_continues = true;
  return ApplyTwoPass(device, use, in, *d, kind);
}

ProfileApplyOutcome ApplyPadProfile(CZolvarisMousePadDevice& device, DeviceUse use, const ProfileApplyInputs& in) {
  ProfileApplyOutcome out;
  out.model_name = in.model_name;
  const auto state = use.Run([&] {
    return std::pair{device.HasOnboardProfiles(), device.profile_data().GetDeviceIndex()};
  });
  if (!state) return {.stopped = true};
  const auto [onboard, d] = *state;
  for (size_t i = 0; i < in.game_mode_stems.size(); ++i) {
    const std::string path = GameModeDocumentPath(in.user_folder, in.game_mode_stems[i]);
    const Json::Value doc = path.empty() ? Json::Value() : ReadJsonFile(path);
    if (doc.isNull()) {
      DebugTrace("profile apply: no document for the pad's game mode %zu; nothing more sent", i);
      out.notice = Notice::kMissingDefaults;
      return out;
    }
    const Json::Value& section = SectionOf(doc, d);
    if (section.isNull()) continue;
    CBasicProfiledata data;
    data.UseSection(section);
    const PadProfileBlock block =
        PadProfileBlock::FromLight(static_cast<uint8_t>(in.active_slot & 0xFF), data.ReadLightInfo());
    const int slot = static_cast<int>(i);
    const std::optional<int> r = use.Run([&] { return device.WriteProfileBlock(slot, block); });
    if (!r) {
      out.stopped = true;
      return out;
    }
    Record(out, What::kProfileBlock, slot, *r);
    if (!onboard) break;
  }
  return out;
}

void ApplyOnboardDpiStages(int n, const ProfileApplyInputs& in, const GameLibraryInputs& library, DeviceUse& use,
                           ProfileApplyOutcome& out) {
  const Json::Value list = ReadJsonFile(in.user_folder + kGameLibraryList);
  if (list.isNull() || !library.device) return;
  const std::string stem = JsonString(JsonAt(JsonArray(list, kGameModes), static_cast<size_t>(n)), kGameUuid);
  const std::string path = GameModeDocumentPath(in.user_folder, stem);
  const Json::Value doc = path.empty() ? Json::Value() : ReadJsonFile(path);
  const Json::Value section =
      SectionOrDefault(doc, path, library.section_index, in.default_folder + kDefaultLibraryProfile);
  if (section.isNull()) return;
  const Json::Value& dpi = JsonMember(section, PJ::kDPIStages);
  const int active = JsonInt(dpi, PJ::kStageActive);
  CZolvarisMouseDevice& mouse = *library.device;
  const std::optional<int> current = use.Run([&] { return mouse.GetCurrentProfile(); });
  if (!current) {
    out.stopped = true;
    return;
  }
  if (*current == 0) return;
  const auto write = [&](What what, int slot, auto op) {
    const std::optional<int> r = use.Run(op);
    if (!r) out.stopped = true;
    if (r) Record(out, what, slot, *r);
    return r.has_value();
  };
  for (int s = 0; s < kDpiStageCount; ++s) {
    const unsigned x = JsonUInt(JsonAt(JsonArray(dpi, PJ::kStageDPIs), static_cast<size_t>(s)), "StageDPIX");
    // The sensor's level is the sum of the value's two bytes, passed on unchanged.
    const int level = static_cast<int>((x & 0xFF) + ((x >> 8) & 0xFF));
    if (!write(What::kStageDpi, s, [&] { return mouse.hid_filter().SetStageDpi(s, level); })) return;
  }
  if (!write(What::kActiveStage, 1, [&] { return mouse.hid_filter().SetActiveStage(1); })) return;
  write(What::kActiveStage, active, [&] { return mouse.hid_filter().SetActiveStage(active); });
}

ProfileApplyOutcome ApplyOnboardGameModeProfile(int n, const ProfileApplyInputs& in, const GameLibraryInputs& library,
                                                const Event* stop) {
  ProfileApplyOutcome out;
  out.model_name = in.model_name;
  if (n != library.library_slot || !library.device) return out;
  DeviceUse use(library.gate, stop);
  const Json::Value list = ReadJsonFile(in.user_folder + kGameLibraryList);
  n = JsonInt(list, kLibrarySelection);
  const std::string stem = JsonString(JsonAt(JsonArray(list, kGameModes), static_cast<size_t>(n)), kGameUuid);
  const std::string path = GameModeDocumentPath(in.user_folder, stem);
  const Json::Value doc = ReadOrSeedDocument(path, in.default_folder + kDefaultLibraryProfile);
  if (doc.isNull()) {
    out.notice = Notice::kMissingDefaults;
    return out;
  }
  const int d = library.section_index;
  const Json::Value section = SectionOrDefault(doc, path, d, in.default_folder + kDefaultProfile);
  std::vector<KeyListRecord> keys;
  if (!section.isNull()) {
    const Json::Value& key_list = JsonArray(section, PJ::kKeyList);
    if (key_list.isNull()) return out;
    // The driver plays a macro by its library index, so the keys keep it.
    keys = BuildKeyList(key_list, CountLibraryMacros(in.user_folder), nullptr);
  }
  CZolvarisMouseDevice& mouse = *library.device;
  const std::optional<int> r = use.Run([&] { return mouse.WriteKeyAssignments(n, keys); });
  if (!r) {
    out.stopped = true;
    return out;
  }
  Record(out, What::kKeyTable, n, *r);
  ApplyOnboardDpiStages(n, in, library, use, out);
  return out;
}

ProfileApplyOutcome ApplyDeviceProfile(CZolvarisUSBDevice& device, const std::shared_ptr<DeviceUseGate>& gate,
                                       const ProfileApplyInputs& in, const GameLibraryInputs& library,
                                       const Event* stop) {
  DeviceUse use(gate, stop);
  struct Kind {
    CZolvarisKeyboardDevice* keyboard = nullptr;
    CZolvarisMouseDevice* mouse = nullptr;
    CZolvarisMousePadDevice* pad = nullptr;
    bool driver_mode = false;
  };
  // The object is looked at only under its gate: it may be going away.
  const std::optional<Kind> kind = use.Run([&] {
    Kind k;
    switch (device.GetDeviceType()) {
      case DeviceTypeKeyboard:
        k.keyboard = dynamic_cast<CZolvarisKeyboardDevice*>(&device);
        break;
      case DeviceTypeMouse:
        k.mouse = dynamic_cast<CZolvarisMouseDevice*>(&device);
        k.driver_mode = device.IsDriverMode();
        break;
      case DeviceTypePad:
        k.pad = dynamic_cast<CZolvarisMousePadDevice*>(&device);
        break;
      default:
        break;
    }
    return k;
  });
  if (!kind) return {.stopped = true};
  if (kind->keyboard) return ApplyKeyboardProfile(*kind->keyboard, use, in);
  if (kind->pad) return ApplyPadProfile(*kind->pad, use, in);
  if (kind->mouse && !kind->driver_mode) return ApplyMouseProfile(*kind->mouse, use, in);
  // A mouse in driver mode: the selected mode of the game library, when a device keeps one.
  if (kind->mouse && library.device) {
    const Json::Value list = ReadJsonFile(in.user_folder + kGameLibraryList);
    if (!list.isNull()) return ApplyOnboardGameModeProfile(JsonInt(list, kLibrarySelection), in, library, stop);
  }
  return {};
}

}  // namespace kavulo

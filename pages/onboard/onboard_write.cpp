#include "pages/onboard/onboard_write.h"

#include <algorithm>
#include <functional>
#include <new>

#include "device/hid_command_channel.h"
#include "device/json_access.h"
#include "device/json_file.h"
#include "device/key_tables.h"
#include "device/macro_files.h"
#include "device/macro_image.h"
#include "platform/core/trace.h"

namespace kavulo {
namespace {

namespace PJ = ProfileJson;
using GameModeListJson::kGameModes;
using GameModeListJson::kGameUuid;
using Notice = ProfileApplyOutcome::Notice;
using What = ProfileWrite::What;

constexpr char kSpecialGameModes[] = "krevo_special_gm.config";
constexpr char kSpecialListSelection[] = "SpecialGmSelectIndex";
constexpr int kKeyboardDeviceSection = 0, kMouseDeviceSection = 1;
constexpr uint32_t kKeyMapStride = 512;

// ---- Building, on the window's thread ----

// What differs between the keyboard's and the mouse's keys.
struct KeyRules {
  int section = 0;
  size_t key_count = 0;
  std::function<bool(size_t key)> positioned;
  std::function<KeyCode(size_t key)> default_code;
};

// A game mode whose keys take part in the macro numbering; `written` when its slot is written.
struct SlotDocument {
  int slot = 0;
  bool written = false;
  Json::Value section;
  std::optional<std::vector<KeyListRecord>> keys;  // none: the section has no "KeyList"
};

// The codes a key list puts at the keys that have a position: a macro key carries its macro's
// place in `numbering` (appended when new) while the macro exists, else its "DefaultAssignment";
// a key the list lacks takes its own default code.
std::vector<KeyListRecord> PlaceKeys(const Json::Value& key_list, const KeyRules& rules, size_t macro_count,
                                     MacroNumbering& numbering) {
  std::vector<KeyListRecord> records = ReadKeyListRecords(key_list);
  records.resize(rules.key_count);
  for (size_t k = 0; k < rules.key_count; ++k) {
    if (!rules.positioned(k)) continue;
    KeyListRecord& r = records[k];
    if (JsonGet(JsonAt(key_list, k), PJ::kAssignment).isNull()) {
      SetAssignment(r, rules.default_code(k));
      continue;
    }
    const KeyCode code = AssignmentOf(r);
    if (!IsMacroAssignment(code)) continue;
    if (code.b1 >= macro_count)
      SetAssignment(r, DefaultAssignmentOf(r));
    else
      SetAssignment(r, {code.type, static_cast<uint8_t>(numbering.PositionOf(code.b1)), code.b2});
  }
  return records;
}

bool IsHardwareSlot(int slot, int hardware_count) { return slot >= 0 && slot < hardware_count; }
bool IsSpecialSlot(int slot, int hardware_count) {
  return slot >= kFirstSpecialSlot && slot < kOnboardSlotCount && slot >= hardware_count;
}

// The game modes in numbering order: every hardware game mode, then the selected special one.
// A written slot's document must be there; the others are skipped when they are not.
std::optional<std::vector<SlotDocument>> ReadSlotDocuments(int slot, bool all, const OnboardInputs& in,
                                                           const KeyRules& rules, MacroNumbering& numbering,
                                                           Notice& notice) {
  const size_t macro_count = CountLibraryMacros(in.user_folder);
  const bool special_written = !all && IsSpecialSlot(slot, in.hardware_count);
  std::vector<SlotDocument> docs;
  const auto take = [&](int s, bool written, const std::string& stem) {
    const std::string path = GameModeDocumentPath(in.user_folder, stem);
    const Json::Value doc = path.empty() ? Json::Value() : ReadJsonFile(path);
    if (doc.isNull()) {
      if (!written) {
        DebugTrace("on-board profiles: game mode of slot %d has no document; its macros are not numbered", s);
        return true;
      }
      DebugTrace(all ? "message_text_9_5" : "message_text_9_8");
      notice = Notice::kMissingDefaults;
      return false;
    }
    SlotDocument d{s, written, JsonAt(JsonArray(doc, PJ::kDevice), static_cast<size_t>(rules.section)), {}};
    const Json::Value& keys = JsonArray(d.section, PJ::kKeyList);
    if (!keys.isNull()) d.keys = PlaceKeys(keys, rules, macro_count, numbering);
    docs.push_back(std::move(d));
    return true;
  };
  for (int l = 0; l < in.hardware_count; ++l) {
    const size_t at = static_cast<size_t>(l);
    const std::string stem = at < in.game_mode_stems.size() ? in.game_mode_stems[at] : std::string();
    if (!take(l, all || l == slot, stem)) return std::nullopt;
  }
  const Json::Value specials = ReadJsonFile(in.user_folder + kSpecialGameModes);
  if (specials.isNull()) {
    if (!special_written) return docs;
    DebugTrace("message_text_9_7");
    notice = Notice::kMissingDefaults;
    return std::nullopt;
  }
  const Json::Value& entry =
      JsonAt(JsonArray(specials, kGameModes), static_cast<size_t>(JsonInt(specials, kSpecialListSelection)));
  if (!take(special_written ? slot : kFirstSpecialSlot, special_written, JsonString(entry, kGameUuid)))
    return std::nullopt;
  return docs;
}

// The image of the numbered macros; false (with the notice) when no buffer could be had.
bool AttachMacroImage(OnboardWrite& write, const MacroNumbering& numbering, const std::string& folder, Notice& notice) {
  if (numbering.list().empty()) return true;
  const std::optional<MacroSet> set = LoadMacroSet(numbering.list(), folder);
  if (!set) return true;
  write.macro_length = MacroImage::Length(*set);
  // Too long to be built is too long for any macro memory: the worker tells the user.
  if (write.macro_length > MacroImage::kMaxLength) return true;
  try {
    write.macro_image = MacroImage::Build(*set);
  } catch (const std::bad_alloc&) {
    DebugTrace("on-board profiles: no memory for a macro image of %llu bytes",
               static_cast<unsigned long long>(write.macro_length));
    notice = Notice::kMacroUploadFailed;
    return false;
  }
  return true;
}

// ---- Writing, on the worker ----

// Block 0 is re-sent for its active slot. An image the window never filled (nothing beyond byte 0)
// would overwrite the device's profile 0: then only that byte goes.
bool Filled(std::span<const uint8_t> image) {
  return std::any_of(image.begin() + 1, image.end(), [](uint8_t b) { return b != 0; });
}

bool IsTransportFailure(int r) { return r == kDeviceNoReply || r == kDeviceWriteFailed; }

class OnboardRun {
 public:
  OnboardRun(const OnboardWrite& w, const OnboardChannels& ch, const Event* stop) : w_(w), ch_(ch), stop_(stop) {
    out_.model_name = w.model_name;
  }

  OnboardOutcome Run() {
    uint32_t memory = w_.macro_memory;
    if (HidCommandChannel* c = Channel(); c && !Stopped()) {
      DeviceConfigBlock config;
      const int r = c->ReadConfigBlock(config.bytes.data());
      Note(r);
      if (r == kDeviceOk) {
        out_.config = config;
        if (w_.kind == OnboardKind::kKeyboard) memory = config.macro_memory_size();
      }
    }
    if (w_.macro_length > memory) {
      const uint64_t excess = (w_.macro_length - memory) / 4 + 1;
      DebugTrace("on-board profiles: macro image of %llu bytes, memory %u: nothing written",
                 static_cast<unsigned long long>(w_.macro_length), memory);
      out_.notice = Notice::kMacrosTooLarge;
      out_.excess = static_cast<int>(std::min<uint64_t>(excess, INT32_MAX));
      out_.result = 0;
      return out_;
    }
    if (!Step([](HidCommandChannel& c) { return c.Begin(); })) return out_;
    if (!w_.macro_image.empty()) {
      const uint32_t length = static_cast<uint32_t>(w_.macro_image.size());
      if (!Data(What::kMacroImage, 0, Channel(),
                [&](HidCommandChannel& c) { return c.WriteMacroImage(w_.macro_image.data(), length); }))
        return out_;
    }
    // The key maps and their blocks go to one channel choice.
    HidCommandChannel* c = Channel();
    for (const OnboardWrite::KeyMapWrite& m : w_.key_maps) {
      const uint32_t slot = static_cast<uint32_t>(m.slot);
      if (!Data(What::kKeyTable, m.slot, c,
                [&](HidCommandChannel& ch) { return ch.WriteKeyMap(m.bytes.data(), slot, kKeyMapStride); }))
        return out_;
    }
    for (const OnboardWrite::BlockWrite& b : AdjacentBlocksJoined()) {
      const uint32_t length = static_cast<uint32_t>(b.bytes.size());
      if (!Data(What::kProfileBlock, b.slot, c,
                [&](HidCommandChannel& ch) { return ch.WriteMemory(b.bytes.data(), length, b.offset); }))
        return out_;
    }
    halted_ = false;  // the transaction is closed whatever went before
    Step([](HidCommandChannel& ch) { return ch.End(); });
    if (out_.result != kDeviceOk) DebugTrace("on-board profiles: a write failed (%d)", out_.result);
    return out_;
  }

 private:
  HidCommandChannel* Channel() const {
    if (w_.kind == OnboardKind::kKeyboard) return ch_.primary;
    if (ch_.primary && ch_.primary->IsOpen()) return ch_.primary;
    if (ch_.receiver && ch_.receiver->IsOpen() && ch_.receiver->QueryLink()) return ch_.receiver;
    return nullptr;
  }
  bool Stopped() {
    if (stop_ && stop_->IsSet()) out_.stopped = true;
    return out_.stopped;
  }
  void Note(int r) {
    if (r == kDeviceOk) return;
    if (out_.result == kDeviceOk) out_.result = r;
    if (IsTransportFailure(r)) halted_ = true;
  }
  // A command of its own channel choice; false once the worker is stopping.
  template <typename Op>
  bool Step(Op op) {
    if (Stopped()) return false;
    if (HidCommandChannel* c = Channel(); c && !halted_) Note(op(*c));
    return true;
  }
  template <typename Op>
  bool Data(What what, int slot, HidCommandChannel* c, Op op) {
    if (Stopped()) return false;
    if (!c || halted_) return true;
    const int r = op(*c);
    Note(r);
    out_.writes.push_back({what, slot, r, r == kDeviceOk});
    return true;
  }
  std::vector<OnboardWrite::BlockWrite> AdjacentBlocksJoined() const {
    std::vector<OnboardWrite::BlockWrite> blocks = w_.blocks;
    std::stable_sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    std::vector<OnboardWrite::BlockWrite> joined;
    for (OnboardWrite::BlockWrite& b : blocks) {
      if (!joined.empty() && joined.back().offset + joined.back().bytes.size() == b.offset) {
        joined.back().bytes.insert(joined.back().bytes.end(), b.bytes.begin(), b.bytes.end());
        continue;
      }
      joined.push_back(std::move(b));
    }
    return joined;
  }

  const OnboardWrite& w_;
  const OnboardChannels& ch_;
  const Event* stop_;
  OnboardOutcome out_;
  bool halted_ = false;
};

}  // namespace

OnboardOutcome RunOnboardWrite(const OnboardWrite& write, const OnboardChannels& channels, const Event* stop) {
  return OnboardRun(write, channels, stop).Run();
}

OnboardBuild BuildKeyboardOnboardWrite(int slot, bool all, const OnboardInputs& in, std::span<const int> key_positions,
                                       uint32_t macro_memory, std::array<KeyboardSettingsImage, 10>& images) {
  OnboardBuild build;
  if (!IsHardwareSlot(slot, in.hardware_count) && !IsSpecialSlot(slot, in.hardware_count)) {
    DebugTrace("keyboard on-board profiles: slot %d is no game-mode slot", slot);
    return build;
  }
  const int count = std::clamp(in.position_count, 0, kMaxKeyPositions);
  KeyLedMaps maps;
  for (size_t k = 0; k < maps.key_position.size() && k < key_positions.size(); ++k)
    if (key_positions[k] >= 0 && key_positions[k] < count)
      maps.key_position[k] = static_cast<uint8_t>(key_positions[k]);
  KeyRules rules;
  rules.section = kKeyboardDeviceSection;
  rules.key_count = kLogicalKeyCount;
  rules.positioned = [&](size_t k) { return maps.key_position[k] != kNoKeySlot; };
  rules.default_code = [](size_t k) { return KeyboardKeyCodes[k]; };
  MacroNumbering numbering;
  const auto docs = ReadSlotDocuments(slot, all, in, rules, numbering, build.notice);
  if (!docs) return build;

  OnboardWrite w;
  w.kind = OnboardKind::kKeyboard;
  w.macro_memory = macro_memory;
  w.model_name = in.model_name;
  KeyMap device_map{};
  std::copy_n(in.device_key_map.begin(), std::min(in.device_key_map.size(), device_map.size()), device_map.begin());
  const auto active = static_cast<uint8_t>(in.active_slot);
  for (const SlotDocument& d : *docs) {
    if (!d.written) continue;
    if (d.keys) w.key_maps.push_back({d.slot, BuildKeyTable(device_map, count, maps, *d.keys)});
    const KeyboardSectionValues values = ReadKeyboardSection(d.section);
    KeyboardSettingsImage& image = images[static_cast<size_t>(d.slot)];
    image = KeyboardSettingsImage::ForGameMode(active, values.light, values.keys);
    const KeyboardProfileBlock block = image.ToDevice();
    w.blocks.push_back({d.slot, static_cast<uint32_t>(static_cast<size_t>(d.slot) * KeyboardProfileBlock::kSize),
                        std::vector<uint8_t>(block.bytes.begin(), block.bytes.end())});
  }
  // Block 0 carries the active slot for the device.
  if (!all && slot != 0) {
    const bool filled = Filled(images[0].bytes);
    images[0].SetProfile(active);
    const KeyboardProfileBlock block = images[0].ToDevice();
    w.blocks.push_back({0, 0, std::vector<uint8_t>(block.bytes.begin(), block.bytes.end())});
    if (!filled) w.blocks.back().bytes.resize(1);
  }
  if (!AttachMacroImage(w, numbering, in.user_folder, build.notice)) return build;
  build.write = std::move(w);
  return build;
}

OnboardBuild BuildMouseOnboardWrite(int slot, const OnboardInputs& in, const MouseKeyMapIndexTable& key_index,
                                    std::span<std::array<uint8_t, 128>> places) {
  OnboardBuild build;
  if (!IsHardwareSlot(slot, in.hardware_count) && !IsSpecialSlot(slot, in.hardware_count)) {
    DebugTrace("mouse on-board profiles: slot %d is no game-mode slot", slot);
    return build;
  }
  const int count = std::clamp(in.position_count, 0, kMaxKeyPositions);
  // Keys past the position count, and the rows without a function, have no place in the map.
  std::array<uint8_t, kMouseLogicalButtons> positions;
  positions.fill(kNoButtonPosition);
  for (size_t j = 0; j < positions.size() && static_cast<int>(j) < count; ++j) {
    const bool has_code = MouseKeyCodes[j] != std::array<uint8_t, 3>{};
    if (has_code && key_index[j] >= 0 && key_index[j] < count) positions[j] = static_cast<uint8_t>(key_index[j]);
  }
  KeyRules rules;
  rules.section = kMouseDeviceSection;
  rules.key_count = kMouseKeyCodeCount;
  rules.positioned = [&](size_t j) { return positions[j] != kNoButtonPosition; };
  rules.default_code = [](size_t j) { return KeyCode{MouseKeyCodes[j][0], MouseKeyCodes[j][1], MouseKeyCodes[j][2]}; };
  MacroNumbering numbering;
  const auto docs = ReadSlotDocuments(slot, false, in, rules, numbering, build.notice);
  if (!docs) return build;

  OnboardWrite w;
  w.kind = OnboardKind::kMouse;
  w.model_name = in.model_name;
  const auto active = static_cast<uint8_t>(in.active_slot);
  const auto hardware_count = static_cast<uint8_t>(in.hardware_count);
  const auto place = [&](int s) -> std::array<uint8_t, 128>& { return places[static_cast<size_t>(s)]; };
  const auto send = [&](int s, uint32_t offset, const MouseSettingsImage& image) {
    const MouseProfileBlock block = image.ToDevice();
    w.blocks.push_back(
        {s, offset,
         std::vector<uint8_t>(block.bytes.begin(), block.bytes.begin() + MouseProfileBlock::kSettingsWriteSize)});
  };
  for (const SlotDocument& d : *docs) {
    if (!d.written) continue;
    if (d.keys) {
      OnboardWrite::KeyMapWrite map{d.slot, {}};
      const std::vector<uint8_t> table = BuildMouseKeyTable(in.device_key_map, count, positions, *d.keys);
      std::copy_n(table.begin(), std::min(table.size(), map.bytes.size()), map.bytes.begin());
      w.key_maps.push_back(map);
    }
    MouseProfileBlock::Inputs inputs = ReadMouseSection(d.section);
    inputs.active_slot = active;
    inputs.game_mode_count = in.hardware_count;
    inputs.screen_width = in.screen_width;
    inputs.screen_height = in.screen_height;
    const MouseSettingsImage image = MouseSettingsImage::FromDevice(MouseProfileBlock::Build(inputs), active);
    std::copy(image.bytes.begin(), image.bytes.end(), place(d.slot).begin());
    send(d.slot, static_cast<uint32_t>(d.slot) * 128, image);
  }
  // Block 0 carries the active slot and the game-mode count for the device.
  if (slot != 0) {
    MouseSettingsImage zero;
    std::copy_n(place(0).begin(), zero.bytes.size(), zero.bytes.begin());
    const bool filled = Filled(zero.bytes);
    zero.SetProfile(active);
    zero.SetGameModeCount(hardware_count);
    std::copy(zero.bytes.begin(), zero.bytes.end(), place(0).begin());
    send(0, 0, zero);
    if (!filled) w.blocks.back().bytes.resize(1);
  }
  if (!AttachMacroImage(w, numbering, in.user_folder, build.notice)) return build;
  build.write = std::move(w);
  return build;
}

}  // namespace kavulo

#include "device/mouse_driver_mode.h"

#include <algorithm>

#include "device/json_access.h"
#include "device/json_file.h"
#include "device/usb_ids.h"
#include "platform/core/files.h"
#include "platform/core/trace.h"

namespace kavulo {

MouseDriverMode::MouseDriverMode(HidFilterControl& hid_filter, InputFilterControl& input_filter,
                                 MouseButtonActions& actions)
    : hid_(hid_filter), input_(input_filter), actions_(actions) {}

void MouseDriverMode::PrepareAttach(uint16_t product_id, const std::string& user_folder) {
  // The drivers hold the tables sent through these handles: a mouse arriving again keeps them.
  if (!hid_.IsOpen()) hid_.OpenDevice();
  if (!input_.HasMouseFilter()) input_.OpenMouseFilter();
  if (!input_.HasKeyboardFilter()) input_.OpenKeyboardFilter();
  if (!AtomicWriteFile(user_folder + kDriverModeProductFile, std::to_string(product_id) + "\n")) {
    DebugTrace("%s could not be written", kDriverModeProductFile);
  }
  actions_.StopMacroPlayback();
  actions_.StartMacroPlayback();
  hid_.InitRegisters();
  hid_.SetStageCount(2);  // five stages
}

int MouseDriverMode::PollActiveStage(uint8_t* stage) {
  uint8_t s = 0;
  if (hid_.ReadActiveStage(&s) != kDeviceOk) return 0;
  if (s == last_stage_) return 0;
  if (stage) *stage = s;
  return 1;
}

void MouseDriverMode::PushSettings(std::span<const DpiStageRecord> stages, int polling_rate, int light_mode,
                                   int active_stage) {
  const size_t n = std::min<size_t>(stages.size(), kMouseDpiStageCount);
  for (size_t i = 0; i < n; ++i) {
    hid_.SetStageColor(static_cast<int>(i), stages[i].xy);
    hid_.SetStageDpi(static_cast<int>(i), std::min<int>(stages[i].DpiX(), kDriverHighestLevel));
  }
  input_.SetRateFactor(polling_rate);
  hid_.SetLightMode(light_mode);
  last_stage_ = active_stage;
}

int MouseDriverMode::WriteProfileBlock(const MouseProfileBlock& block) {
  const auto& b = block.bytes;
  hid_.SetLightMode(b[1]);
  for (int s = 0; s < kMouseDpiStageCount; ++s) {
    const size_t at = MouseProfileBlock::kStageOffset + MouseProfileBlock::kStageRecordSize * s + 6;
    const int colour = SensorStageColourIndex(b[at], b[at + 1], b[at + 2]);
    // A colour the sensor cannot show leaves that stage's colour as it was.
    if (colour >= 0) hid_.SetStageColor(s, colour);
  }
  hid_.SetReserved(b[11]);
  return 1;
}

std::array<int, 3> MouseDriverMode::ReadSensorKeyValues(uint16_t product_id, const std::string& user_folder) {
  std::array<int, 3> values{};
  const SensorKeyModel* model = FindSensorKeyModel(product_id);
  const Json::Value modes = ReadJsonFile(user_folder + kDriverGameModeFile);
  if (!model || modes.isNull()) return values;
  const int slot = JsonInt(modes, "GmHardwareSelectIndex");
  const std::string uuid =
      slot >= 0 ? JsonString(JsonAt(JsonArray(modes, "gamemodeinfo"), static_cast<size_t>(slot)), "game_uuid") : "";
  if (!IsSafeFileName(uuid)) {
    DebugTrace("game mode %d has an unusable game_uuid \"%s\"", slot, uuid.c_str());
    return values;
  }
  const Json::Value game = ReadJsonFile(user_folder + uuid + ".json");
  if (game.isNull()) return values;
  const Json::Value& list = JsonArray(game, model->list_name);
  for (size_t i = 0; i < values.size(); ++i) {
    const int v = JsonInt(JsonAt(list, i), "value");
    values[i] = v == 0 ? model->defaults[i] : v;
  }
  return values;
}

int MouseDriverMode::SendPath(int path) {
  int sent = 0;
  if (path == kPathMouseFilter) {
    input_.BuildButtonMapTable();
    sent = input_.SendButtonMapTable();
    actions_.StartButtonActionThread();
  } else if (path == kPathKeyboardFilter) {
    input_.BuildKeyboardFilterTable();
    sent = input_.SendKeyboardFilterTable();
    actions_.StartExtraButtonActionThread();
  } else if (path == kPathHidFilter) {
    input_.BuildHidFilterKeyTable();
    sent = input_.SendHidFilterKeyTable(hid_);
    actions_.StartConsumerActionThread();
  }
  return sent;
}

int MouseDriverMode::WriteKeyAssignments(int edited_path, uint16_t product_id, const std::string& user_folder,
                                         std::span<const KeyListRecord> assignments) {
  if (const SensorKeyModel* model = FindSensorKeyModel(product_id)) {
    const std::array<int, 3> values = ReadSensorKeyValues(product_id, user_folder);
    for (int k = 0; k < model->key_count; ++k) WriteSensorKey(hid_, *model, k, values[static_cast<size_t>(k)]);
  }
  if (edited_path == kPathMouseFilter) actions_.StopButtonActionThread();
  if (edited_path == kPathKeyboardFilter) actions_.StopExtraButtonActionThread();
  if (edited_path == kPathHidFilter) actions_.StopConsumerActionThread();
  BuildKeyAssignmentData(input_, edited_path, assignments);
  return SendPath(edited_path) == 1 ? 1 : 0;
}

void MouseDriverMode::SelectDriverKeyTable(uint16_t product_id, int key, int value) {
  if (const SensorKeyModel* model = FindSensorKeyModel(product_id)) WriteSensorKey(hid_, *model, key, value);
}

void MouseDriverMode::RestoreDefaultDriverKeys(uint16_t product_id) {
  {
    std::lock_guard<std::mutex> lock(input_.MouseRecordLock());
    for (int b = 0; b < 5; ++b) input_.MouseButtonRecord(b).code = kFunctionKeep;
  }
  actions_.StopButtonActionThread();
  SendPath(kPathMouseFilter);
  {
    std::lock_guard<std::mutex> lock(input_.KeyboardRecordLock());
    for (int k = 0; k < 2; ++k) input_.KeyboardKeyRecord(k).code = kFunctionKeep;
  }
  actions_.StopExtraButtonActionThread();
  SendPath(kPathKeyboardFilter);
  {
    std::lock_guard<std::mutex> lock(input_.HidRecordLock());
    input_.HidKeyRecord().code = kFunctionKeep;
  }
  actions_.StopConsumerActionThread();
  SendPath(kPathHidFilter);
  if (const SensorKeyModel* model = FindSensorKeyModel(product_id)) {
    // The V21QN model has its first key put back only.
    const int keys = model->product_id == kProductIdV21QN ? 1 : 2;
    for (int k = 0; k < keys; ++k) WriteSensorKey(hid_, *model, k, model->defaults[static_cast<size_t>(k)]);
  }
  hid_.SetLightMode(1);
  hid_.SetActiveStage(2);
  hid_.SetActiveStage(1);
}

}  // namespace kavulo

#pragma once
// A mouse in driver mode: its sensor settings are registers behind the HID filter, its buttons
// are remapped by the mouse, keyboard and HID filters and performed in software. These are the
// steps of the mouse model that become driver and register operations there.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "device/hid_filter_control.h"
#include "device/input_filter_control.h"
#include "device/mouse_key_engine.h"
#include "device/mouse_records.h"

namespace kavulo {

// The file that tells the outside drivers which mouse runs in driver mode.
inline constexpr const char kDriverModeProductFile[] = "Q740device.config";
inline constexpr const char kDriverGameModeFile[] = "krevo_gm_Q740.config";

class MouseDriverMode {
 public:
  MouseDriverMode(HidFilterControl& hid_filter, InputFilterControl& input_filter, MouseButtonActions& actions);

  // Opens the three filter devices (a device already open keeps its handle), writes the product-id
  // file, restarts the macro player and sets the sensor up for five stages.
  void PrepareAttach(uint16_t product_id, const std::string& user_folder);

  // The sensor's active stage, when it differs from the stage last taken over: 1 and `*stage`;
  // 0 when it is the same or could not be read.
  int PollActiveStage(uint8_t* stage);
  int last_stage() const { return last_stage_; }

  // The settings of the page to the drivers: every stage's colour index and level (at most five
  // stages, levels above the sensor's range as its highest), the report rate, the light mode; the
  // active stage becomes the last taken over.
  void PushSettings(std::span<const DpiStageRecord> stages, int polling_rate, int light_mode, int active_stage);
  // A profile block to the sensor: its light mode and the stage colours the sensor knows; nothing
  // goes to on-board memory. Returns 1.
  int WriteProfileBlock(const MouseProfileBlock& block);
  void SetLightMode(int mode) { hid_.SetLightMode(mode); }

  // The sensor-key values of the game mode in force: "<folder>krevo_gm_Q740.config" names the game
  // file whose model list holds them (0 there: the model's factory value). 0, 0, 0 when either
  // file cannot be read.
  static std::array<int, 3> ReadSensorKeyValues(uint16_t product_id, const std::string& user_folder);
  // Key assignments of the edited path to its filter, sensor keys to their registers; 1 when
  // the path's table was accepted by its driver (path 3 has none: 0).
  int WriteKeyAssignments(int edited_path, uint16_t product_id, const std::string& user_folder,
                          std::span<const KeyListRecord> assignments);
  // One sensor key's value to its register; nothing for values outside 0..28.
  void SelectDriverKeyTable(uint16_t product_id, int key, int value);
  // Every path back to the factory: no function records, the sensor keys' factory values, light
  // mode 1 and the active stage 1; the action threads restarted.
  void RestoreDefaultDriverKeys(uint16_t product_id);

 private:
  // The table of `path` to its driver, and the path's thread started; the send's result.
  int SendPath(int path);

  HidFilterControl& hid_;
  InputFilterControl& input_;
  MouseButtonActions& actions_;
  int last_stage_ = 0;
};

}  // namespace kavulo

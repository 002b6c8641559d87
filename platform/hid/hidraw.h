#pragma once
// The Linux backend: hidraw nodes found through sysfs, one path per top-level collection of a
// node, input reports of a node handed to the collection that owns their report id.
#include <functional>
#include <string>
#include <vector>

#include "platform/hid/hid.h"

namespace kavulo::hid {

struct HidrawNodeInfo {
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  std::vector<uint8_t> report_descriptor;
};

struct HidrawOptions {
  std::string sysfs_root = "/sys";
  std::string dev_root = "/dev";
  // Opens the node non-blocking; -1 on failure. Tests put a socket in its place.
  std::function<int(const std::string& node_path, const OpenMode& mode)> open_node;
  // Asks the open node for its ids and report descriptor (HIDIOCGRAWINFO, HIDIOCGRDESC).
  std::function<bool(int fd, HidrawNodeInfo* info)> query_node;
};

class HidrawBackend : public HidBackend {
 public:
  explicit HidrawBackend(HidrawOptions options = {});
  bool Enumerate(std::vector<std::string>* paths) override;
  std::unique_ptr<HidDevice> Open(const std::string& path, const OpenMode& mode) override;
  // Null when no udev monitor can be opened.
  std::unique_ptr<HidChangeWatch> WatchChanges() override;

  // "hidraw3" and 4 from "hid#vid_..&col04#hidraw3"; false for any other shape.
  static bool ParsePath(const std::string& path, std::string* node, int* collection);

 private:
  HidrawOptions options_;
};

}  // namespace kavulo::hid

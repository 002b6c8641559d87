#pragma once
// Parts of a HID device path ("...vid_1a2b&pid_00ff&mi_01&col04..."), markers found ignoring
// case; the hex number behind the marker, low 16 bits; 0 when the marker or the number is
// missing.
#include <cstdint>
#include <string_view>

namespace kavulo {

uint16_t ParseVid(std::string_view path);
uint16_t ParsePid(std::string_view path);
uint16_t ParseInterface(std::string_view path);
uint16_t ParseCollection(std::string_view path);

}  // namespace kavulo

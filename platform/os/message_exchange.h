#pragma once
// Registered messages between the programs of one user, without windows of one's own: the user's
// table of ids, and the per-program sockets through which one program gives another a message.
// RegisterWindowMessage and BroadcastRegisteredMessage (window.h) are built on them.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/window.h"

namespace os {

// What travels on a program's socket: one message, answered with one byte.
struct MessageWire {
  uint32_t magic;
  uint32_t msg;
  uint64_t wparam;
  int64_t lparam;
};
inline constexpr uint32_t kMessageWireMagic = 0x4B564D53;  // "KVMS"
// A program's answer: the message reached its windows, or it is not one the program takes.
inline constexpr char kMessageTaken = 1, kMessageNotTaken = 0;
// A program's socket in the private runtime folder is "<prefix><pid><suffix>".
inline constexpr char kMessageSocketPrefix[] = "msg-";
inline constexpr char kMessageSocketSuffix[] = ".sock";

// The id of `name` in the user's table, the same in every process of the user; 0 for an empty
// name, a name with a line break, or a full table.
UINT UserMessageId(const std::string& name);
// The ids of several names, settled in one look at the table; in the order of `names`.
std::vector<UINT> UserMessageIds(const std::vector<std::string>& names);

// Gives the message to every other running program of the user that listens on its socket (all
// but `own_socket`) and waits for their answers, a second at most for all together. Sets *taken
// when one took it, *missed when one that listens did not get it or did not answer; leaves both
// alone otherwise.
void SendToOtherPrograms(UINT msg, WPARAM wparam, LPARAM lparam, const std::string& own_socket, bool* taken,
                         bool* missed);

}  // namespace os

#pragma once
// Typed reads of JSON values. A missing member, a member of the wrong type, an index out of range
// or a value out of the target's range all read as absent (the default, an empty text or null);
// nothing here throws, whatever the document holds.
//
// Numbers and booleans are one family: an int key holding true reads as 1, a bool key holding a
// number reads as "non-zero". Texts are only read from strings.
#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavulo {

// The member as it stands, or null when v is no object or lacks it.
const Json::Value& JsonGet(const Json::Value& v, std::string_view key);
// The member when it is an object, else null.
const Json::Value& JsonMember(const Json::Value& v, std::string_view key);
// The member when it is an array, else null.
const Json::Value& JsonArray(const Json::Value& v, std::string_view key);
// Element i when v is an array that long, else null.
const Json::Value& JsonAt(const Json::Value& v, size_t i);

int JsonToInt(const Json::Value& v, int def = 0);
unsigned JsonToUInt(const Json::Value& v, unsigned def = 0);
int64_t JsonToInt64(const Json::Value& v, int64_t def = 0);
bool JsonToBool(const Json::Value& v, bool def = false);
double JsonToDouble(const Json::Value& v, double def = 0.0);
std::string JsonToString(const Json::Value& v, std::string_view def = {});

inline int JsonInt(const Json::Value& v, std::string_view key, int def = 0) { return JsonToInt(JsonGet(v, key), def); }
inline unsigned JsonUInt(const Json::Value& v, std::string_view key, unsigned def = 0) {
  return JsonToUInt(JsonGet(v, key), def);
}
inline int64_t JsonInt64(const Json::Value& v, std::string_view key, int64_t def = 0) {
  return JsonToInt64(JsonGet(v, key), def);
}
inline bool JsonBool(const Json::Value& v, std::string_view key, bool def = false) {
  return JsonToBool(JsonGet(v, key), def);
}
inline double JsonDouble(const Json::Value& v, std::string_view key, double def = 0.0) {
  return JsonToDouble(JsonGet(v, key), def);
}
inline std::string JsonString(const Json::Value& v, std::string_view key, std::string_view def = {}) {
  return JsonToString(JsonGet(v, key), def);
}

}  // namespace kavulo

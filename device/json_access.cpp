#include "device/json_access.h"

#include <cmath>
#include <limits>

namespace kavulo {
namespace {

const Json::Value& Null() {
  static const Json::Value null;
  return null;
}

// The number as a double when v is a number or a bool.
bool NumberOf(const Json::Value& v, double& out) {
  switch (v.type()) {
    case Json::intValue:
      out = static_cast<double>(v.asLargestInt());
      return true;
    case Json::uintValue:
      out = static_cast<double>(v.asLargestUInt());
      return true;
    case Json::realValue:
      out = v.asDouble();
      return std::isfinite(out);
    case Json::booleanValue:
      out = v.asBool() ? 1.0 : 0.0;
      return true;
    default:
      return false;
  }
}

template <typename T>
T ToIntegral(const Json::Value& v, T def) {
  if (v.type() == Json::intValue) {
    Json::LargestInt n = v.asLargestInt();
    if (n < static_cast<Json::LargestInt>(std::numeric_limits<T>::min()) ||
        (n > 0 && static_cast<Json::LargestUInt>(n) > static_cast<Json::LargestUInt>(std::numeric_limits<T>::max())))
      return def;
    return static_cast<T>(n);
  }
  if (v.type() == Json::uintValue) {
    Json::LargestUInt n = v.asLargestUInt();
    if (n > static_cast<Json::LargestUInt>(std::numeric_limits<T>::max())) return def;
    return static_cast<T>(n);
  }
  double d = 0;
  if (!NumberOf(v, d)) return def;
  d = std::trunc(d);
  // Bounds as doubles: the maximum of a 64-bit type is not exact, so compare with < 2^bits.
  const double lo = static_cast<double>(std::numeric_limits<T>::min());
  const double hi = std::ldexp(1.0, std::numeric_limits<T>::digits);
  if (d < lo || d >= hi) return def;
  return static_cast<T>(d);
}

}  // namespace

const Json::Value& JsonGet(const Json::Value& v, std::string_view key) {
  if (!v.isObject()) return Null();
  const Json::Value* member = v.find(key.data(), key.data() + key.size());
  return member ? *member : Null();
}

const Json::Value& JsonMember(const Json::Value& v, std::string_view key) {
  const Json::Value& m = JsonGet(v, key);
  return m.isObject() ? m : Null();
}

const Json::Value& JsonArray(const Json::Value& v, std::string_view key) {
  const Json::Value& m = JsonGet(v, key);
  return m.isArray() ? m : Null();
}

const Json::Value& JsonAt(const Json::Value& v, size_t i) {
  if (!v.isArray() || i >= v.size()) return Null();
  return v[static_cast<Json::ArrayIndex>(i)];
}

int JsonToInt(const Json::Value& v, int def) { return ToIntegral<int>(v, def); }
unsigned JsonToUInt(const Json::Value& v, unsigned def) { return ToIntegral<unsigned>(v, def); }
int64_t JsonToInt64(const Json::Value& v, int64_t def) { return ToIntegral<int64_t>(v, def); }

bool JsonToBool(const Json::Value& v, bool def) {
  double d = 0;
  if (!NumberOf(v, d)) return def;
  return d != 0.0;
}

double JsonToDouble(const Json::Value& v, double def) {
  double d = 0;
  return NumberOf(v, d) ? d : def;
}

std::string JsonToString(const Json::Value& v, std::string_view def) {
  if (!v.isString()) return std::string(def);
  const char* begin = nullptr;
  const char* end = nullptr;
  if (!v.getString(&begin, &end) || !begin) return std::string();
  return std::string(begin, end);
}

}  // namespace kavulo

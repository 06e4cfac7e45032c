/*
 * Turns a command's JSON arguments into typed values while remembering a single rejection text.
 * Each reader goes through find, which returns nothing once an error is stored, so a caller can
 * read several arguments in a row and check failed() once at the end. A reader that finds a value
 * of the wrong kind stores the text itself, built with describe_json.
 */
#include "lib/args.hpp"

#include <limits>

namespace lib {

std::string describe_json(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::string: return "string " + v.dump();
    case nlohmann::json::value_t::number_integer: return "integer `" + v.dump() + "`";
    case nlohmann::json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case nlohmann::json::value_t::array: return "a sequence";
    case nlohmann::json::value_t::object: return "a map";
    default: return "a value";
  }
}

const nlohmann::json* Args::find(const char* key) {
  if (failed()) return nullptr;
  // The second is_object test matters: arguments that are not an object have no keys, so each
  // lookup on them reports a missing key.
  auto it = object_.is_object() ? object_.find(key) : object_.end();
  if (!object_.is_object() || it == object_.end()) {
    error_ = std::string("invalid args `") + key + "` for command `" + command_ + "`: command " + command_ +
             " missing required key " + key;
    return nullptr;
  }
  return &*it;
}

std::string Args::type_error(const char* key, const std::string& found, const char* expected) {
  return std::string("invalid args `") + key + "` for command `" + command_ + "`: invalid type: " + found +
         ", expected " + expected;
}

const nlohmann::json* Args::value(const char* key) { return find(key); }

void Args::reject(const char* key, const std::string& reason) {
  // An earlier failure keeps its text, so the first reason is the one reported.
  if (!failed()) error_ = std::string("invalid args `") + key + "` for command `" + command_ + "`: " + reason;
}

std::optional<std::string> Args::text(const char* key) {
  const auto* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    error_ = type_error(key, describe_json(*v), "a string");
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::optional<std::uint64_t> Args::unsigned_value(const char* key, std::uint64_t max, const char* type) {
  const auto* v = find(key);
  if (!v) return std::nullopt;
  // Parsed non-negative numbers are unsigned; numbers built in code may be signed.
  if (v->is_number_integer() && (v->is_number_unsigned() || v->get<std::int64_t>() >= 0) &&
      v->get<std::uint64_t>() <= max)
    return v->get<std::uint64_t>();
  // An integer of the wrong size and a value of another kind get different texts: for u16, 70000
  // gives "invalid value: integer `70000`, expected u16", while 7420.5 gives "invalid type:
  // floating point `7420.5`, expected u16".
  if (v->is_number_integer()) {
    error_ = std::string("invalid args `") + key + "` for command `" + command_ + "`: invalid value: integer `" +
             v->dump() + "`, expected " + type;
  } else {
    error_ = type_error(key, describe_json(*v), type);
  }
  return std::nullopt;
}

std::optional<std::uint16_t> Args::u16(const char* key) {
  auto v = unsigned_value(key, std::numeric_limits<std::uint16_t>::max(), "u16");
  if (!v) return std::nullopt;
  // The cast cannot lose bits, since unsigned_value has already refused anything above 65535.
  return static_cast<std::uint16_t>(*v);
}

std::optional<std::uint64_t> Args::u64(const char* key) {
  return unsigned_value(key, std::numeric_limits<std::uint64_t>::max(), "u64");
}

}  // namespace lib

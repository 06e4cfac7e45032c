// Reads a command's JSON arguments by key; the first argument that cannot be read gives the shell's
// rejection text, naming the key, the command and the reason.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace lib {

class Args {
 public:
  Args(std::string command, const nlohmann::json& object) : command_(std::move(command)), object_(object) {}

  std::optional<std::string> text(const char* key);
  std::optional<std::uint16_t> u16(const char* key);
  std::optional<std::uint64_t> u64(const char* key);
  // The raw value of a key that is present; its shape is the body's to check.
  const nlohmann::json* value(const char* key);

  // The rejection text of the first failed read.
  const std::string& error() const { return error_; }
  bool failed() const { return !error_.empty(); }

  // The shell's text for a value of the wrong type.
  std::string type_error(const char* key, const std::string& found, const char* expected);
  // Fails the read of a present key whose value has the wrong shape.
  void reject(const char* key, const std::string& reason);

 private:
  const nlohmann::json* find(const char* key);
  std::optional<std::uint64_t> unsigned_value(const char* key, std::uint64_t max, const char* type);

  std::string command_;
  const nlohmann::json& object_;
  std::string error_;
};

// How a JSON value is described in a rejection ("string \"7420\"", "floating point `7420.5`", …).
std::string describe_json(const nlohmann::json& v);

}  // namespace lib

// What a command body answers: a JSON value, or one English sentence.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace lib {

struct Outcome {
  bool ok = true;
  nlohmann::json value;
  std::string error;

  static Outcome success(nlohmann::json v = nullptr) { return {true, std::move(v), {}}; }
  static Outcome failure(std::string sentence) { return {false, nullptr, std::move(sentence)}; }
};

}  // namespace lib

// Events from the host to the page. emit() may be called from any thread; order is kept.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace shell {

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string name, nlohmann::json payload) = 0;
};

}  // namespace shell

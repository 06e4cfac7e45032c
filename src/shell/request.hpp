// One native command from the page, answered exactly once with a JSON value or an error text.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace shell {

// Held in a shared pointer by the shell, so a service may answer later from another thread.
class Reply : public std::enable_shared_from_this<Reply> {
 public:
  // Receives the answer as a JSON envelope: {"ok":true,"value":…} or {"ok":false,"error":"…"}.
  using Sink = std::function<void(std::string envelope)>;
  explicit Reply(Sink sink) : sink_(std::move(sink)) {}
  // Or receives the envelope as a JSON value, to write it its own way.
  using ValueSink = std::function<void(nlohmann::json envelope)>;
  Reply(std::in_place_t, ValueSink sink) : value_sink_(std::move(sink)) {}

  // The first answer wins; later ones are dropped and answer false.
  bool resolve(const nlohmann::json& value) { return send(nlohmann::json{{"ok", true}, {"value", value}}); }
  bool reject(const std::string& error) { return send(nlohmann::json{{"ok", false}, {"error", error}}); }
  bool answered() const { return done_.load(); }

 private:
  bool send(nlohmann::json envelope) {
    if (done_.exchange(true)) return false;
    if (value_sink_) {
      value_sink_(std::move(envelope));
      return true;
    }
    // Invalid UTF-8 in a text is replaced rather than thrown on.
    sink_(envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return true;
  }
  std::atomic<bool> done_{false};
  Sink sink_;
  ValueSink value_sink_;
};

struct Request {
  std::string command;
  nlohmann::json args = nlohmann::json::object();  // the named arguments
  std::string args_text;                           // the same arguments as the page sent them
  std::shared_ptr<Reply> reply;
};

// The shell's own rejection texts.
std::string unknown_command_text(const std::string& command);

}  // namespace shell

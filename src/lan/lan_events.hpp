// What a connection reports to the web view, and how it becomes a page event.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/events.hpp"

namespace lan {

// One per role instance: "lan" for hosted connections, "join" for a joined one.
struct LanEmitter {
  shell::EventSink* events = nullptr;
  std::string prefix;
};

struct LanEvent {
  enum class Kind { open, frame, close };
  Kind kind;
  std::uint64_t conn;
  std::string_view data;  // the bytes of one binary message, for a frame
};

// Emits <prefix>-open|frame|close with `conn` (and for a frame `data` in standard base64); a failure
// to emit is ignored.
void emit_lan_event(const LanEmitter& emitter, const LanEvent& event);

}  // namespace lan

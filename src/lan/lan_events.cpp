/*
 * Turns a connection's event into a named page event with a JSON payload, carrying binary frames
 * as base64 text, and does nothing when the emitter has no sink.
 */
#include "lan/lan_events.hpp"

#include "lib/base64.hpp"

namespace lan {

void emit_lan_event(const LanEmitter& emitter, const LanEvent& event) {
  if (!emitter.events) return;
  const char* kind = event.kind == LanEvent::Kind::open ? "-open" : event.kind == LanEvent::Kind::frame ? "-frame" : "-close";
  // Keys come out in the order conn, data.
  nlohmann::json payload = {{"conn", event.conn}};
  if (event.kind == LanEvent::Kind::frame) payload["data"] = lib::base64_encode(event.data);
  try {
    emitter.events->emit(emitter.prefix + kind, std::move(payload));
  } catch (...) {
  }
}

}  // namespace lan

// The LAN relay's native commands.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "lan/lan_state.hpp"
#include "lib/outcome.hpp"
#include "shell/app_handle.hpp"

namespace lan {

// app is used after the first suspension, so it must outlive the awaitable. Success carries the
// port actually bound, which the system picks when port is 0.
boost::asio::awaitable<lib::Outcome> lan_start(std::shared_ptr<LanState> state, const shell::AppHandle& app,
                                               std::uint16_t port);
lib::Outcome lan_stop(LanState& state);
lib::Outcome lan_address();
boost::asio::awaitable<lib::Outcome> lan_join(std::shared_ptr<LanState> state, const shell::AppHandle& app,
                                              std::string host);
// Fails for an unknown conn, while lan_trust and lan_close succeed for one.
lib::Outcome lan_send(LanState& state, std::uint64_t conn, const std::string& data);
lib::Outcome lan_trust(LanState& state, std::uint64_t conn);
lib::Outcome lan_close(LanState& state, std::uint64_t conn);

}  // namespace lan

// The LAN relay's shared state, one per process, kept in the shell's state store. Each field has a
// lock of its own, held only for a lookup, an insertion, a removal or a take, never across a wait.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "lan/lan_clock.hpp"
#include "lan/mdns_responder.hpp"
#include "lan/out_queue.hpp"
#include "lan/stop_signal.hpp"

namespace lan {

// One registered connection; its key in `peers` is its connection id.
struct Peer {
  std::shared_ptr<OutQueue> tx;                   // read by the connection's writer
  std::shared_ptr<std::atomic<bool>> trusted;    // set by lan_trust, read by the session
  bool joined = false;                           // made by lan_join; lan_stop leaves it alone
  Clock::time_point registered{};                // on the sessions' clock
};

// The hub's slot. A lan_start holds it from its first check to its end, so a second start is refused
// and a lan_stop during the start ends it; while hosting it holds the server task's stop signal and the
// advertisement.
struct Hosting {
  std::uint64_t start = 0;             // the lan_start that took the slot; 0 when free
  std::optional<StopSender> stop;      // present once that start has taken up hosting
  std::unique_ptr<MdnsResponder> mdns;

  bool held() const { return start != 0; }
};

// A value behind its own lock.
template <class T>
class Locked {
 public:
  template <class F>
  auto with(F&& f) {
    std::lock_guard lock(mutex_);
    return f(value_);
  }

 private:
  std::mutex mutex_;
  T value_{};
};

struct LanState {
  explicit LanState(std::shared_ptr<const Clock> clock = std::make_shared<Clock>(),
                    ResponderFactory make_responder = avahi_responder_factory())
      : clock(std::move(clock)), make_responder(std::move(make_responder)) {}

  Locked<std::map<std::uint64_t, Peer>> peers;
  Locked<Hosting> hosting;
  std::atomic<std::uint64_t> next_id{0};       // a new connection takes the incremented value
  std::atomic<std::uint64_t> next_start{0};

  // Seams: the sessions' clock and how the advertisement is made.
  const std::shared_ptr<const Clock> clock;
  const ResponderFactory make_responder;
  // Test seam: awaited by lan_start while it holds the slot, once its listener is open.
  std::function<boost::asio::awaitable<void>()> while_starting;
  // Test seam: how many limits the joins have set on the sessions' clock (a connect's, an upgrade's).
  std::atomic<unsigned> join_deadlines{0};

  // Accepted sockets still in their WebSocket handshake, oldest first, each with the call that drops it;
  // and server tasks that have not ended yet.
  Locked<std::map<std::uint64_t, std::function<void()>>> handshakes;
  std::atomic<std::uint64_t> next_handshake{0};
  std::atomic<unsigned> live_servers{0};
};

}  // namespace lan

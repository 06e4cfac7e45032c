// Helpers of the LAN relay's tests: a private network namespace, an event sink that can be waited on,
// a fixture with a runtime and a LanState, and blocking WebSocket peers on loopback.
#pragma once

#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lan/lan_commands.hpp"
#include "lan/lan_state.hpp"
#include "lib/base64.hpp"
#include "test_support.hpp"

namespace lan_testing {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using net::ip::tcp;
using namespace std::chrono_literals;

// Moves the calling thread (and the threads it starts later) into a network namespace of its own with
// only loopback, so nothing a test listens on or sends is seen beyond it. Needs root; otherwise the
// tests stay on the machine's loopback.
inline bool enter_private_network() {
  if (unshare(CLONE_NEWNET) != 0) return false;
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return true;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  if (ioctl(fd, SIOCGIFFLAGS, &request) == 0) {
    request.ifr_flags |= IFF_UP | IFF_RUNNING;
    ioctl(fd, SIOCSIFFLAGS, &request);
  }
  close(fd);
  return true;
}

class WaitingEvents : public shell::EventSink {
 public:
  using Event = std::pair<std::string, nlohmann::json>;
  void emit(std::string name, nlohmann::json payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::move(name), std::move(payload));
    changed_.notify_all();
  }
  std::vector<Event> all() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Waits until the events seen so far satisfy the test (a minute by default, for a busy machine).
  bool wait_for(const std::function<bool(const std::vector<Event>&)>& test, std::chrono::milliseconds limit = 60s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return test(events_); });
  }
  // The names of one connection's events, in order ("open", "frame", "close" after the prefix).
  std::vector<std::string> names_for(std::uint64_t conn) {
    std::vector<std::string> out;
    for (const auto& [name, payload] : all())
      if (payload.value("conn", std::uint64_t(0)) == conn) out.push_back(name);
    return out;
  }
  bool wait_event(const std::string& name, std::uint64_t conn, std::chrono::milliseconds limit = 60s) {
    return wait_for([&](const auto& events) { return has(events, name, conn); }, limit);
  }
  // The id of the n-th open event of the prefix (0-based), waiting for it.
  std::optional<std::uint64_t> opened(const std::string& name, std::size_t n = 0,
                                      std::chrono::milliseconds limit = 60s) {
    std::optional<std::uint64_t> id;
    wait_for([&](const auto& events) {
      std::size_t seen = 0;
      for (const auto& [e, payload] : events)
        if (e == name && seen++ == n) {
          id = payload["conn"].template get<std::uint64_t>();
          return true;
        }
      return false;
    }, limit);
    return id;
  }
  static bool has(const std::vector<Event>& events, const std::string& name, std::uint64_t conn) {
    for (const auto& [e, payload] : events)
      if (e == name && payload.value("conn", std::uint64_t(0)) == conn) return true;
    return false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

// A clock that stands still unless moved: a whole test runs inside one rate window and one deadline.
class StoppedClock : public lan::Clock {
 public:
  time_point now() const override { return origin_ + duration(offset_.load(std::memory_order_relaxed)); }
  duration tick() const override { return std::chrono::milliseconds(10); }
  void advance(duration d) { offset_.fetch_add(d.count(), std::memory_order_relaxed); }

 private:
  const time_point origin_ = std::chrono::steady_clock::now();
  std::atomic<duration::rep> offset_{0};
};

inline lan::ResponderFactory no_responder() {
  return [](const lan::ServiceDescription&) { return std::unique_ptr<lan::MdnsResponder>(); };
}

// One host: a runtime, its own LanState and events.
struct Host {
  explicit Host(std::shared_ptr<const lan::Clock> clock = std::make_shared<lan::Clock>(),
                lan::ResponderFactory responder = no_responder())
      : state(std::make_shared<lan::LanState>(std::move(clock), std::move(responder))) {
    context.identity = {"Framewick Studio", "0.2.1", "com.quillary.desktop"};
    store.manage(state);
    app.context = &context;
    app.state = &store;
    app.io = &runtime.io();
    app.events = &events;
  }
  ~Host() {
    lan::lan_stop(*state);
    runtime.stop();
  }
  testing_support::Answer call(const std::string& command, nlohmann::json args = nlohmann::json::object(),
                               std::chrono::milliseconds wait = 20s) {
    return testing_support::call(app, command, std::move(args), wait);
  }
  std::uint16_t start(std::uint16_t port = 0) {
    auto a = call("lan_start", {{"port", port}});
    EXPECT_TRUE(a.ok()) << a.envelope.dump();
    return a.ok() ? a.value().get<std::uint16_t>() : 0;
  }

  shell::Context context;
  shell::StateStore store;
  shell::Runtime runtime;
  WaitingEvents events;
  shell::AppHandle app;
  std::shared_ptr<lan::LanState> state;
};

struct LanTest : ::testing::Test {
  void SetUp() override { private_network = enter_private_network(); }
  bool private_network = false;
};

inline void set_receive_timeout(int fd, std::chrono::milliseconds limit) {
  timeval tv{static_cast<time_t>(limit.count() / 1000), static_cast<suseconds_t>((limit.count() % 1000) * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

inline void set_send_timeout(int fd, std::chrono::milliseconds limit) {
  timeval tv{static_cast<time_t>(limit.count() / 1000), static_cast<suseconds_t>((limit.count() % 1000) * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// A blocking WebSocket client on loopback, as a phone would connect.
struct Peer {
  net::io_context io;
  websocket::stream<tcp::socket> ws{io};

  boost::system::error_code connect(std::uint16_t port, const std::string& address = "127.0.0.1") {
    boost::system::error_code ec;
    ws.next_layer().connect({net::ip::make_address(address), port}, ec);
    if (ec) return ec;
    ws.read_message_max(64u << 20);
    ws.auto_fragment(false);
    ws.handshake(address + ":" + std::to_string(port), "/", ec);
    return ec;
  }
  boost::system::error_code send(const std::string& bytes, bool text = false) {
    boost::system::error_code ec;
    ws.text(text);
    ws.write(net::buffer(bytes), ec);
    return ec;
  }
  boost::system::error_code ping(const std::string& payload = {}) {
    boost::system::error_code ec;
    ws.ping(websocket::ping_data(payload.c_str()), ec);
    return ec;
  }
  // Counts the pongs this peer's reads come across.
  void count_pongs(std::size_t& pongs) {
    ws.control_callback([&pongs](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::pong) ++pongs;
    });
  }
  // Reads one message; nothing on an error (the close included) or when none came within the limit.
  std::optional<std::string> read(std::chrono::milliseconds limit = 60s) {
    auto r = read_for(limit);
    if (!r || r->first) return std::nullopt;
    return r->second;
  }
  // True when the hub ends the connection within the limit (close frame or end of stream).
  bool closed_within(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left <= 0ms) return false;
      auto r = read_for(left);
      if (!r) return false;
      if (r->first) return true;
    }
  }

 private:
  // Runs this peer's reads until one message or error arrives, or the limit passes (the read then stays
  // pending for the next call).
  std::optional<std::pair<boost::system::error_code, std::string>> read_for(std::chrono::milliseconds limit) {
    if (!reading_) {
      reading_ = true;
      ws.async_read(buffer_, [this](boost::system::error_code ec, std::size_t) {
        done_.emplace(ec, beast::buffers_to_string(buffer_.data()));
        buffer_.consume(buffer_.size());
        reading_ = false;
      });
    }
    io.restart();
    io.run_for(limit);
    return std::exchange(done_, std::nullopt);
  }
  bool reading_ = false;
  beast::flat_buffer buffer_;
  std::optional<std::pair<boost::system::error_code, std::string>> done_;
};

// A raw TCP socket, for clients that break the protocol.
struct RawPeer {
  net::io_context io;
  tcp::socket socket{io};
  boost::system::error_code connect(std::uint16_t port) {
    boost::system::error_code ec;
    socket.connect({net::ip::make_address("127.0.0.1"), port}, ec);
    return ec;
  }
  void write(const std::string& bytes) {
    boost::system::error_code ec;
    net::write(socket, net::buffer(bytes), ec);
  }
  // True when the other side closes the socket within the limit.
  bool closed_within(std::chrono::milliseconds limit) {
    set_receive_timeout(socket.native_handle(), limit);
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::recv(socket.native_handle(), buffer, sizeof buffer, 0);
      if (n == 0) return true;
      if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
    }
  }
};

inline std::string upgrade_request(std::uint16_t port) {
  return "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
         "Sec-WebSocket-Version: 13\r\n\r\n";
}

inline std::string b64(const std::string& bytes) { return lib::base64_encode(bytes); }

}  // namespace lan_testing

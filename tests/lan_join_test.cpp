// Joining another hub: the strict address reading, and real dials to loopback only.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <future>
#include <thread>

#include "lan/join_address.hpp"
#include "lan/lan_commands.hpp"
#include "lan/lan_limits.hpp"
#include "lan_test_support.hpp"

namespace {

using namespace lan_testing;

// Only the reading of the text is tested here, with no socket opened. Both lists sit close to the
// edges of the accepted ranges, so widening a range by one step or loosening the port syntax makes
// a case fail.
TEST(JoinAddress, OnlyLocalIpLiteralsWithAPortAreDialled) {
  const std::vector<std::pair<const char*, const char*>> dialled = {
      {"192.168.1.20:7420", "192.168.1.20:7420"}, {"10.0.0.5:7420", "10.0.0.5:7420"},
      {"169.254.3.4:7420", "169.254.3.4:7420"},   {"127.0.0.1:7420", "127.0.0.1:7420"},
      {"[fe80::1]:7420", "[fe80::1]:7420"},       {"[fd00::5]:7420", "[fd00::5]:7420"},
      {"[::1]:1", "[::1]:1"},                     {"172.16.0.1:65535", "172.16.0.1:65535"},
      {"172.31.255.255:80", "172.31.255.255:80"}, {"[fc00::]:9", "[fc00::]:9"},
      {"[febf::1]:9", "[febf::1]:9"},             {"127.255.0.1:7420", "127.255.0.1:7420"},
  };
  for (const auto& [text, expected] : dialled) {
    auto e = lan::local_join_endpoint(text);
    ASSERT_TRUE(e) << text;
    std::ostringstream shown;
    shown << *e;
    EXPECT_EQ(shown.str(), expected) << text;
  }
  for (const char* refused :
       {"203.0.113.5:7420", "172.32.0.1:7420", "192.169.0.1:7420", "[2001:db8::1]:7420", "[::ffff:192.168.1.20]:7420",
        "192.168.1.20:0", "localhost:7420", "hub.local:7420", "0.0.0.0:7420", "[::]:7420", "[fec0::1]:7420",
        "8.8.8.8:53", "10.1:7420", "10.0.0.0.5:7420", "0x0a.0.0.5:7420", "010.0.0.5:7420", "10.0.0.256:7420",
        "10.0.0.5", "10.0.0.5:", "10.0.0.5:65536", "10.0.0.5:-1", "10.0.0.5:+80", "10.0.0.5:7420 ", " 10.0.0.5:7420",
        "::1:7420", "[::1]", "[::1]7420", "[::1]:", "[fe80::1%eth0]:7420", "[10.0.0.5]:7420", "fe80::1:7420", "",
        ":7420", "10.0.0.5:74a0", "10.0.0.5:7420:1", "[[::1]]:7420"}) {
    EXPECT_FALSE(lan::local_join_endpoint(refused)) << refused;
  }
}

// A loopback server for the failures: it accepts and then runs `serve` on each socket.
struct FakeHub {
  net::io_context io;
  // Declared after io because it is built on it. Members are destroyed in reverse order, so the
  // acceptor and the kept sockets go before the context they belong to.
  tcp::acceptor acceptor{io};
  std::thread thread;
  // Holding the sockets keeps accepted connections open. If they were dropped, a silent hub would
  // close at once and the joiner would fail without waiting for its limit.
  std::vector<std::shared_ptr<tcp::socket>> kept;
  std::function<void(tcp::socket&)> serve;

  FakeHub(const std::string& address, std::function<void(tcp::socket&)> s) : serve(std::move(s)) {
    // Port 0 lets the system choose a free port, which port() reads back.
    const tcp::endpoint endpoint(net::ip::make_address(address), 0);
    acceptor.open(endpoint.protocol());
    acceptor.bind(endpoint);
    acceptor.listen();
    // The first accept is queued before the thread starts, since io.run() returns at once when it
    // has no work.
    accept();
    thread = std::thread([this] { io.run(); });
  }
  ~FakeHub() {
    // An accept is normally still pending here, so run() would not return by itself. The join then
    // ensures no handler is using the members when they are destroyed.
    io.stop();
    thread.join();
  }
  void accept() {
    acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
      if (ec) return;
      kept.push_back(std::make_shared<tcp::socket>(std::move(socket)));
      // Runs on the io thread, and the next accept is queued only after it returns.
      serve(*kept.back());
      accept();
    });
  }
  std::uint16_t port() { return acceptor.local_endpoint().port(); }
};

using JoinTest = LanTest;

TEST_F(JoinTest, RefusedAddressesAndFailedDialsAnswerTheirSentenceAndLeaveNothing) {
  auto clock = std::make_shared<StoppedClock>();
  Host host(clock);
  // A port nobody listens on.
  std::uint16_t closed_port;
  {
    // Binding to port 0 and letting the acceptor go at the end of the block yields a port number
    // that was just free, so a dial to it is refused immediately.
    net::io_context io;
    tcp::acceptor a(io, {net::ip::make_address("127.0.0.1"), 0});
    closed_port = a.local_endpoint().port();
  }
  FakeHub silent("127.0.0.1", [](tcp::socket&) {});
  // The 400 goes out as soon as the connection is accepted, so this upgrade fails without the
  // clock having to move.
  FakeHub refusing("::1", [](tcp::socket& s) {
    net::write(s, net::buffer(std::string("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")));
  });

  // A listener whose backlog is full drops further connection attempts: a silent address.
  const int full = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(full, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // With a backlog of 0 the few connects below are enough to fill the queue, as nothing ever
  // accepts from it.
  ASSERT_EQ(::listen(full, 0), 0);
  socklen_t len = sizeof a;
  // Writes the port the system chose into a, which both the fillers and the case list then use.
  getsockname(full, reinterpret_cast<sockaddr*>(&a), &len);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, because a connect that finds the queue full would otherwise hang the test
    // itself.
    fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  std::this_thread::sleep_for(200ms);

  // waits: answered only once the sessions' clock has passed the connect's or the upgrade's limit.
  struct Case {
    std::string host;
    const char* error;
    bool waits;
  };
  const std::vector<Case> cases = {
      {"8.8.8.8:7420", "That address isn't on the local network", false},
      {"localhost:7420", "That address isn't on the local network", false},
      {"127.0.0.1:" + std::to_string(closed_port), "Couldn't reach your co-writer's computer", false},
      {"127.0.0.1:" + std::to_string(ntohs(a.sin_port)), "Couldn't reach your co-writer's computer", true},
      {"127.0.0.1:" + std::to_string(silent.port()), "Your co-writer's computer didn't answer", true},
      {"[::1]:" + std::to_string(refusing.port()), "Your co-writer's computer didn't answer", false},
  };
  std::vector<std::future<testing_support::Answer>> answers;
  for (const auto& c : cases)
    answers.push_back(std::async(std::launch::async, [&host, h = c.host] {
      return host.call("lan_join", {{"host", h}}, 120s);
    }));
  // While the clock stands still the others answer, and every dial sets its limits: a connect's for each
  // of the three dialled before their failure, an upgrade's too for the silent and the refusing hub.
  for (std::size_t i = 0; i < cases.size(); ++i)
    if (!cases[i].waits) {
      EXPECT_EQ(answers[i].wait_for(30s), std::future_status::ready) << cases[i].host;
    }
  // Four of the six cases are dialled and two of those get as far as the upgrade, so 4 + 2 = 6
  // limits. The clock may move only once they are all set, because a limit set after the first
  // advance would not run out when the steps below expect it.
  for (int i = 0; i < 3000 && host.state->join_deadlines.load() < 6; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(host.state->join_deadlines.load(), 6u);
  // The two advances add up to exactly kConnectTimeout. The silent hub's upgrade limit has to run
  // out in that same last second for its case to pass.
  clock->advance(lan::kConnectTimeout - 1s);
  for (std::size_t i = 0; i < cases.size(); ++i)
    if (cases[i].waits) {
      // The short real wait gives an answer that came too early time to show.
      EXPECT_NE(answers[i].wait_for(300ms), std::future_status::ready) << cases[i].host;
    }
  clock->advance(1s);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ASSERT_EQ(answers[i].wait_for(30s), std::future_status::ready) << cases[i].host;
    EXPECT_EQ(answers[i].get().error(), cases[i].error) << cases[i].host;
  }
  EXPECT_TRUE(host.events.all().empty());
  // A failed join must not use up a connection id either.
  EXPECT_EQ(host.state->next_id.load(), 0u);
  for (int fd : fillers) ::close(fd);
  ::close(full);
}

TEST_F(JoinTest, AJoinedConnectionIsTrustedAndSurvivesStoppingTheHub) {
  Host hub, joiner;
  const auto hub_port = hub.start();
  // The joiner hosts a phone of its own, so its ids and lan_stop are shared with the joined connection.
  const auto joiner_port = joiner.start();
  Peer phone;
  ASSERT_FALSE(phone.connect(joiner_port));
  // The phone takes id 1, which is why the joined connection is expected to get 2 from the same
  // counter.
  ASSERT_EQ(joiner.events.opened("lan-open"), 1u);

  auto joined = joiner.call("lan_join", {{"host", "127.0.0.1:" + std::to_string(hub_port)}});
  ASSERT_TRUE(joined.ok()) << joined.envelope.dump();
  const auto conn = joined.value().get<std::uint64_t>();
  EXPECT_EQ(conn, 2u);
  ASSERT_TRUE(joiner.events.wait_event("join-open", conn));
  const auto at_hub = hub.events.opened("lan-open");
  ASSERT_TRUE(at_hub);
  // To the hub the joiner is an ordinary incoming connection, so this end is trusted by a call,
  // while the joiner's end gets none.
  hub.call("lan_trust", {{"conn", *at_hub}});

  // Both ways at the largest size: the joined side is trusted from the start.
  const std::string largest(lan::kLargestFrame, 'J');
  EXPECT_TRUE(hub.call("lan_send", {{"conn", *at_hub}, {"data", b64(largest)}}).ok());
  EXPECT_TRUE(joiner.call("lan_send", {{"conn", conn}, {"data", b64(largest)}}).ok());
  ASSERT_TRUE(joiner.events.wait_event("join-frame", conn));
  ASSERT_TRUE(hub.events.wait_event("lan-frame", *at_hub));

  EXPECT_TRUE(joiner.call("lan_stop").ok());
  EXPECT_TRUE(phone.closed_within(5s));
  EXPECT_TRUE(joiner.events.wait_event("lan-close", 1));
  EXPECT_TRUE(hub.call("lan_send", {{"conn", *at_hub}, {"data", b64("still here")}}).ok());
  // Counts the frames, because waiting for a join-frame event would be satisfied at once by the
  // large one received earlier.
  ASSERT_TRUE(joiner.events.wait_for([&](const auto& events) {
    int frames = 0;
    for (const auto& [name, payload] : events) frames += name == "join-frame";
    return frames == 2;
  }));

  EXPECT_TRUE(joiner.call("lan_close", {{"conn", conn}}).ok());
  ASSERT_TRUE(joiner.events.wait_event("join-close", conn));
  ASSERT_TRUE(hub.events.wait_event("lan-close", *at_hub));
  // Leaves time for a second close event to turn up before the exact sequence is compared.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(joiner.events.names_for(conn),
            (std::vector<std::string>{"join-open", "join-frame", "join-frame", "join-close"}));
}

TEST_F(JoinTest, JoinsOverIpv6LoopbackWithTheBracketedHostHeader) {
  std::string host_header;
  std::promise<void> seen;
  net::io_context io;
  tcp::acceptor acceptor(io);
  boost::system::error_code ec;
  acceptor.open(tcp::v6(), ec);
  // Errors are collected rather than thrown so that a machine without IPv6 skips the test. This
  // happens before the server thread exists, so leaving early abandons no running thread.
  if (!ec) acceptor.bind({net::ip::make_address("::1"), 0}, ec);
  if (ec) GTEST_SKIP() << "no IPv6 loopback here";
  acceptor.listen();
  const auto port = acceptor.local_endpoint().port();
  std::thread server([&] {
    tcp::socket socket(io);
    acceptor.accept(socket);
    websocket::stream<tcp::socket> ws(std::move(socket));
    ws.set_option(websocket::stream_base::decorator([](websocket::response_type&) {}));
    beast::flat_buffer buffer;
    beast::http::request<beast::http::empty_body> request;
    // The request is read by hand to get at its Host header, then passed to ws.accept, which
    // completes the upgrade from it instead of reading another.
    beast::http::read(ws.next_layer(), buffer, request);
    host_header = std::string(request[beast::http::field::host]);
    ws.accept(request);
    ws.binary(true);
    ws.write(net::buffer(std::string("hi")));
    // Set after host_header is written, so the test thread can read the string once its wait
    // succeeds.
    seen.set_value();
    beast::flat_buffer rest;
    boost::system::error_code ignored;
    ws.read(rest, ignored);  // until the joiner closes
  });
  Host joiner;
  auto a = joiner.call("lan_join", {{"host", "[::1]:" + std::to_string(port)}});
  ASSERT_TRUE(a.ok()) << a.envelope.dump();
  seen.get_future().wait_for(5s);
  EXPECT_EQ(host_header, "[::1]:" + std::to_string(port));
  EXPECT_TRUE(joiner.events.wait_event("join-frame", a.value().get<std::uint64_t>()));
  // Must come before the join: the server thread sits in its last read until this close reaches
  // it.
  joiner.call("lan_close", {{"conn", a.value()}});
  server.join();
}

}  // namespace

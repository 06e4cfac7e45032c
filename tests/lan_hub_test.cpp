// The hub with real WebSocket peers on loopback: starting, limits, deadlines, events and ends.
#include <gtest/gtest.h>

#include <thread>

#include "lan/lan_commands.hpp"
#include "lan/lan_limits.hpp"
#include "lan_test_support.hpp"

namespace {

using namespace lan_testing;

using HubTest = LanTest;

TEST_F(HubTest, StartAnswersThePortAndRefusesWhileHosting) {
  Host host;
  const auto port = host.start();
  ASSERT_NE(port, 0);
  EXPECT_EQ(host.call("lan_start", {{"port", 0}}).error(), "On-set sync is already running");
  Peer peer;
  EXPECT_FALSE(peer.connect(port));  // the first hosting still serves

  // A port in use by someone else, and nothing left behind: starting elsewhere still works after.
  Host other;
  EXPECT_EQ(other.call("lan_start", {{"port", port}}).error(), "Could not open the network port");
  EXPECT_FALSE(other.state->hosting.with([](auto& h) { return h.held(); }));
  EXPECT_NE(other.start(), 0);
}

// Responders that count how many of them are still up.
struct CountedResponders {
  struct Responder : lan::MdnsResponder {
    explicit Responder(std::shared_ptr<std::atomic<int>> l) : live(std::move(l)) { ++*live; }
    ~Responder() override { --*live; }
    std::shared_ptr<std::atomic<int>> live;
  };
  lan::ResponderFactory factory() {
    return [live = live](const lan::ServiceDescription&) { return std::make_unique<Responder>(live); };
  }
  // Waits until the count is n (responders are shut down on threads of their own).
  bool settle_at(int n) {
    for (int i = 0; i < 500 && *live != n; ++i) std::this_thread::sleep_for(10ms);
    return *live == n;
  }
  std::shared_ptr<std::atomic<int>> live = std::make_shared<std::atomic<int>>(0);
};

// Waits until the condition holds, with a generous ceiling.
bool settles(const std::function<bool()>& holds) {
  for (int i = 0; i < 1500 && !holds(); ++i) std::this_thread::sleep_for(10ms);
  return holds();
}

bool serves(Host& host, std::uint16_t port, std::size_t nth_open) {
  Peer peer;
  return !peer.connect(port) && host.events.opened("lan-open", nth_open, 5s).has_value();
}

// The second start comes while the first has its listener open but has not taken up hosting yet.
TEST_F(HubTest, OverlappingStartsAnswerTheTruthAndAStartThatSucceedsIsServing) {
  CountedResponders responders;
  Host host(std::make_shared<lan::Clock>(), responders.factory());
  std::optional<lib::Outcome> second;
  bool first = true;
  host.state->while_starting = [&]() -> net::awaitable<void> {
    if (std::exchange(first, false)) second = co_await lan::lan_start(host.state, host.app, 0);
  };
  const auto answer = host.call("lan_start", {{"port", 0}});
  ASSERT_TRUE(second);
  std::vector<std::uint16_t> serving;
  if (answer.ok()) serving.push_back(answer.value().get<std::uint16_t>());
  if (second->ok) serving.push_back(second->value.get<std::uint16_t>());
  ASSERT_EQ(serving.size(), 1u) << answer.envelope.dump() << " and " << (second->ok ? "ok" : second->error);
  EXPECT_EQ(second->error, "On-set sync is already running");
  EXPECT_TRUE(serves(host, serving[0], 0));
  EXPECT_TRUE(responders.settle_at(1));

  EXPECT_TRUE(host.call("lan_stop").ok());
  EXPECT_TRUE(responders.settle_at(0));
  host.state->while_starting = nullptr;
  EXPECT_NE(host.start(), 0);  // nothing of either start is left holding the slot
}

TEST_F(HubTest, AStopDuringAStartEndsIt) {
  CountedResponders responders;
  Host host(std::make_shared<lan::Clock>(), responders.factory());
  host.state->while_starting = [&]() -> net::awaitable<void> {
    EXPECT_TRUE(lan::lan_stop(*host.state).ok);
    co_return;
  };
  const auto answer = host.call("lan_start", {{"port", 0}});
  EXPECT_FALSE(answer.ok()) << answer.envelope.dump();
  EXPECT_EQ(answer.error(), "On-set sync was stopped before it could start");
  EXPECT_TRUE(responders.settle_at(0));  // nothing advertised
  EXPECT_TRUE(host.state->hosting.with([](auto& h) { return !h.held(); }));

  // The next start is a start, not "already running", and it serves.
  host.state->while_starting = nullptr;
  const auto port = host.start();
  ASSERT_NE(port, 0);
  EXPECT_TRUE(serves(host, port, 0));
}

TEST_F(HubTest, FramesReachThePageInOrderAndSendTrustAndCloseReachThePeer) {
  Host host;
  const auto port = host.start();
  Peer peer;
  ASSERT_FALSE(peer.connect(port));
  auto id = host.events.opened("lan-open");
  ASSERT_TRUE(id);
  std::vector<std::string> sent;
  for (int i = 0; i < 50; ++i) sent.push_back(std::string(i, char('a' + i % 26)));
  for (const auto& s : sent) ASSERT_FALSE(peer.send(s));
  ASSERT_TRUE(host.events.wait_for([&](const auto& events) {
    return std::count_if(events.begin(), events.end(), [](auto& e) { return e.first == "lan-frame"; }) == 50;
  }));
  std::vector<std::string> got;
  for (const auto& [name, payload] : host.events.all())
    if (name == "lan-frame") got.push_back(*lib::base64_decode(payload["data"].get<std::string>()));
  EXPECT_EQ(got, sent);

  EXPECT_TRUE(host.call("lan_send", {{"conn", *id}, {"data", b64("to the phone")}}).ok());
  EXPECT_EQ(peer.read(), "to the phone");
  EXPECT_TRUE(host.call("lan_trust", {{"conn", *id}}).ok());
  EXPECT_TRUE(host.call("lan_close", {{"conn", *id}}).ok());
  EXPECT_TRUE(peer.closed_within(5s));
  ASSERT_TRUE(host.events.wait_event("lan-close", *id));
  std::this_thread::sleep_for(200ms);
  auto names = host.events.names_for(*id);
  EXPECT_EQ(names.front(), "lan-open");
  EXPECT_EQ(std::count(names.begin(), names.end(), "lan-close"), 1);
  EXPECT_EQ(names.back(), "lan-close");
  EXPECT_EQ(host.call("lan_send", {{"conn", *id}, {"data", ""}}).error(), "Not connected");
}

// One peer per case; `trust` first, then `act` on the open connection, then whether it was closed.
struct LimitCase {
  const char* what;
  bool trust;
  std::function<void(Peer&)> act;
  bool closes;
  std::size_t frames;  // lan-frame events expected
};

TEST_F(HubTest, EveryReceivedMessageIsHeldToItsLimit) {
  const std::string largest(lan::kLargestFrame, 'L');
  const std::vector<LimitCase> cases = {
      {"untrusted 1,024 bytes", false, [](Peer& p) { p.send(std::string(1024, 'u')); }, false, 1},
      {"untrusted 1,025 bytes", false, [](Peer& p) { p.send(std::string(1025, 'u')); }, true, 0},
      {"trusted 12 MiB", true, [&](Peer& p) { p.send(largest); }, false, 1},
      {"trusted 12 MiB and one byte", true, [&](Peer& p) { p.send(largest + "+"); }, true, 0},
      {"a text message", true, [](Peer& p) { p.send("hello", true); }, true, 0},
      {"an empty binary message", false, [](Peer& p) { p.send(""); }, false, 1},
      {"400 messages", false, [](Peer& p) { for (int i = 0; i < 400; ++i) p.send("m"); }, false, 400},
      {"401 messages in one window", false, [](Peer& p) { for (int i = 0; i < 401; ++i) p.send("m"); }, true, 400},
      {"400, a pause of a second, 400", false,
       [](Peer& p) {
         for (int i = 0; i < 400; ++i) p.send("m");
         std::this_thread::sleep_for(1100ms);
         for (int i = 0; i < 400; ++i) p.send("m");
       },
       false, 800},
      {"400 pings then a binary message", false,
       [](Peer& p) {
         for (int i = 0; i < 400; ++i) p.ping();
         p.send("m");
       },
       true, 0},
      {"401 pings in one window", false, [](Peer& p) { for (int i = 0; i < 401; ++i) p.ping(); }, true, 0},
      {"400 pings, a pause of a second, 400 pings", false,
       [](Peer& p) {
         for (int i = 0; i < 400; ++i) p.ping();
         std::this_thread::sleep_for(1100ms);
         for (int i = 0; i < 400; ++i) p.ping();
       },
       false, 0},
  };
  Host host;
  const auto port = host.start();
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const auto& c = cases[n];
    Peer peer;
    ASSERT_FALSE(peer.connect(port)) << c.what;
    auto id = host.events.opened("lan-open", n);
    ASSERT_TRUE(id) << c.what;
    if (c.trust) host.call("lan_trust", {{"conn", *id}});
    c.act(peer);
    EXPECT_EQ(peer.closed_within(c.closes ? 5000ms : 700ms), c.closes) << c.what;
    if (!c.closes) {
      host.call("lan_close", {{"conn", *id}});
      EXPECT_TRUE(peer.closed_within(5s)) << c.what;  // answers the hub's close
    }
    ASSERT_TRUE(host.events.wait_event("lan-close", *id)) << c.what;
    auto names = host.events.names_for(*id);
    EXPECT_EQ(std::size_t(std::count(names.begin(), names.end(), "lan-frame")), c.frames) << c.what;
  }
}

TEST_F(HubTest, UnmaskedClientFramesAndUnfinishedHandshakesAreDroppedWithoutEvents) {
  auto clock = std::make_shared<StoppedClock>();
  Host host(clock);
  const auto port = host.start();
  RawPeer unmasked;
  ASSERT_FALSE(unmasked.connect(port));
  unmasked.write(upgrade_request(port));
  auto id = host.events.opened("lan-open");
  ASSERT_TRUE(id);
  unmasked.write(std::string("\x82\x02hi", 4));  // a binary frame without a mask
  // The hub fails the connection at once, without waiting for the peer to go.
  EXPECT_TRUE(unmasked.closed_within(3s));
  EXPECT_TRUE(host.events.wait_event("lan-close", *id, 3s));
  EXPECT_EQ(host.events.names_for(*id), (std::vector<std::string>{"lan-open", "lan-close"}));

  RawPeer silent, half;
  ASSERT_FALSE(silent.connect(port));
  ASSERT_FALSE(half.connect(port));
  half.write("GET / HTTP/1.1\r\nHost: x\r\n");
  // Both are accepted at the clock's start: their handshakes end when it has moved on the handshake's limit.
  ASSERT_TRUE(settles([&] { return host.state->handshakes.with([](auto& h) { return h.size(); }) == 2u; }));
  clock->advance(lan::kHandshakeTimeout - 1s);
  EXPECT_FALSE(silent.closed_within(300ms));
  EXPECT_FALSE(half.closed_within(300ms));
  clock->advance(1s);
  EXPECT_TRUE(silent.closed_within(15s));
  EXPECT_TRUE(half.closed_within(15s));
  EXPECT_EQ(host.events.all().size(), 2u);  // only the unmasked peer's open and close
}

TEST_F(HubTest, TheThirtyThirdConnectionIsClosedAtOnceWhenAllThirtyTwoAreTrusted) {
  Host host;
  const auto port = host.start();
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < 32; ++i) {
    peers.push_back(std::make_unique<Peer>());
    ASSERT_FALSE(peers.back()->connect(port)) << i;
    auto id = host.events.opened("lan-open", i);
    ASSERT_TRUE(id) << i;
    host.call("lan_trust", {{"conn", *id}});
  }
  Peer extra;
  EXPECT_TRUE(extra.connect(port));  // accepted by the system, closed by the hub
  EXPECT_EQ(host.events.all().size(), 32u);
  // A slot frees up: the next one is served.
  host.call("lan_close", {{"conn", host.events.opened("lan-open", 0).value()}});
  EXPECT_TRUE(peers[0]->closed_within(5s));
  ASSERT_TRUE(host.events.wait_for([](const auto& events) { return events.size() == 33; }));
  std::this_thread::sleep_for(100ms);
  Peer next;
  EXPECT_FALSE(next.connect(port));
  EXPECT_TRUE(host.events.opened("lan-open", 32));
}

// 32 untrusted connections fill the hub, as devices that are pairing would. A flood of newcomers is
// turned away and none of them is dropped; once they have been untrusted for longer than a pairing takes,
// a newcomer takes the place of the oldest untrusted one. 64 half-sent requests fill the handshakes and
// the oldest gives way too.
TEST_F(HubTest, AFloodNeverEvictsAPairingDeviceButANewcomerTakesAStaleUntrustedPlace) {
  auto clock = std::make_shared<StoppedClock>();
  Host host(clock);
  const auto port = host.start();
  std::vector<std::unique_ptr<Peer>> idle;
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < 32; ++i) {
    idle.push_back(std::make_unique<Peer>());
    ASSERT_FALSE(idle.back()->connect(port)) << i;
    ids.push_back(host.events.opened("lan-open", i).value());
  }
  host.call("lan_trust", {{"conn", ids[0]}});  // a trusted connection keeps its place, however old

  for (int i = 0; i < 40; ++i) {
    Peer flood;
    EXPECT_TRUE(flood.connect(port)) << i;  // accepted by the system, closed by the hub
  }
  clock->advance(lan::kPairingGrace - 1s);
  Peer late;
  EXPECT_TRUE(late.connect(port));
  // Every pairing connection is still there and still heard.
  for (int i = 1; i < 32; ++i) ASSERT_FALSE(idle[i]->send("auth " + std::to_string(i))) << i;
  ASSERT_TRUE(host.events.wait_for([](const auto& events) {
    return std::count_if(events.begin(), events.end(), [](auto& e) { return e.first == "lan-frame"; }) == 31;
  }));
  for (const auto& [name, payload] : host.events.all()) EXPECT_NE(name, "lan-close") << payload.dump();

  clock->advance(1s);
  std::vector<std::unique_ptr<RawPeer>> half;
  for (unsigned i = 0; i < lan::kHandshakingLimit; ++i) {
    half.push_back(std::make_unique<RawPeer>());
    ASSERT_FALSE(half.back()->connect(port)) << i;
    half.back()->write("GET / HTTP/1.1\r\nHost: x\r\n");
  }
  std::this_thread::sleep_for(300ms);

  // Served at once: the clock stands still, so no deadline of the hub's can have let it in.
  const auto before = clock->now();
  Peer newcomer;
  ASSERT_FALSE(newcomer.connect(port));
  const auto newcomer_id = host.events.opened("lan-open", 32);
  ASSERT_TRUE(newcomer_id);
  EXPECT_EQ(clock->now(), before);
  // The oldest untrusted connection was closed for it, with its close event; the trusted one stays.
  EXPECT_TRUE(idle[1]->closed_within(3s));
  EXPECT_TRUE(host.events.wait_event("lan-close", ids[1], 3s));
  EXPECT_FALSE(idle[0]->closed_within(200ms));
  EXPECT_FALSE(idle[2]->closed_within(200ms));
  // The oldest half-sent request gave way to its handshake; the next one is still given its ten seconds.
  EXPECT_TRUE(half[0]->closed_within(2s));
  EXPECT_FALSE(half[1]->closed_within(300ms));
  // The newcomer is a full connection: trusted, it sends frames.
  host.call("lan_trust", {{"conn", *newcomer_id}});
  newcomer.send(std::string(4096, 'x'));
  EXPECT_TRUE(host.events.wait_event("lan-frame", *newcomer_id, 3s));
}

TEST_F(HubTest, UntrustedConnectionsMustBeTrustedAndSpeakWithinThirtySeconds) {
  auto clock = std::make_shared<StoppedClock>();
  Host host(clock);
  const auto port = host.start();
  Peer silent, trusted_only, trusted_and_speaking;
  for (auto* p : {&silent, &trusted_only, &trusted_and_speaking}) ASSERT_FALSE(p->connect(port));
  const auto ids = std::vector<std::uint64_t>{*host.events.opened("lan-open", 0), *host.events.opened("lan-open", 1),
                                              *host.events.opened("lan-open", 2)};
  // All three were registered at the clock's start.
  host.call("lan_trust", {{"conn", ids[1]}});
  host.call("lan_trust", {{"conn", ids[2]}});
  clock->advance(1s);
  trusted_and_speaking.send("after trust");
  ASSERT_TRUE(host.events.wait_event("lan-frame", ids[2]));
  // Pings keep the trusted one's deadline moving even without frames.
  for (int i = 0; i < 7; ++i) {
    clock->advance(4s);
    trusted_and_speaking.ping();
  }
  EXPECT_FALSE(silent.closed_within(300ms));  // 29 s on the clock
  clock->advance(lan::kTrustDeadline - 29s);
  EXPECT_TRUE(silent.closed_within(15s));
  EXPECT_TRUE(trusted_only.closed_within(15s));
  clock->advance(4s);
  trusted_and_speaking.ping();
  EXPECT_TRUE(host.events.wait_event("lan-close", ids[0]));
  EXPECT_TRUE(host.events.wait_event("lan-close", ids[1]));
  EXPECT_FALSE(WaitingEvents::has(host.events.all(), "lan-close", ids[2]));
}

TEST_F(HubTest, TrustedConnectionsCloseAfterADayWithoutMessages) {
  auto clock = std::make_shared<lan::ManualClock>();
  Host host(clock);
  const auto port = host.start();
  Peer peer;
  ASSERT_FALSE(peer.connect(port));
  auto id = host.events.opened("lan-open");
  host.call("lan_trust", {{"conn", *id}});
  peer.send("hello");
  ASSERT_TRUE(host.events.wait_event("lan-frame", *id));
  clock->advance(86399s);
  EXPECT_FALSE(peer.closed_within(300ms));
  clock->advance(2s);
  EXPECT_TRUE(peer.closed_within(3s));
  EXPECT_TRUE(host.events.wait_event("lan-close", *id));
}

TEST_F(HubTest, StopClosesHostedSessionsAndIdsKeepRisingAcrossRestarts) {
  Host host;
  auto port = host.start();
  Peer first;
  ASSERT_FALSE(first.connect(port));
  auto id1 = host.events.opened("lan-open", 0);
  EXPECT_EQ(id1, 1u);
  EXPECT_TRUE(host.call("lan_stop").ok());
  EXPECT_TRUE(first.closed_within(5s));
  EXPECT_TRUE(host.events.wait_event("lan-close", *id1));
  // The same port again, once the first server task has let go of it.
  EXPECT_EQ(host.start(port), port);
  Peer second;
  ASSERT_FALSE(second.connect(port));
  EXPECT_EQ(host.events.opened("lan-open", 1), 2u);
}

// 20,000 pings from a trusted peer that reads nothing, all in one rate window.
TEST_F(HubTest, APingFloodIsHeldToTheRateLimitAndEndsWithOneCloseEvent) {
  Host host(std::make_shared<StoppedClock>());
  const auto port = host.start();
  Peer peer;
  ASSERT_FALSE(peer.connect(port));
  std::size_t pongs = 0;
  peer.count_pongs(pongs);
  auto id = host.events.opened("lan-open");
  ASSERT_TRUE(id);
  host.call("lan_trust", {{"conn", *id}});
  for (int i = 0; i < 20000; ++i)
    if (peer.ping()) break;  // the hub may have shut the socket by then

  // The session ends although the peer never answers the hub's close.
  ASSERT_TRUE(host.events.wait_event("lan-close", *id));
  EXPECT_TRUE(peer.closed_within(5s));  // what the hub wrote before it shut the socket
  EXPECT_GE(pongs, lan::kRateLimit);
  EXPECT_LT(pongs, 2 * lan::kRateLimit);
  host.runtime.stop();  // nothing more can be reported
  EXPECT_EQ(host.events.names_for(*id), (std::vector<std::string>{"lan-open", "lan-close"}));
}

TEST_F(HubTest, APeerThatStopsReadingIsCutOffAndStillGetsOneCloseEvent) {
  Host host;
  const auto port = host.start();
  Peer peer;  // never reads
  ASSERT_FALSE(peer.connect(port));
  auto id = host.events.opened("lan-open");
  const std::string frame = b64(std::string(lan::kLargestFrame, 'q'));
  std::string answer;
  for (int i = 0; i < 20 && answer.empty(); ++i) answer = host.call("lan_send", {{"conn", *id}, {"data", frame}}).error();
  EXPECT_EQ(answer, "Not connected");
  EXPECT_TRUE(host.events.wait_event("lan-close", *id, 10s));
  EXPECT_EQ(host.events.names_for(*id), (std::vector<std::string>{"lan-open", "lan-close"}));
}

}  // namespace

// The short LAN commands against a table of registered connections, the event payloads and
// lan_address inside namespaces of the test's own.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <thread>

#include "lan/lan_commands.hpp"
#include "lan/lan_events.hpp"
#include "lan/lan_limits.hpp"
#include "lan_test_support.hpp"

namespace {

using namespace lan_testing;

// The commands work on a bare table of peers with no real connection behind them. A test puts
// entries in with add_peer, calls a command through the host, then looks at what is left in the
// table and in the queue.
struct CommandsTest : ::testing::Test {
  Host host;
  // Nothing runs this context in the background; work on it moves only inside take() or an
  // explicit run_for.
  net::io_context writer_io;

  std::shared_ptr<lan::OutQueue> add_peer(std::uint64_t id, bool joined = false, bool* overflowed = nullptr) {
    // The callback keeps the raw pointer, so the flag must outlive any run of writer_io that could
    // still set it.
    auto queue = std::make_shared<lan::OutQueue>(writer_io.get_executor(), lan::kQueuedBytesLimit,
                                                 [overflowed] { if (overflowed) *overflowed = true; });
    host.state->peers.with([&](auto& peers) {
      peers[id] = lan::Peer{queue, std::make_shared<std::atomic<bool>>(false), joined};
    });
    return queue;
  }
  // What the writer would take next; nothing when the queue is closed and empty.
  std::optional<lan::OutMessage> take(lan::OutQueue& queue) {
    auto f = net::co_spawn(writer_io, queue.next(), net::use_future);
    // A context that has run out of work stays stopped, and without restart() the next run would
    // return at once.
    writer_io.restart();
    writer_io.run_for(200ms);
    // A wait that has not ended after 200 ms counts as nothing too, so an open queue without
    // messages also gives nullopt.
    if (f.wait_for(0s) != std::future_status::ready) return std::nullopt;
    return f.get();
  }
  bool registered(std::uint64_t id) {
    return host.state->peers.with([&](auto& peers) { return peers.count(id) == 1; });
  }
};

TEST_F(CommandsTest, SendDecodesStrictBase64AndHoldsTheFrameLimit) {
  // The entry is left untrusted, so the accepted cases also show that sending does not depend on
  // trust.
  auto queue = add_peer(7);
  struct Case {
    std::string data;
    const char* error;  // nullptr: queued
  };
  const std::string largest(lan::kLargestFrame, 'x');
  // "AAF=" has the right length and alphabet but is not canonical: F is 000101, and its last two
  // bits, which the padding leaves unused, must be zero. In "AAE=" E is 000100, so that one
  // passes.
  const std::vector<Case> cases = {
      {"AAEC", nullptr},  {"", nullptr},      {"AAE=", nullptr},          {"AAE", "Bad frame"},
      {"AAE", "Bad frame"}, {"AA==AA==", "Bad frame"}, {"AAF=", "Bad frame"}, {"AA-_", "Bad frame"},
      {"AAEC\n", "Bad frame"}, {" AAEC", "Bad frame"}, {b64(largest), nullptr}, {b64(largest + "y"), "Frame too large"},
  };
  for (const auto& c : cases) {
    auto a = host.call("lan_send", {{"conn", 7}, {"data", c.data}});
    if (c.error) {
      EXPECT_EQ(a.error(), c.error) << c.data.substr(0, 20);
    } else {
      EXPECT_TRUE(a.ok()) << c.data.substr(0, 20);
      EXPECT_EQ(a.value(), nullptr);
      // Taking the message in each pass empties the queue, so the next case finds its own frame
      // and not an earlier one.
      auto m = take(*queue);
      ASSERT_TRUE(m);
      EXPECT_EQ(m->kind, lan::OutMessage::Kind::binary);
      // Strict decoding leaves one spelling for each byte string, so encoding the bytes again must
      // give back the very text that was sent.
      EXPECT_EQ(lib::base64_encode(m->bytes), c.data);
    }
  }
}

TEST_F(CommandsTest, SendToAnUnknownOrEndedConnectionIsNotConnected) {
  // Id 4 was never in the table, while id 3 is found but its queue no longer accepts anything; the
  // page gets the same answer for both.
  auto queue = add_peer(3);
  EXPECT_EQ(host.call("lan_send", {{"conn", 4}, {"data", "AAEC"}}).error(), "Not connected");
  queue->close();  // the writer has ended, the entry is still there
  EXPECT_EQ(host.call("lan_send", {{"conn", 3}, {"data", "AAEC"}}).error(), "Not connected");
}

TEST_F(CommandsTest, SendPastTheQueuedBytesLimitClosesThePeer) {
  bool overflowed = false;
  add_peer(5, false, &overflowed);
  const std::string frame = b64(std::string(lan::kLargestFrame, 'z'));
  std::vector<std::string> answers;
  // Nothing drains the queue between the sends. Two of the largest frames fit, the third would
  // pass the limit and is refused, and the fourth is refused as well; an empty string stands for
  // success.
  for (int i = 0; i < 4; ++i) answers.push_back(host.call("lan_send", {{"conn", 5}, {"data", frame}}).error());
  EXPECT_EQ(answers, (std::vector<std::string>{"", "", "Not connected", "Not connected"}));
  // writer_io has not run since the sends, so the overflow callback gets its chance here before
  // the flag is read.
  writer_io.run_for(100ms);
  EXPECT_TRUE(overflowed);
}

TEST_F(CommandsTest, TrustAndCloseNeverFailAndReachTheirEntry) {
  auto queue = add_peer(9);
  for (const char* cmd : {"lan_trust", "lan_close"}) {
    // An id that is not in the table is answered like a success, with null, so closing or trusting
    // a peer that has just gone is no error.
    auto a = host.call(cmd, {{"conn", 12345}});
    EXPECT_TRUE(a.ok()) << cmd;
    EXPECT_EQ(a.value(), nullptr);
  }
  EXPECT_TRUE(host.call("lan_trust", {{"conn", 9}}).ok());
  EXPECT_TRUE(host.state->peers.with([](auto& p) { return p.at(9).trusted->load(); }));
  EXPECT_TRUE(host.call("lan_close", {{"conn", 9}}).ok());
  // The entry goes from the table at once, while the close itself is left in the queue for the
  // writer to carry out.
  EXPECT_FALSE(registered(9));
  auto m = take(*queue);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->kind, lan::OutMessage::Kind::close);
}

TEST_F(CommandsTest, StopClosesHostedConnectionsAndLeavesJoinedOnes) {
  auto hosted_a = add_peer(1), hosted_b = add_peer(2), joined = add_peer(3, true);
  // Its destructor is the only sign the test has that the responder was let go, so the flag must
  // outlive it.
  struct Flag : lan::MdnsResponder {
    explicit Flag(std::atomic<bool>* d) : done(d) {}
    ~Flag() override { *done = true; }
    std::atomic<bool>* done;
  };
  std::atomic<bool> responder_gone = false;
  net::io_context server_io;
  lan::StopReceiver stop(server_io.get_executor());
  // Hosting is faked by filling the slot by hand: a start number, the stop signal and a responder,
  // with no server behind them.
  host.state->hosting.with([&](auto& h) {
    h.start = 1;
    h.stop.emplace(stop);
    h.mdns = std::make_unique<Flag>(&responder_gone);
  });

  EXPECT_EQ(host.call("lan_stop").value(), nullptr);
  EXPECT_FALSE(registered(1));
  EXPECT_FALSE(registered(2));
  EXPECT_TRUE(registered(3));
  for (auto* q : {hosted_a.get(), hosted_b.get()}) {
    auto m = take(*q);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, lan::OutMessage::Kind::close);
  }
  EXPECT_FALSE(take(*joined));  // nothing queued for the joined one
  EXPECT_FALSE(host.state->hosting.with([](auto& h) { return h.held() || h.stop || h.mdns; }));
  // The wait begins only after lan_stop has returned, so the stop signal has to be remembered for
  // a receiver that comes late.
  auto stopped = net::co_spawn(server_io, stop.wait(), net::use_future);
  server_io.run_for(200ms);
  EXPECT_EQ(stopped.wait_for(0s), std::future_status::ready);
  // The responder may be destroyed on another thread after the command has answered, so this
  // allows it about a second.
  for (int i = 0; i < 100 && !responder_gone; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(responder_gone);
  // Harmless when nothing is hosted.
  EXPECT_TRUE(host.call("lan_stop").ok());
}

TEST(LanEvents, NamesAndPayloadsFollowThePrefixWithConnThenData) {
  testing_support::CollectingEvents sink;
  const lan::LanEmitter hub{&sink, "lan"}, joined{&sink, "join"};
  lan::emit_lan_event(hub, {lan::LanEvent::Kind::open, 1, {}});
  // The length is given because the first byte is zero and would end a plain C string. The bytes
  // 00 ff encode as "AP8=".
  lan::emit_lan_event(hub, {lan::LanEvent::Kind::frame, 1, std::string_view("\x00\xff", 2)});
  lan::emit_lan_event(joined, {lan::LanEvent::Kind::frame, 2, {}});
  lan::emit_lan_event(joined, {lan::LanEvent::Kind::close, 2, {}});
  std::vector<std::string> lines;
  for (const auto& [name, payload] : sink.events) lines.push_back(name + " " + payload.dump());
  EXPECT_EQ(lines, (std::vector<std::string>{"lan-open {\"conn\":1}", "lan-frame {\"conn\":1,\"data\":\"AP8=\"}",
                                             "join-frame {\"conn\":2,\"data\":\"\"}", "join-close {\"conn\":2}"}));
  lan::emit_lan_event({nullptr, "lan"}, {lan::LanEvent::Kind::open, 3, {}});  // no web view: ignored
}

// Runs lan_address on a thread inside a fresh namespace prepared by `setup` (shell commands run there).
std::optional<nlohmann::json> address_in_namespace(const std::string& setup) {
  // Stays empty when the namespace or its setup failed, which keeps that apart from a JSON null,
  // the answer for no address.
  std::optional<nlohmann::json> answer;
  std::thread([&] {
    // unshare moves only the calling thread, so the rest of the test process keeps its network;
    // the shell started by std::system inherits the new one.
    if (unshare(CLONE_NEWNET) != 0) return;
    if (!setup.empty() && std::system(setup.c_str()) != 0) return;
    answer = lan::lan_address().value;
  }).join();
  return answer;
}

TEST(LanAddress, AnswersTheOutgoingIpv4AddressOrNull) {
  if (geteuid() != 0 || std::system("command -v ip >/dev/null") != 0) GTEST_SKIP() << "needs root and iproute2";
  struct Case {
    const char* what;
    std::string setup;
    nlohmann::json expected;
  };
  const std::vector<Case> cases = {
      {"no network", "", nullptr},
      {"loopback only", "ip link set lo up", nullptr},
      {"a veth pair with a default route",
       "ip link set lo up && ip link add fw0 type veth peer name fw1 && ip addr add 10.213.7.2/24 dev fw0 "
       "&& ip link set fw0 up && ip link set fw1 up && ip route add default via 10.213.7.1",
       "10.213.7.2"},
  };
  for (const auto& c : cases) {
    auto a = address_in_namespace(c.setup);
    ASSERT_TRUE(a) << c.what;
    EXPECT_EQ(*a, c.expected) << c.what;
  }
}

}  // namespace

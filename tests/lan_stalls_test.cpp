// The hub under stalls: a trusted peer that stops reading is cut off by the write limit with one close
// event, and an accept loop that runs out of descriptors pauses instead of spinning, then accepts again.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <functional>
#include <thread>

#include "lan/lan_limits.hpp"
#include "lan_test_support.hpp"

namespace {

using namespace lan_testing;

using StallTest = LanTest;

// The hub's end of a peer's connection: the socket of this process whose far end is the peer.
int hub_side(tcp::socket& peer) {
  const auto near = peer.local_endpoint().port();
  for (int fd = 0; fd < 4096; ++fd) {
    sockaddr_in far{};
    socklen_t len = sizeof far;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&far), &len) == 0 && far.sin_family == AF_INET &&
        ntohs(far.sin_port) == near)
      return fd;
  }
  return -1;
}

// Waits until nothing moves between the two ends: both queues hold bytes and keep their size over a few
// looks, so the write in flight is stuck.
bool wait_until_stuck(int hub_fd, int peer_fd) {
  int last_out = -1, last_in = -1, steady = 0;
  for (int i = 0; i < 6000 && steady < 4; ++i) {
    std::this_thread::sleep_for(50ms);
    int out = 0, in = 0;
    ioctl(hub_fd, SIOCOUTQ, &out);
    ioctl(peer_fd, SIOCINQ, &in);
    steady = out > 0 && in > 0 && out == last_out && in == last_in ? steady + 1 : 0;
    last_out = out;
    last_in = in;
  }
  return steady >= 4;
}

TEST_F(StallTest, APeerThatStopsReadingIsCutOffByTheWriteLimitWithOneCloseEvent) {
  auto clock = std::make_shared<StoppedClock>();
  Host host(clock);
  const auto port = host.start();
  Peer peer;  // never reads; a small receive buffer so the socket fills soon
  peer.ws.next_layer().open(tcp::v4());
  peer.ws.next_layer().set_option(net::socket_base::receive_buffer_size(4096));
  ASSERT_FALSE(peer.connect(port));
  auto id = host.events.opened("lan-open");
  ASSERT_TRUE(id);
  // Trusted, so neither the trust deadline nor the day's idle limit can end it first.
  host.call("lan_trust", {{"conn", *id}});

  // Two large frames stay within the queued-bytes bound: only the stalled write can end the session.
  const std::string frame = b64(std::string(lan::kLargestFrame, 'w'));
  ASSERT_TRUE(host.call("lan_send", {{"conn", *id}, {"data", frame}}).ok());
  ASSERT_TRUE(host.call("lan_send", {{"conn", *id}, {"data", frame}}).ok());
  // The stuck write began at the clock's start; the limit ends it when the clock has moved that far.
  const int hub_fd = hub_side(peer.ws.next_layer());
  ASSERT_GE(hub_fd, 0);
  ASSERT_TRUE(wait_until_stuck(hub_fd, peer.ws.next_layer().native_handle()));
  clock->advance(lan::kWriteTimeout - 1s);
  EXPECT_FALSE(host.events.wait_event("lan-close", *id, 500ms));
  EXPECT_TRUE(host.call("lan_send", {{"conn", *id}, {"data", b64("still queued")}}).ok());
  clock->advance(2s);
  ASSERT_TRUE(host.events.wait_event("lan-close", *id, 15s));

  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(host.events.names_for(*id), (std::vector<std::string>{"lan-open", "lan-close"}));
  EXPECT_EQ(host.call("lan_send", {{"conn", *id}, {"data", b64("late")}}).error(), "Not connected");
  EXPECT_TRUE(peer.closed_within(5s));  // the socket was shut, not left open
  EXPECT_TRUE(host.state->peers.with([](auto& peers) { return peers.empty(); }));
}

// A trusted peer that pings within the rate limit and never reads: the pongs that the WebSocket layer
// writes by itself fill the socket (a small segment size keeps the hub's send buffer small), and the
// write limit cuts the peer off as it does for frames. The limit is read from the sessions' clock.
TEST_F(StallTest, APeerThatPingsAndNeverReadsIsCutOffByTheWriteLimitWithOneCloseEvent) {
  auto clock = std::make_shared<StoppedClock>();
  Host host(clock);
  const auto port = host.start();
  Peer peer;
  peer.ws.next_layer().open(tcp::v4());
  peer.ws.next_layer().set_option(net::socket_base::receive_buffer_size(4096));
  const int segment = 88;
  ASSERT_EQ(setsockopt(peer.ws.next_layer().native_handle(), IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment), 0);
  set_send_timeout(peer.ws.next_layer().native_handle(), 5s);  // a send to a hub that reads no more fails
  ASSERT_FALSE(peer.connect(port));
  auto id = host.events.opened("lan-open");
  ASSERT_TRUE(id);
  host.call("lan_trust", {{"conn", *id}});

  // Batches of pings, each in a rate window of its own and followed by a frame that shows the hub has
  // read them all. The clock moves on while a batch is waited for, so a write stuck meanwhile passes its
  // limit.
  const std::string payload(125, 'p');
  auto frames = [](const std::vector<WaitingEvents::Event>& events) {
    return std::size_t(std::count_if(events.begin(), events.end(), [](auto& e) { return e.first == "lan-frame"; }));
  };
  bool closed = false;
  for (std::size_t batch = 1; !closed && batch <= 200; ++batch) {
    clock->advance(lan::kRateWindow);
    bool sent = true;
    for (unsigned i = 1; sent && i < lan::kRateLimit; ++i) sent = !peer.ping(payload);
    if (sent) peer.send("read so far");
    bool answered = false;
    for (int tries = 0; !answered && tries < 150; ++tries) {
      answered = host.events.wait_for([&](const auto& events) {
        return frames(events) == batch || WaitingEvents::has(events, "lan-close", *id);
      }, 100ms);
      if (!answered) clock->advance(lan::kRateWindow);
    }
    closed = WaitingEvents::has(host.events.all(), "lan-close", *id);
    if (!answered) break;  // stuck, and nothing ends it
  }
  EXPECT_TRUE(closed);
  host.runtime.stop();  // nothing more can be reported
  const auto names = host.events.names_for(*id);
  EXPECT_EQ(std::count(names.begin(), names.end(), "lan-close"), 1);
  EXPECT_EQ(names.back(), "lan-close");
}

// Lowers the process's descriptor limit to what is open now, so no new descriptor can be made;
// the old limit comes back at the end of the scope, whatever happens in it.
class NoMoreDescriptors {
 public:
  NoMoreDescriptors() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    const int lowest_free = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(lowest_free);
    rlimit low = saved_;
    low.rlim_cur = static_cast<rlim_t>(lowest_free);
    active_ = lowest_free > 0 && setrlimit(RLIMIT_NOFILE, &low) == 0;
  }
  ~NoMoreDescriptors() { restore(); }
  bool active() const { return active_; }
  void restore() {
    if (std::exchange(active_, false)) setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  rlimit saved_{};
  bool active_ = false;
};

std::chrono::nanoseconds cpu_time(clockid_t which) {
  timespec t{};
  clock_gettime(which, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The processor time one thread that never stops gets while `during` runs: what a loop that retried at
// once would take on this machine, however loaded.
std::chrono::nanoseconds busy_thread_time(const std::function<void()>& during) {
  std::atomic<bool> done{false};
  std::chrono::nanoseconds spent{};
  std::thread busy([&] {
    const auto began = cpu_time(CLOCK_THREAD_CPUTIME_ID);
    volatile std::uint64_t n = 0;
    while (!done.load(std::memory_order_relaxed)) n = n + 1;
    spent = cpu_time(CLOCK_THREAD_CPUTIME_ID) - began;
  });
  during();
  done = true;
  busy.join();
  return spent;
}

TEST_F(StallTest, AnAcceptErrorPausesTheLoopAndAcceptingGoesOnAfterwards) {
  Host host;
  const auto port = host.start();
  // The phones' sockets exist before the descriptors run out; connecting them needs none.
  std::vector<std::unique_ptr<RawPeer>> phones;
  for (int i = 0; i < 3; ++i) {
    phones.push_back(std::make_unique<RawPeer>());
    phones.back()->socket.open(tcp::v4());
  }
  std::this_thread::sleep_for(200ms);

  NoMoreDescriptors limit;
  ASSERT_TRUE(limit.active());
  for (auto& p : phones) ASSERT_FALSE(p->connect(port));  // queued by the system, refused by accept
  std::this_thread::sleep_for(300ms);
  const auto cpu_before = cpu_time(CLOCK_PROCESS_CPUTIME_ID);
  const auto busy = busy_thread_time([] { std::this_thread::sleep_for(2s); });
  const auto cpu = cpu_time(CLOCK_PROCESS_CPUTIME_ID) - cpu_before - busy;
  limit.restore();

  // A loop that retried at once would keep a thread as busy as the busy one.
  ASSERT_GT(busy, 0ns);
  EXPECT_LT(cpu, busy / 5) << std::chrono::duration_cast<std::chrono::milliseconds>(cpu).count()
                           << " ms of CPU against "
                           << std::chrono::duration_cast<std::chrono::milliseconds>(busy).count() << " ms of a busy thread";
  EXPECT_TRUE(host.events.all().empty());

  // The queued connections are accepted once descriptors are free again, and served.
  for (auto& p : phones) p->write(upgrade_request(port));
  for (std::size_t i = 0; i < phones.size(); ++i) EXPECT_TRUE(host.events.opened("lan-open", i, 5s)) << i;
}

}  // namespace

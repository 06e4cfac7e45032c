// The relay under load through the real application: 32 trusted phones on loopback each send 400
// messages of 1 KiB a second for 10 s; the page checks the order and measures the delivery lag; then one
// 12 MiB frame goes each way. Prints the figures and the host's memory; needs an X display.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <map>
#include <thread>
#include <vector>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <mutex>

#include "../tests/e2e/app_under_xvfb.hpp"
#include "loopback_phone.hpp"
#include "lan/lan_commands.hpp"
#include "lib/base64.hpp"
#include "shell/runtime.hpp"

namespace {

namespace net = boost::asio;
namespace websocket = boost::beast::websocket;
using net::ip::tcp;
using namespace std::chrono_literals;

// Together 32 x 400 x 10 = 128,000 messages. The page script writes the 32 phones and the end
// marker as literals of its own, so a change here needs the same change there.
constexpr int kPeers = 32, kRate = 400, kSeconds = 10, kSize = 1024;
// Marks a phone's last message. Ordinary sequence numbers run from 0 to 3999 and cannot collide
// with it.
constexpr std::uint32_t kLast = 0xFFFFFFFF;

using bench::now_us;
using bench::Phone;

// Bytes 0-7: the send time in microseconds since the epoch; 8-11: the sequence number; little-endian.
std::string stamped(std::size_t size, std::uint32_t seq) {
  // The size must be at least 12, as the header is written over the filler; the smallest frame
  // used is 16 bytes.
  std::string frame(size, 'x');
  const std::uint64_t t = now_us();
  // The lowest byte goes first. In the same layout, sequence number 1000 (0x3E8) becomes the bytes
  // E8 03 00 00.
  for (int i = 0; i < 8; ++i) frame[i] = char((t >> (8 * i)) & 0xFF);
  for (int i = 0; i < 4; ++i) frame[8 + i] = char((seq >> (8 * i)) & 0xFF);
  return frame;
}

// A line such as "VmRSS:   123456 kB" gives 123456: stol skips the blanks and stops at the unit.
// The result is -1 when the file or the line is missing, as after the process has ended.
long rss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Listeners are registered before lan_start, so no phone can open unheard. header() multiplies by
// 256 instead of shifting, because JavaScript's bit operations keep only 32 bits and the time
// needs more. The length test splits 1 KiB messages (1368 characters) from the 12 MiB frame
// (16777216), which is answered with one of the same size on the same connection. The load figures
// are logged only when all 32 end markers have arrived.
constexpr const char* kPage = R"JS((async () => {
  const bridge = window.__framewickBridge;
  const lags = [], last = new Map();
  let count = 0, outOfOrder = 0, finished = 0, bigDone = false;
  const header = (b64) => {
    const head = atob(b64.slice(0, 16));
    let t = 0, seq = 0;
    for (let i = 7; i >= 0; i--) t = t * 256 + head.charCodeAt(i);
    for (let i = 11; i >= 8; i--) seq = seq * 256 + head.charCodeAt(i);
    return { t, seq };
  };
  // Standard base64 as the front end writes it (frontend/app/base64.ts): two characters per table look-up
  // into a buffer of ASCII codes, read as one string.
  const A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const pairs = new Uint16Array(4096);
  for (let i = 0; i < 4096; i++) pairs[i] = A.charCodeAt(i >> 6) | (A.charCodeAt(i & 63) << 8);
  const base64 = (bytes) => {  // whole groups of three only, as the frame here is
    const out = new Uint8Array(bytes.length / 3 * 4), words = new Uint16Array(out.buffer);
    for (let i = 0, k = 0; i < bytes.length; i += 3, k += 2) {
      const n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
      words[k] = pairs[n >> 12];
      words[k + 1] = pairs[n & 4095];
    }
    return new TextDecoder("latin1").decode(out);
  };
  bridge.listen("lan-open", (p) => bridge.invoke("lan_trust", { conn: p.conn }));
  bridge.listen("lan-frame", (p) => {
    const { t, seq } = header(p.data);
    const lag = Date.now() * 1000 - t;
    if (p.data.length > 1000000) {
      const bytes = atob(p.data).length;
      console.log("BENCH BIG_IN " + JSON.stringify({ bytes, lag_ms: lag / 1000 }));
      const out = new Uint8Array(12582912);
      const now = Date.now() * 1000;
      for (let i = 0; i < 8; i++) out[i] = Math.floor(now / 2 ** (8 * i)) % 256;
      const data = base64(out);
      bridge.invoke("lan_send", { conn: p.conn, data }).then(() => console.log("BENCH BIG_OUT_QUEUED"));
      return;
    }
    if (seq === 0xFFFFFFFF) {
      if (++finished === 32) {
        lags.sort((a, b) => a - b);
        const q = (f) => lags[Math.min(lags.length - 1, Math.floor(f * lags.length))] / 1000;
        console.log("BENCH LOAD " + JSON.stringify({ count, outOfOrder, p50_ms: q(0.5), p95_ms: q(0.95),
                                                     p99_ms: q(0.99), max_ms: q(1) }));
      }
      return;
    }
    count++;
    if (count % 16000 === 0) console.log("BENCH PROGRESS " + JSON.stringify({ count, lag_ms: lag / 1000 }));
    lags.push(lag);
    if (last.has(p.conn) && seq !== last.get(p.conn) + 1) outOfOrder++;
    last.set(p.conn, seq);
  });
  bridge.ready();
  const port = await bridge.invoke("lan_start", { port: 0 });
  console.log("BENCH PORT " + port);
})();)JS";

// Sends the load from every phone: on schedule, but never more than 400 within 1.2 s, so a late thread
// catching up stays within the hub's window.
void send_load(std::vector<std::unique_ptr<Phone>>& phones) {
  const auto begin = std::chrono::steady_clock::now();
  std::vector<std::thread> senders;
  for (auto& phone : phones) {
    // The pointer is captured by value, one per thread. Each phone is used by a single thread
    // during the load, so its stream needs no lock.
    senders.emplace_back([&, p = phone.get()] {
      std::vector<std::chrono::steady_clock::time_point> sent(kRate * kSeconds);
      for (std::uint32_t seq = 0; seq < std::uint32_t(kRate * kSeconds); ++seq) {
        // The planned spacing is 1010000 / 400 = 2525 microseconds, counted from the shared start
        // so that one late send does not push back the rest of the plan. The LL matters: 3999 x
        // 1010000 is about 4.04 billion, too large for 32 bits.
        auto at = begin + std::chrono::microseconds(seq * 1010000LL / kRate);
        // Message 400 is planned at 1.010 s but goes no earlier than 1.2 s after message 0 really
        // went.
        if (seq >= std::uint32_t(kRate)) at = std::max(at, sent[seq - kRate] + 1200ms);
        std::this_thread::sleep_until(at);
        // The real time is kept, not the planned one, since the limit above must hold for what was
        // actually sent.
        sent[seq] = std::chrono::steady_clock::now();
        // A phone that fails stops without its end marker, so the count of finished phones stays
        // below 32.
        if (!p->send(stamped(kSize, seq))) return;
      }
      std::this_thread::sleep_for(1100ms);  // a fresh window
      // Sent last on the same connection, so it arrives after all of that phone's messages.
      p->send(stamped(16, kLast));
    });
  }
  // The threads refer to begin and to their phones, so they must end before this function returns.
  for (auto& t : senders) t.join();
}

long own_rss_kib() { return rss_kib(getpid()); }

// The relay alone: the events measured where the host hands them to the page's queue.
class MeasuringSink : public shell::EventSink {
 public:
  explicit MeasuringSink(lan::LanState& state) : state_(state) {}
  // Plays the page's part: it trusts each phone as it opens, then measures its frames. The
  // connection number is read before the name is looked at, so every event that reaches this sink
  // must carry a numeric "conn".
  void emit(std::string name, nlohmann::json payload) override {
    const auto conn = payload["conn"].get<std::uint64_t>();
    if (name == "lan-open") return void(lan::lan_trust(state_, conn));
    if (name != "lan-frame") return;
    // Only the stamp is read, as the page does: decoding the whole frame here would be timed too.
    const auto& data = payload["data"].get_ref<const std::string&>();
    // 16 characters are four whole groups and decode to exactly the 12 header bytes, without
    // padding.
    auto bytes = lib::base64_decode(std::string_view(data).substr(0, 16));
    std::uint64_t t = 0;
    std::uint32_t seq = 0;
    for (int i = 7; i >= 0; --i) t = t * 256 + static_cast<unsigned char>((*bytes)[i]);
    for (int i = 11; i >= 8; --i) seq = seq * 256 + static_cast<unsigned char>((*bytes)[i]);
    // Taken before the lock, so that waiting for it does not count as lag.
    const double lag_ms = (now_us() - t) / 1000.0;
    std::lock_guard lock(mutex_);
    if (data.size() > 1000000) return void(big_lag_ms = lag_ms);
    if (seq == kLast) return void(++finished);
    // A gap counts as well as a swap: 5, 7, 8 adds one, while 5, 7, 6, 8 adds three, since each
    // message is compared with the one just before it. The first message of a connection has
    // nothing to compare with.
    if (last_.count(conn) && seq != last_[conn] + 1) ++out_of_order;
    last_[conn] = seq;
    lags.push_back(lag_ms);
  }
  std::mutex mutex_;
  std::vector<double> lags;
  std::map<std::uint64_t, std::uint32_t> last_;
  int out_of_order = 0, finished = 0;
  // Stays at -1 until the large frame arrives.
  double big_lag_ms = -1;

 private:
  lan::LanState& state_;
};

void bench_in_process() {
  auto state = std::make_shared<lan::LanState>(std::make_shared<lan::Clock>(),
                                               [](const lan::ServiceDescription&) { return nullptr; });
  shell::Runtime runtime;
  MeasuringSink sink(*state);
  shell::AppHandle app;
  app.io = &runtime.io();
  app.events = &sink;
  // Runs the coroutine on the runtime's io_context and blocks here for its result; an exception
  // inside it is rethrown by get(). This must not be called from the thread that runs that
  // context.
  auto started = net::co_spawn(runtime.io(), lan::lan_start(state, app, 0), net::use_future).get();
  const auto port = started.value.get<std::uint16_t>();
  std::vector<std::unique_ptr<Phone>> phones;
  for (int i = 0; i < kPeers; ++i) {
    phones.push_back(std::make_unique<Phone>());
    phones.back()->connect(port);
  }
  std::this_thread::sleep_for(300ms);
  // Hub and phones share this process, so the figure covers both sides.
  const long rss_start = own_rss_kib();
  send_load(phones);
  std::this_thread::sleep_for(500ms);
  {
    // The sort works in place on the sink's own vector, so a late frame must not append to it
    // meanwhile.
    std::lock_guard lock(sink.mutex_);
    auto& l = sink.lags;
    std::sort(l.begin(), l.end());
    // With 128,000 lags, q(0.5) reads index 64000, and q(1) would read one past the end without
    // the cap. No lags at all gives -1.
    auto q = [&](double f) { return l.empty() ? -1.0 : l[std::min(l.size() - 1, std::size_t(f * l.size()))]; };
    std::printf("lan_relay (relay alone, to the event queue): %zu frames, %d out of order, %d of %d peers done, "
                "lag p50 %.2f ms, p95 %.2f ms, p99 %.2f ms, max %.2f ms; process memory %ld -> %ld KiB\n",
                l.size(), sink.out_of_order, sink.finished, kPeers, q(0.5), q(0.95), q(0.99), q(1), rss_start,
                own_rss_kib());
  }
  phones.front()->send(stamped(12582912, 1));
  for (int i = 0; i < 300 && sink.big_lag_ms < 0; ++i) std::this_thread::sleep_for(10ms);
  std::printf("lan_relay (relay alone): 12 MiB phone -> event queue %.1f ms\n", sink.big_lag_ms);
  // Hub and runtime are stopped while sink and app still exist, because app holds a plain pointer
  // to the sink.
  lan::lan_stop(*state);
  runtime.stop();
}

}  // namespace

// The part without the application comes first, as it needs no display. The exit status is 0 on
// every path; a failure shows only in the text.
int main() {
  bench_in_process();
  if (!e2e::have_display()) {
    std::puts("lan_relay: skipped (no X display)");
    return 0;
  }
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kPage});
  auto port_text = app.wait_for_console("BENCH PORT ", 60s);
  if (!port_text) {
    std::printf("lan_relay: the app did not start the hub\n%s\n", app.transcript().c_str());
    return 0;
  }
  const auto port = static_cast<std::uint16_t>(std::stoi(*port_text));

  std::vector<std::unique_ptr<Phone>> phones;
  for (int i = 0; i < kPeers; ++i) {
    phones.push_back(std::make_unique<Phone>());
    if (!phones.back()->connect(port)) {
      std::printf("lan_relay: phone %d could not connect\n", i);
      return 0;
    }
  }
  std::this_thread::sleep_for(500ms);  // every phone trusted
  const long rss_start = rss_kib(app.pid());
  // Only the sampler writes this while it runs, and it is read after the join, so it need not be
  // atomic.
  long rss_peak = rss_start;

  std::atomic<bool> sending = true;
  std::thread sampler([&] {
    while (sending) {
      std::this_thread::sleep_for(500ms);
      // Samples are 500 ms apart, so a shorter peak can be missed. A failed reading of -1 never
      // lowers the maximum.
      rss_peak = std::max(rss_peak, rss_kib(app.pid()));
    }
  });
  send_load(phones);
  sending = false;
  sampler.join();
  auto load = app.wait_for_console("BENCH LOAD ", 30s);
  const long rss_end = rss_kib(app.pid());
  std::printf("lan_relay: %d peers x %d msg/s x %d B x %d s: %s\n", kPeers, kRate, kSize, kSeconds,
              load ? load->c_str() : "(no result)");
  // The page logs progress every 16,000 messages, up to eight lines for a full load, which show
  // how far it got.
  if (!load) {
    for (const auto& line : app.console())
      if (line.rfind("BENCH PROGRESS", 0) == 0) std::printf("lan_relay:   %s\n", line.c_str());
  }
  std::printf("lan_relay: host memory (VmRSS) start %ld KiB, peak %ld KiB, end %ld KiB\n", rss_start, rss_peak, rss_end);

  // One 12 MiB frame each way on the first phone.
  std::this_thread::sleep_for(1100ms);
  Phone& first = *phones.front();
  first.send(stamped(12582912, 1));
  auto in = app.wait_for_console("BENCH BIG_IN ", 30s);
  std::printf("lan_relay: 12 MiB phone -> page: %s\n", in ? in->c_str() : "(no result)");
  std::uint64_t t = 0;
  std::size_t size = 0;
  // The page answers on the connection that the large frame came from, so the reply has to be read
  // on this same phone.
  if (first.read_stamp(t, size)) {
    std::printf("lan_relay: 12 MiB page -> phone: {\"bytes\":%zu,\"lag_ms\":%.1f} (from the page's clock before encoding)\n",
                size, (now_us() - t) / 1000.0);
  } else {
    std::printf("lan_relay: 12 MiB page -> phone: failed\n");
  }
  std::printf("lan_relay: host memory after the large frames %ld KiB\n", rss_kib(app.pid()));
  return 0;
}

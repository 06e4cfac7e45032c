// The real bridge in the real application: a small command's round trip as the page sees it, a stream
// of small host events, one large event, one large argument from the page, a 12 MiB project saved and
// loaded back with the GTK thread's longest stall during each, and one 12 MiB frame from the page to a
// phone on loopback. Prints the figures; needs an X display (and a keyring for the project).
#include <cstdio>

#include "../tests/e2e/app_under_xvfb.hpp"
#include "loopback_phone.hpp"

namespace {

// The script logs three results: the "BENCH " figures, then "BENCH PORT " and, once a phone opens,
// "BENCH PHONE ". The first prefix also begins the other two, so the figures are logged before
// either. stream() listens before it asks the host to emit, so event 0 cannot slip past. The
// phone's frame is 12 stamp bytes, which make 16 base64 characters without padding, joined to
// 16777216 - 16 more: 16777216 characters, or 12 MiB decoded. A failure before the port is logged
// is caught and logged as an object with "error".
constexpr const char* kPage = R"JS((async () => {
  const bridge = window.__framewickBridge;
  bridge.ready();
  // Let the front end's own start-up calls finish first.
  await new Promise((r) => setTimeout(r, 2000));
  for (let i = 0; i < 100; i++) await bridge.invoke("app_version");

  // The page's clock is coarse (1 ms), so the host notes when each call arrives: for calls made one
  // after another, the gap between two arrivals is one round trip as the page sees it.
  await bridge.invoke("plugin:test|arrivals", { start: true });
  for (let i = 0; i < 1000; i++) await bridge.invoke("app_version");
  const gaps = (await bridge.invoke("plugin:test|arrivals", {})).sort((a, b) => a - b);
  const roundTrip = { calls: gaps.length, median: gaps[gaps.length >> 1] / 1000,
                      p95: gaps[Math.floor(gaps.length * 0.95)] / 1000, max: gaps[gaps.length - 1] / 1000 };

  const stream = (event, count, bytes) => new Promise((resolve) => {
    let next = 0, inOrder = true, length = 0;
    const started = performance.now();
    const stop = bridge.listen(event, (p) => {
      if (p.seq !== next) inOrder = false;
      length = p.data.length;
      if (++next === count) {
        stop();
        resolve({ ms: performance.now() - started, inOrder, count: next, dataLength: length });
      }
    });
    bridge.invoke("plugin:test|emit", { event, count, bytes });
  });
  const small = await stream("bench-small", 4000, 1024);
  const large = await stream("bench-large", 1, 12 * 1024 * 1024);

  // One 12 MiB frame the other way: lan_send reads and decodes all of it before it finds that the
  // connection is not open, so the answer comes once the whole argument has reached the host.
  const data = "A".repeat(16777216);
  const sendStarted = performance.now();
  const sent = await bridge.invoke("lan_send", { conn: 999999, data }).then(() => "sent", (e) => e);
  const toHost = { ms: performance.now() - sendStarted, answer: sent };

  // A 12 MiB project saved and loaded back, with the GTK thread's longest stall during each call.
  const timedStall = async (call) => {
    await bridge.invoke("plugin:test|stalls", { start: true });
    const started = performance.now();
    const value = await call().then((v) => v, (e) => ({ failed: String(e) }));
    const ms = performance.now() - started;
    const stall = (await bridge.invoke("plugin:test|stalls", {})) / 1000;
    return { ms, stall, value };
  };
  const contents = JSON.stringify({ version: 1, notes: "x".repeat(12 * 1024 * 1024 - 40) });
  const saved = await timedStall(() => bridge.invoke("save_project", { name: "Bridge Bench", contents }));
  const loaded = await timedStall(() => bridge.invoke("load_project", { name: "Bridge Bench" }));
  const save = { ms: saved.ms, stall: saved.stall, answer: saved.value };
  const load = { ms: loaded.ms, stall: loaded.stall, whole: loaded.value === contents,
                 answer: loaded.value === contents ? null : loaded.value };
  console.log("BENCH " + JSON.stringify({ roundTrip, small, large, toHost, save, load }));

  // One 12 MiB frame to the phone the benchmark connects: its first eight bytes are the time of the
  // call in microseconds (whole groups of three bytes, so that part of the base64 is its own).
  const frame = "A".repeat(16777216 - 16);
  bridge.listen("lan-open", async (p) => {
    await bridge.invoke("lan_trust", { conn: p.conn });
    await new Promise((r) => setTimeout(r, 300));
    await bridge.invoke("plugin:test|stalls", { start: true });
    const stamp = new Uint8Array(12);
    let t = Date.now() * 1000;
    for (let i = 0; i < 8; i++) { stamp[i] = t % 256; t = Math.floor(t / 256); }
    const data = btoa(String.fromCharCode(...stamp)) + frame;
    const sent = await bridge.invoke("lan_send", { conn: p.conn, data }).then(() => "sent", (e) => String(e));
    await new Promise((r) => setTimeout(r, 1000));
    const stall = (await bridge.invoke("plugin:test|stalls", {})) / 1000;
    console.log("BENCH PHONE " + JSON.stringify({ sent, stall }));
  });
  console.log("BENCH PORT " + await bridge.invoke("lan_start", { port: 0 }));
})().catch((e) => console.log("BENCH " + JSON.stringify({ error: String(e) })));)JS";

}  // namespace

// Missing figures or a phone that cannot connect give exit status 1; a missing display counts as a
// skip and gives 0.
int main() {
  if (!e2e::have_display()) {
    std::puts("bench_bridge: skipped (no DISPLAY)");
    return 0;
  }
  // Declared before the app, so the folders are destroyed after it.
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kPage});
  const auto r = app.wait_for_json("BENCH ", std::chrono::seconds(120));
  // An empty result means the wait ran out, while "error" holds the text of an exception in the
  // page script. The order of the two tests matters, as an empty result must not be dereferenced.
  if (!r || r->contains("error")) {
    std::printf("bench_bridge: no figures (%s)\n%s", r ? (*r)["error"].get<std::string>().c_str() : "timed out",
                app.transcript().c_str());
    return 1;
  }
  // These references point into r, so r has to stay alive and unchanged until the last figure is
  // printed.
  const auto& rt = (*r)["roundTrip"];
  const auto& small = (*r)["small"];
  const auto& large = (*r)["large"];
  // The page has already turned microseconds into milliseconds. get<double> also accepts a figure
  // that came out whole and was written as a JSON integer.
  std::printf("bridge round trip of app_version over %d calls: median %.3f ms, p95 %.3f ms, max %.3f ms "
              "(target p95 < 2 ms)\n",
              rt["calls"].get<int>(), rt["median"].get<double>(), rt["p95"].get<double>(), rt["max"].get<double>());
  // 1024 bytes need 342 groups of four, so 1368 characters of padded base64. The page's promise
  // resolves only at the 4,000th event: a lost event shows up as a timeout above, not as a lower
  // count. One event out of sequence turns inOrder false for good.
  std::printf("4,000 host events of 1 KiB (base64, %d characters each): %.1f ms, %d received, %s "
              "(target < 300 ms, in order)\n",
              small["dataLength"].get<int>(), small["ms"].get<double>(), small["count"].get<int>(),
              small["inOrder"].get<bool>() ? "in order" : "OUT OF ORDER");
  std::printf("one host event of a 12 MiB frame (%d characters of base64): %.1f ms\n",
              large["dataLength"].get<int>(), large["ms"].get<double>());
  const auto& to_host = (*r)["toHost"];
  // The page passes a rejection on as it is, so the host's error must be a JSON string for
  // get<std::string> to take it. "sent" here would mean that the call succeeded.
  std::printf("one 12 MiB frame from the page (lan_send to a closed connection, answered \"%s\"): %.1f ms\n",
              to_host["answer"].get<std::string>().c_str(), to_host["ms"].get<double>());
  // Both calls use the same project name and the save is awaited first, so the load reads back
  // what was just saved.
  const auto& save = (*r)["save"];
  const auto& load = (*r)["load"];
  // A null answer prints nothing; a rejected save arrives as an object with "failed" and is
  // printed as JSON. The temporary string behind c_str() lives until printf returns.
  std::printf("save_project of a 12 MiB project: %.1f ms, GTK thread's longest stall %.1f ms (target < 16 ms)%s\n",
              save["ms"].get<double>(), save["stall"].get<double>(),
              save["answer"].is_null() ? "" : (" answered " + save["answer"].dump()).c_str());
  // The page compares the loaded text with what it saved and sends back only the verdict, or the
  // wrong answer itself. That answer could be another 12 MiB, hence the cut to 200 characters.
  std::printf("load_project of that project: %.1f ms, GTK thread's longest stall %.1f ms (target < 16 ms), %s\n",
              load["ms"].get<double>(), load["stall"].get<double>(),
              load["whole"].get<bool>() ? "whole" : ("NOT WHOLE: " + load["answer"].dump().substr(0, 200)).c_str());

  // The page registers its lan-open listener before it calls lan_start, so a phone that connects
  // to this port is sure to be noticed.
  const auto port = app.wait_for_console("BENCH PORT ", std::chrono::seconds(30));
  bench::Phone phone;
  // connect covers both the TCP connection and the WebSocket handshake, and returns false if
  // either fails. The port is tested first because stoi needs a value.
  if (!port || !phone.connect(static_cast<std::uint16_t>(std::stoi(*port)))) {
    std::puts("bridge: no phone could connect to the hub");
    return 1;
  }
  std::uint64_t stamp = 0;
  std::size_t size = 0;
  // Blocks until the whole message is in. The page waits 300 ms after trusting the phone before it
  // sends, which gives this read time to start.
  const bool got = phone.read_stamp(stamp, size);
  // Taken straight after the read, because the wait below lasts about a second longer. The stamp
  // comes from the page's Date.now(), in whole milliseconds, so the lag can read up to 1 ms long.
  // It means something only when got is true.
  const double lag_ms = (bench::now_us() - stamp) / 1000.0;
  // The page reads the stall a second after lan_send answers, so that the figure also covers work
  // done after the answer.
  const auto sent = app.wait_for_json("BENCH PHONE ", std::chrono::seconds(30));
  if (got && sent)
    std::printf("one 12 MiB frame page -> phone (%zu bytes): %.1f ms from the call (target 300 ms), GTK thread's "
                "longest stall %.1f ms\n", size, lag_ms, (*sent)["stall"].get<double>());
  else
    std::printf("one 12 MiB frame page -> phone: failed (%s)\n", sent ? sent->dump().c_str() : "no answer");
  return 0;
}

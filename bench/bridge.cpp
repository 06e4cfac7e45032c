// The real bridge in the real application: a small command's round trip as the page sees it, a stream
// of small host events, one large event, and one large argument from the page. Prints the figures;
// needs an X display.
#include <cstdio>

#include "../tests/e2e/app_under_xvfb.hpp"

namespace {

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
  console.log("BENCH " + JSON.stringify({ roundTrip, small, large, toHost }));
})().catch((e) => console.log("BENCH " + JSON.stringify({ error: String(e) })));)JS";

}  // namespace

int main() {
  if (!e2e::have_display()) {
    std::puts("bench_bridge: skipped (no DISPLAY)");
    return 0;
  }
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kPage});
  const auto r = app.wait_for_json("BENCH ", std::chrono::seconds(120));
  if (!r || r->contains("error")) {
    std::printf("bench_bridge: no figures (%s)\n%s", r ? (*r)["error"].get<std::string>().c_str() : "timed out",
                app.transcript().c_str());
    return 1;
  }
  const auto& rt = (*r)["roundTrip"];
  const auto& small = (*r)["small"];
  const auto& large = (*r)["large"];
  std::printf("bridge round trip of app_version over %d calls: median %.3f ms, p95 %.3f ms, max %.3f ms "
              "(target p95 < 2 ms)\n",
              rt["calls"].get<int>(), rt["median"].get<double>(), rt["p95"].get<double>(), rt["max"].get<double>());
  std::printf("4,000 host events of 1 KiB (base64, %d characters each): %.1f ms, %d received, %s "
              "(target < 300 ms, in order)\n",
              small["dataLength"].get<int>(), small["ms"].get<double>(), small["count"].get<int>(),
              small["inOrder"].get<bool>() ? "in order" : "OUT OF ORDER");
  std::printf("one host event of a 12 MiB frame (%d characters of base64): %.1f ms\n",
              large["dataLength"].get<int>(), large["ms"].get<double>());
  const auto& to_host = (*r)["toHost"];
  std::printf("one 12 MiB frame from the page (lan_send to a closed connection, answered \"%s\"): %.1f ms\n",
              to_host["answer"].get<std::string>().c_str(), to_host["ms"].get<double>());
  return 0;
}

// The native menu bar in the real application: the page sends a whole tree the size of the app's
// menus (about 250 entries) and the host reads it, builds a GTK menu bar and swaps it in before it
// answers, so the call's round trip is the page-to-bar-replaced time. Needs an X display.
#include <cstdio>

#include "../tests/e2e/app_under_xvfb.hpp"

namespace {

constexpr const char* kPage = R"JS((async () => {
  const bridge = window.__framewickBridge;
  await new Promise((r) => setTimeout(r, 3000));
  const item = (path, label, keys) => ({ kind: "item", label, id: `${path}/${label}`, enabled: true, ...(keys ? { keys, keyText: keys } : {}) });
  const tree = (n) => Array.from({ length: 9 }, (_, m) => {
    const top = `Menu ${m}`;
    const items = [];
    for (let i = 0; i < 14; i++) items.push(item(top, `Entry ${i} of ${n}`, i < 9 ? `CmdOrCtrl+Alt+${i + 1}` : undefined));
    items.push({ kind: "separator" });
    for (let s = 0; s < 2; s++) {
      const sub = `${top}/Sub ${s}`;
      items.push({ kind: "submenu", label: `Sub ${s}`, enabled: true, items: Array.from({ length: 6 }, (_, i) => item(sub, `Choice ${i}`)) });
    }
    return { kind: "submenu", label: top, enabled: true, items };
  });
  const times = [];
  for (let n = 0; n < 60; n++) {
    const t = tree(n);
    const start = performance.now();
    await bridge.invoke("plugin:menu|set_menu", { menu: t });
    times.push(performance.now() - start);
  }
  const bar = await bridge.invoke("plugin:test|menu");
  times.splice(0, 10);
  times.sort((a, b) => a - b);
  console.log("BENCH " + JSON.stringify({ builds: bar.builds, median: times[times.length >> 1], p95: times[Math.floor(times.length * 0.95)] }));
})().catch((e) => console.log("BENCH " + JSON.stringify({ error: String(e) })));)JS";

}  // namespace

int main() {
  if (!e2e::have_display()) {
    std::puts("bench_menu_bar: skipped (no DISPLAY)");
    return 0;
  }
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kPage});
  const auto r = app.wait_for_json("BENCH ", std::chrono::seconds(120));
  if (!r || r->contains("error")) {
    std::printf("bench_menu_bar: no figures (%s)\n%s", r ? (*r)["error"].get<std::string>().c_str() : "timed out",
                app.transcript().c_str());
    return 1;
  }
  std::printf("page to native bar replaced, a tree of 9 menus and about 250 entries, over %d builds: median %.1f ms, "
              "p95 %.1f ms (target under 20 ms)\n",
              (*r)["builds"].get<int>(), (*r)["median"].get<double>(), (*r)["p95"].get<double>());
  return 0;
}

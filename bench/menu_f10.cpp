// F10 to the GTK menu mapped in the real application with a 120-page script open: the key's first
// arrival in the window (before the web view sees it and hands it back) to the first menu's map and
// its first drawing, as the test build's hooks record them. Needs Xvfb and xdotool.
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "../tests/e2e/app_under_xvfb.hpp"

namespace {

using namespace std::chrono_literals;

// Opens a generated script of about 120 pages through the open picker, then reports each menu map.
constexpr const char* kPage = R"JS((async () => {
  const until = async (f, ms = 60000) => {
    const start = Date.now();
    for (;;) {
      const v = f();
      if (v || Date.now() - start > ms) return v;
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  const bridge = window.__framewickBridge;
  await until(() => document.querySelector(".ProseMirror") && document.querySelector('input[data-picker="open-script"]'));
  const lines = [];
  for (let s = 0; s < 365; s++) {
    lines.push(`${s % 2 ? "EXT" : "INT"}. PLACE NUMBER ${s} - ${s % 3 ? "DAY" : "NIGHT"}`, "");
    lines.push("Rain runs down the window while the two of them sort through the boxes of old letters on the floor.", "");
    for (let d = 0; d < 3; d++) lines.push(d % 2 ? "MARCUS" : "LENA", "I kept every one of them, you know. Even the ones I never answered.", "");
  }
  const input = document.querySelector('input[data-picker="open-script"]');
  const files = new DataTransfer();
  files.items.add(new File([lines.join("\n")], "long.fountain", { type: "text/plain" }));
  input.files = files.files;
  input.dispatchEvent(new Event("change", { bubbles: true }));
  await until(() => document.querySelectorAll(".pm-paper .block").length > 2000);
  await new Promise((r) => setTimeout(r, 3000));
  const pages = /([\d,]+) pages?/.exec(document.body.textContent)?.[1] ?? "?";
  console.log("READY " + JSON.stringify({ blocks: document.querySelectorAll(".pm-paper .block").length, pages }));
  let seen = (await bridge.invoke("plugin:test|menu")).probe.mappedAt;
  for (let n = 0; ; ) {
    await new Promise((r) => setTimeout(r, 100));
    const { probe } = await bridge.invoke("plugin:test|menu");
    if (probe.mappedAt === seen || probe.drawnAt === 0) continue;
    seen = probe.mappedAt;
    console.log(`MAP ${n++} ` + JSON.stringify(probe));
  }
})().catch((e) => console.log("READY " + JSON.stringify({ error: String(e) })));)JS";

// The subtraction is done on 64-bit integers, so large clock values lose no precision before the
// division. Dividing by 1e6 takes the hooks' times as nanoseconds.
double ms(const nlohmann::json& probe, const char* to) {
  return static_cast<double>(probe[to].get<std::int64_t>() - probe["keyAt"].get<std::int64_t>()) / 1e6;
}

}  // namespace

int main() {
  // A display of its own keeps the simulated keys away from the user's desktop. It is declared
  // before the app, so it is destroyed after it.
  e2e::PrivateDisplay display;
  if (display.name().empty()) {
    std::puts("bench_menu_f10: skipped (no Xvfb)");
    return 0;
  }
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kPage, .env = {{"DISPLAY", display.name()}}});
  // The page's two waits give up after 60 s each and a 3 s pause follows, so 180 s leaves room for
  // the script's own slowest path.
  const auto ready = app.wait_for_json("READY ", 180s);
  if (!ready || ready->contains("error")) {
    std::printf("bench_menu_f10: no figures\n%s", app.transcript().c_str());
    return 1;
  }
  // xdotool prints one window id per line; the first is used. If there is no newline, find returns
  // npos and substr keeps the whole text.
  const std::string found = display.xdotool("search --sync --name '^Framewick Studio$'");
  // The key commands below name no window, so they go to whichever one has the focus.
  display.xdotool("windowfocus --sync " + found.substr(0, found.find('\n')));
  std::vector<double> mapped, drawn;
  constexpr int kRuns = 21;
  for (int i = 0; i < kRuns; ++i) {
    display.xdotool("key F10");
    // The page numbers its reports from 0, one for each new map time, so press i must match report
    // i. The space after the number keeps "MAP 1 " from matching "MAP 10 ".
    const auto probe = app.wait_for_json("MAP " + std::to_string(i) + " ", 10s);
    // The page reports a map only once drawnAt is set, so on success Escape comes after the
    // drawing. It closes the menu, without which the next F10 would not map it again.
    display.xdotool("key Escape");
    if (!probe) {
      std::printf("bench_menu_f10: no map for press %d\n%s", i, app.transcript().c_str());
      return 1;
    }
    // The first press also fills the menu's entries.
    if (i > 0) {
      mapped.push_back(ms(*probe, "mappedAt"));
      drawn.push_back(ms(*probe, "drawnAt"));
    } else {
      std::printf("first F10: mapped %.1f ms, drawn %.1f ms\n", ms(*probe, "mappedAt"), ms(*probe, "drawnAt"));
    }
    std::this_thread::sleep_for(300ms);
  }
  // Each list is sorted by itself, so the two medians may come from different presses.
  std::sort(mapped.begin(), mapped.end());
  std::sort(drawn.begin(), drawn.end());
  // With the 20 values kept, the median is index 10 and p95 is index 19, the slowest press. The
  // lists cannot be empty here, as a missing report has already ended the run.
  const auto at = [](const std::vector<double>& v, double p) { return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))]; };
  // The page count is text taken from the page, and is "?" when none was found.
  std::printf("F10 to the GTK menu mapped, %d blocks, %s pages, %zu presses: median %.1f ms, p95 %.1f ms; to its first "
              "drawing median %.1f ms, p95 %.1f ms (target under 50 ms)\n",
              (*ready)["blocks"].get<int>(), (*ready)["pages"].get<std::string>().c_str(), mapped.size(), at(mapped, 0.5),
              at(mapped, 0.95), at(drawn, 0.5), at(drawn, 0.95));
  return 0;
}

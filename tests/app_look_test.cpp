// The real application's frame in every theme at three window sizes: each place of the sidebar can be
// scrolled to above a whole light switch, the status bar stays in the window, and the frame's text
// (sidebar, top bar, status bar, scene cards, the co-writers' bar, the next-step hint) holds the
// contrast rule against what it is drawn on. FRAMEWICK_LOOK_SHOTS=<folder> keeps a screenshot of each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "e2e/app_under_xvfb.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// A short script with a revised line, a note and a co-writer's change not yet seen.
std::string seed(const std::string& theme) {
  const json doc = {
      {"id", "doc_look"},
      {"format", "feature"},
      {"titlePage", {{"title", "The Look"}}},
      {"blocks", json::array({
                     {{"id", "h1"}, {"type", "scene_heading"}, {"text", "INT. LIGHTHOUSE - NIGHT"}},
                     {{"id", "a1"}, {"type", "action"}, {"text", "The lamp turns. The keeper counts the ships."}, {"revision", "pink"}},
                     {{"id", "c1"}, {"type", "character"}, {"text", "MARA"}},
                     {{"id", "d1"}, {"type", "dialogue"}, {"text", "Three tonight."}},
                     {{"id", "a2"}, {"type", "action"}, {"text", "Boats come in with the tide."}},
                 })},
      {"comments", json::array({{{"id", "n1"}, {"blockId", "d1"}, {"start", 0}, {"end", 5}, {"quote", "Three"}, {"author", "Ed"}, {"at", "2026-03-01T10:00:00Z"}, {"text", "Slower?"}}})},
  };
  const json unseen = json::array({{{"id", "a2"}, {"start", 0}, {"end", 5}, {"by", "Ed"}, {"at", 1772000000000}}});
  const json items = {
      {"quillary.prefs", json{{"theme", theme}}.dump()},
      {"quillary.draft", doc.dump()},
      {"quillary.unseen.doc_look", unseen.dump()},
  };
  return e2e::kTourSeen + "\ntry { if (!localStorage.getItem('quillary.prefs')) { const items = " + items.dump() +
         "; for (const k in items) localStorage.setItem(k, items[k]); } } catch (e) {}";
}

// After each resize has settled the page reports, under its width, where the sidebar's last place, the light switch and
// the status bar lie, and every text of the frame below the contrast rule.
const std::string kPageScript = R"JS((async () => {
)JS" + e2e::kPageUntil + R"JS(  await until(() => document.querySelector(".paper"), 300000);
  await until(() => document.querySelector(".unseen-bar"), 300000);
  document.querySelector('.pm-paper [data-block="d1"]')?.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
  const parse = (c) => {
    const n = (c.match(/[\d.]+/g) || []).map(Number);
    if (c.startsWith("color(")) return { r: n[0] * 255, g: n[1] * 255, b: n[2] * 255, a: n.length > 3 ? n[3] : 1 };
    return { r: n[0], g: n[1], b: n[2], a: n.length > 3 ? n[3] : 1 };
  };
  const over = (top, under) => ({ r: top.r * top.a + under.r * (1 - top.a), g: top.g * top.a + under.g * (1 - top.a), b: top.b * top.a + under.b * (1 - top.a), a: 1 });
  const backdrop = (el) => {
    const layers = [];
    for (let e = el; e; e = e.parentElement) {
      const c = parse(getComputedStyle(e).backgroundColor);
      if (c.a > 0) layers.push(c);
      if (c.a >= 0.99) break;
    }
    return layers.reduceRight((under, top) => over(top, under), { r: 255, g: 255, b: 255, a: 1 });
  };
  const lum = ({ r, g, b }) => [r, g, b].map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; }).reduce((s, v, i) => s + v * [0.2126, 0.7152, 0.0722][i], 0);
  const ratio = (el) => {
    const bg = backdrop(el);
    const fg = over(parse(getComputedStyle(el).color), bg);
    const [a, b] = [lum(fg), lum(bg)].sort((x, y) => y - x);
    return (a + 0.05) / (b + 0.05);
  };
  const texts = [".sidebar .side-link", ".side-group h2", ".light-switch button", ".crumbs", ".topbar .top-menu > button", ".statusbar button",
    ".statusbar .save-status", ".scene-card-top", ".scene-card-where", ".unseen-bar .unseen-summary", ".unseen-bar button", ".element-hint",
    ".workspace .element-bar button:not(:disabled)"];
  const box = (el) => { const r = el?.getBoundingClientRect(); return r ? { top: r.top, bottom: r.bottom } : null; };
  let timer = 0;
  addEventListener("resize", () => {
    clearTimeout(timer);
    timer = setTimeout(async () => {
      // Theme and pop-over transitions end first.
      await until(() => document.getAnimations().length === 0, 60000);
      const last = [...document.querySelectorAll(".sidebar .side-link")].at(-1);
      last.scrollIntoView({ block: "nearest" });
      const low = texts.flatMap((s) => [...document.querySelectorAll(s)].filter((e) => e.offsetParent && e.textContent.trim()).map((e) => [s, e.textContent.trim(), Math.round(ratio(e) * 100) / 100]))
        .filter(([, , r]) => r < 4.5);
      console.log("AT" + innerWidth + " " + JSON.stringify({ width: innerWidth, height: innerHeight, theme: document.documentElement.getAttribute("data-theme"),
        last: box(last), light: box(document.querySelector(".light-switch")), side: box(document.querySelector(".sidebar")),
        status: box(document.querySelector(".statusbar")), low }));
    }, 800);
  });
  console.log("READY");
})();)JS";

std::string window_of(const e2e::PrivateDisplay& display) {
  const std::string found = display.app_window();
  return found.substr(0, found.find('\n'));
}

TEST(AppLook, EveryThemeAtThreeWindowSizesKeepsThePlacesTheSwitchAndReadableText) {
  e2e::PrivateDisplay display("2000x1200x24");
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  const char* shots = std::getenv("FRAMEWICK_LOOK_SHOTS");
  if (shots && *shots) fs::create_directories(shots);
  const struct {
    int width, height;
  } sizes[] = {{1024, 640}, {1440, 900}, {1920, 1080}};
  // Auto follows the desktop: under a dark GTK theme it is the dark desk.
  for (const std::string theme : {"linen", "mist", "dusk", "night", "auto"}) {
    SCOPED_TRACE(theme);
    e2e::AppFolders folders;
    e2e::AppUnderXvfb app(folders, {.page_script = kPageScript,
                                    .start_script = seed(theme),
                                    .env = {{"DISPLAY", display.name()}, {"GTK_THEME", theme == "auto" ? "Adwaita:dark" : "Adwaita"}}});
    ASSERT_TRUE(app.wait_for_console("READY", 300s)) << app.transcript();
    const std::string window = window_of(display);
    for (const auto& size : sizes) {
      SCOPED_TRACE(size.width);
      display.xdotool("windowmove " + window + " 0 0");
      display.xdotool("windowsize --sync " + window + " " + std::to_string(size.width) + " " + std::to_string(size.height));
      const auto at = app.wait_for_json("AT" + std::to_string(size.width) + " ", 300s);
      ASSERT_TRUE(at) << app.transcript();
      EXPECT_EQ((*at)["theme"], theme);
      // The last place scrolls into view above the switch; the switch and the status bar stay whole.
      EXPECT_LE((*at)["last"]["bottom"].get<double>(), (*at)["light"]["top"].get<double>()) << at->dump();
      EXPECT_LE((*at)["light"]["bottom"].get<double>(), (*at)["side"]["bottom"].get<double>()) << at->dump();
      EXPECT_LE((*at)["status"]["bottom"].get<double>(), (*at)["height"].get<double>()) << at->dump();
      EXPECT_EQ((*at)["low"], json::array()) << at->dump();
      if (shots && *shots) {
        std::this_thread::sleep_for(1500ms);  // the web view paints after it lays out
        const std::string file = std::string(shots) + "/app-" + theme + "-" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".png";
        e2e::command_output("timeout 20 ffmpeg -loglevel error -y -f x11grab -video_size " + std::to_string(size.width) + "x" +
                            std::to_string(size.height) + " -i " + display.name() + "+0,0 -frames:v 1 '" + file + "' 2>&1");
      }
    }
  }
}

}  // namespace

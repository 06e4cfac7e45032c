// The frame of the real application under an X server of the test's own: Ctrl+P's PDF carries the
// watermark typed beside the exports, a Ctrl+Alt key runs its entry instead of typing, a disabled
// entry's keys do nothing, a checked entry chosen again stays checked, every font face loads from the
// app's own files and no request leaves them, the wait for a frame's face loads its Latin file, and a
// notice told far down a long script stands in view.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "e2e/app_under_xvfb.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// Each step waits for what the test's keys do, then reports it.
const std::string kMenuSteps = R"JS((async () => {
)JS" + e2e::kPageUntil + R"JS(  const bridge = window.__framewickBridge;
  const bar = () => bridge.invoke("plugin:test|menu");
  for (let i = 0; i < 6000 && (await bar().catch(() => ({ builds: 0 }))).builds === 0; i++) await new Promise((r) => setTimeout(r, 50));
  const editor = await until(() => document.querySelector(".ProseMirror"), 300000);
  let downloads = 0;
  const objectUrl = URL.createObjectURL;
  URL.createObjectURL = (blob) => (downloads++, objectUrl.call(URL, blob));
  await new Promise((r) => setTimeout(r, 500));
  // The watermark field sits beside the PDF exports in the top bar's Export menu.
  [...document.querySelectorAll("button[aria-haspopup]")].find((b) => b.textContent.trim() === "Export").click();
  const markField = () => document.querySelector('input[placeholder="e.g. COPY FOR J. SMITH"]');
  const field = await until(markField, 300000);
  field.focus();
  console.log("FIELD " + JSON.stringify({ label: field.closest("label")?.textContent ?? null }));
  await until(() => field.value === " COPY FOR J. SMITH ", 300000);
  console.log("MARKED");
  await until(() => !markField(), 300000);
  editor.focus();
  console.log("CLOSED");
  await until(() => downloads > 0, 300000);
  await new Promise((r) => setTimeout(r, 500));
  // Ctrl+Alt+2 goes to the outline (the web view would type a "2" into the script were the page not
  // to take it); there "Use Selection for Find" is disabled: its keys must not bring the script back.
  const before = [...editor.querySelectorAll("p.block")].at(-1).textContent;
  const gone = await until(() => !document.querySelector(".ProseMirror"), 300000);
  console.log("PLACE " + JSON.stringify({ outline: !!gone, typed: gone ? null : [...editor.querySelectorAll("p.block")].at(-1).textContent.slice(before.length) }));
  await new Promise((r) => setTimeout(r, 800));
  const find = (await bar()).bar.find((m) => m.label === "Edit").items.find((e) => e.label === "Find").items.find((e) => e.label === "Use Selection for Find");
  console.log("OUTLINE " + JSON.stringify({ enabled: find.enabled ?? true, bar: (await bar()).bar }));
  await until(() => document.querySelector(".ProseMirror"), 1500);
  console.log("STILL " + JSON.stringify({ editor: document.querySelector(".ProseMirror") !== null }));
  // "Day" chosen from the bar's View › Light, then chosen again while checked.
  const theme = () => document.documentElement.getAttribute("data-theme");
  const dayChecked = async () => (await bar()).bar.find((m) => m.label === "View").items.find((e) => e.label === "Light").items.find((e) => e.label === "Day").checked;
  // The test walks the menu once the bar says it is open.
  for (let i = 0; i < 6000 && !(await bar()).open; i++) await new Promise((r) => setTimeout(r, 50));
  console.log("OPEN 1");
  for (let i = 0; i < 6000 && !(theme() === "linen" && (await dayChecked())); i++) await new Promise((r) => setTimeout(r, 50));
  await new Promise((r) => setTimeout(r, 500));
  const once = await bar();
  console.log("DAY " + JSON.stringify({ theme: theme(), builds: once.builds, bar: once.bar }));
  for (let i = 0; i < 6000 && (await bar()).probe.mappedAt === once.probe.mappedAt; i++) await new Promise((r) => setTimeout(r, 50));
  console.log("OPEN 2");
  for (let i = 0; i < 6000 && (await bar()).open; i++) await new Promise((r) => setTimeout(r, 50));
  await new Promise((r) => setTimeout(r, 800));
  const twice = await bar();
  console.log("AGAIN " + JSON.stringify({ theme: theme(), builds: twice.builds, checks: twice.probe.checks }));
})().catch((e) => console.log("FAILED " + e));)JS";

const json* find_entry(const json& items, const std::string& label) {
  for (const auto& e : items)
    if (e.value("label", "") == label) return &e;
  return nullptr;
}

// The keys from F10 to `path` (top menu, then entries down submenus): Right to the top menu, Down
// over the enabled entries (GTK passes over separators and disabled ones), Right into a submenu,
// whose first entry is then chosen.
std::string keys_to(const json& menus, const std::vector<std::string>& path) {
  std::string keys = "key --delay 80";
  int rights = 0;
  for (const auto& m : menus) {
    if (m["label"] == path[0]) break;
    ++rights;
  }
  for (int i = 0; i < rights; ++i) keys += " Right";
  const json* items = &(*find_entry(menus, path[0]))["items"];
  for (std::size_t depth = 1; depth < path.size(); ++depth) {
    int downs = 0;
    for (const auto& e : *items) {
      if (e.value("kind", "") == "separator" || !e.value("enabled", true)) continue;
      ++downs;
      if (e.value("label", "") == path[depth]) break;
    }
    // In a submenu opened by Right the first entry is already chosen.
    if (depth > 1) --downs;
    for (int i = 0; i < downs; ++i) keys += " Down";
    const json& entry = *find_entry(*items, path[depth]);
    if (depth + 1 < path.size()) {
      keys += " Right";
      items = &entry["items"];
    }
  }
  return keys + " Return";
}

std::string window_of(const e2e::PrivateDisplay& display) {
  const std::string found = display.app_window();
  return found.substr(0, found.find('\n'));
}

TEST(AppFrame, CtrlPCarriesTheWatermarkCtrlAltKeysRunDisabledKeysDoNothingAndAChosenDayStaysChecked) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  e2e::AppFolders folders;
  const auto downloads = folders.root / "downloads";
  fs::create_directories(downloads);
  e2e::AppUnderXvfb app(folders, {.page_script = kMenuSteps,
                                  .env = {{"DISPLAY", display.name()}, {"FRAMEWICK_TEST_DOWNLOADS", downloads.string()}}});
  const auto field = app.wait_for_json("FIELD ", 300s);
  ASSERT_TRUE(field) << app.transcript();
  EXPECT_EQ((*field)["label"], "Watermark (optional)");
  display.xdotool("windowfocus --sync " + window_of(display));
  display.xdotool("type --delay 30 ' COPY FOR J. SMITH '");
  ASSERT_TRUE(app.wait_for_console("MARKED", 300s)) << app.transcript();
  display.xdotool("key Escape");
  ASSERT_TRUE(app.wait_for_console("CLOSED", 300s)) << app.transcript();

  // Ctrl+P is the bar's: "File/Export/PDF…" downloads the script with the trimmed watermark.
  display.xdotool("key ctrl+p");
  fs::path pdf;
  for (const auto& name : e2e::finished_downloads(downloads, 1))
    if (fs::path(name).extension() == ".pdf") pdf = downloads / name;
  ASSERT_FALSE(pdf.empty()) << app.transcript();
  EXPECT_EQ(pdf.filename(), "The Long Night.pdf");
  std::string text = e2e::command_output("pdftotext -raw '" + pdf.string() + "' - 2>&1");
  std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
  EXPECT_NE(text.find("COPYFORJ.SMITH"), std::string::npos) << text;
  EXPECT_NE(text.find("EXT.BAYOUROAD"), std::string::npos) << text;

  // Ctrl+Alt+2 is the bar's "View/Outline and beats"; there Ctrl+E's entry is disabled and does nothing.
  display.xdotool("key ctrl+alt+2");
  const auto place = app.wait_for_json("PLACE ", 300s);
  ASSERT_TRUE(place) << app.transcript();
  EXPECT_EQ((*place)["outline"], true) << *place;
  const auto outline = app.wait_for_json("OUTLINE ", 300s);
  ASSERT_TRUE(outline) << app.transcript();
  EXPECT_EQ((*outline)["enabled"], false);
  display.xdotool("key ctrl+e");
  const auto still = app.wait_for_json("STILL ", 300s);
  ASSERT_TRUE(still) << app.transcript();
  EXPECT_EQ((*still)["editor"], false) << "a disabled entry ran";

  // "Day" from View › Light through F10 and the arrows; chosen again, it stays checked.
  display.xdotool("key F10");
  ASSERT_TRUE(app.wait_for_console("OPEN 1", 300s)) << app.transcript();
  display.xdotool(keys_to((*outline)["bar"], {"View", "Light", "Day"}));
  const auto day = app.wait_for_json("DAY ", 300s);
  ASSERT_TRUE(day) << app.transcript();
  EXPECT_EQ((*day)["theme"], "linen");
  display.xdotool("key F10");
  ASSERT_TRUE(app.wait_for_console("OPEN 2", 300s)) << app.transcript();
  display.xdotool(keys_to((*day)["bar"], {"View", "Light", "Day"}));
  const auto again = app.wait_for_json("AGAIN ", 300s);
  ASSERT_TRUE(again) << app.transcript();
  EXPECT_EQ((*again)["theme"], "linen");
  EXPECT_EQ((*again)["builds"], (*day)["builds"]) << "choosing the current theme rebuilt the bar";
  const json& checks = (*again)["checks"];
  EXPECT_EQ(checks.value("View/Light/Day", false), true) << checks;
  EXPECT_EQ(checks.value("View/Light/Follow the desktop", true), false) << checks;
}

}  // namespace

namespace {

// Every face the styles name, the interface's and the script's, each loaded through the page's
// fonts; then every resource the page asked for so far.
constexpr const char* kFaces = R"JS((async () => {
  performance.setResourceTimingBufferSize(5000);
  const start = Date.now();
  while (!document.querySelector(".ProseMirror") && Date.now() - start < 60000) await new Promise((r) => setTimeout(r, 20));
  const faces = [
    "400 14px Figtree", "500 14px Figtree", "600 14px Figtree", "400 11px Inter", "600 11px Inter", "400 18px Literata",
    '400 16px "Courier Prime"', '700 16px "Courier Prime"', 'italic 400 16px "Courier Prime"', 'italic 700 16px "Courier Prime"',
  ];
  const missing = [];
  for (const face of faces) {
    for (const sample of [" ", "ā"]) {
      const got = await document.fonts.load(face, sample);
      if (!got.some((f) => f.status === "loaded")) missing.push(face + (sample === " " ? "" : " (latin-ext)"));
    }
  }
  await new Promise((r) => setTimeout(r, 3000));
  // The web view's own count: the page's timing entries leave out the app's scheme.
  const requests = await window.__framewickBridge.invoke("plugin:test|requests");
  const outside = requests.outside.filter((u) => !u.startsWith("blob:app://localhost/") && !u.startsWith("data:"));
  const faceFiles = [...document.fonts].filter((f) => f.status === "loaded").length;
  console.log("FACES " + JSON.stringify({ missing, requests: requests.seen, fonts: faceFiles, outside }));
})().catch((e) => console.log("FACES " + JSON.stringify({ error: String(e) })));)JS";

TEST(AppFrame, EveryFaceLoadsFromTheAppsOwnFilesAndNoRequestLeavesThem) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kFaces});
  const auto r = app.wait_for_json("FACES ", 300s);
  ASSERT_TRUE(r) << app.transcript();
  EXPECT_FALSE(r->contains("error")) << *r;
  EXPECT_EQ((*r)["missing"], json::array()) << *r;
  EXPECT_GE((*r)["fonts"].get<int>(), 10) << *r;
  EXPECT_GT((*r)["requests"].get<int>(), 0) << *r;
  EXPECT_EQ((*r)["outside"], json::array()) << *r;
}

// What start-up's wait for each of the frame's faces loads (the same call, once the page is up): the
// faces it answers, their ranges as the web view reads them and their state.
const std::string kFrameFaceLoads = R"JS((async () => {
)JS" + e2e::kPageUntil + R"JS(  await until(() => document.querySelector(".pm-paper p.block"), 300000);
  const covers = (range, c) => range.split(",").some((part) => {
    const [a, b] = part.trim().replace(/^U\+/i, "").split("-");
    const lo = parseInt(a.replace(/\?/g, "0"), 16), hi = parseInt((b ?? a).replace(/\?/g, "f"), 16);
    return lo <= c && c <= hi;
  });
  const seen = {};
  for (const face of ["400 14px Figtree", "500 14px Figtree", "600 14px Figtree", "400 15px Literata"]) {
    const got = await document.fonts.load(face);
    seen[face] = got.map((f) => ({ latin: covers(f.unicodeRange, 0x61), extended: covers(f.unicodeRange, 0x101), status: f.status }));
  }
  console.log("FRAME FACE LOADS " + JSON.stringify(seen));
})().catch((e) => console.log("FRAME FACE LOADS " + JSON.stringify({ error: String(e) })));)JS";

// The wait for a frame's face loads the file that draws its Latin letters (and only that one), so the
// first frame is laid out in it; a file that claimed every character stood in its place before.
TEST(AppFrame, TheWaitForAFramesFaceLoadsTheFileOfItsLatinLetters) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kFrameFaceLoads});
  const auto r = app.wait_for_json("FRAME FACE LOADS ", 300s);
  ASSERT_TRUE(r) << app.transcript();
  EXPECT_FALSE(r->contains("error")) << *r;
  const json latin_file = json::parse(R"([{"latin": true, "extended": false, "status": "loaded"}])");
  for (const char* face : {"400 14px Figtree", "500 14px Figtree", "600 14px Figtree", "400 15px Literata"})
    EXPECT_EQ((*r)[face], latin_file) << face << ": " << *r;
}

// A long script scrolled to its end, then a production screen's failure told as the app's notice.
const std::string kNoticeFarDown = R"JS((async () => {
)JS" + e2e::kPageUntil + R"JS(  await until(() => document.querySelectorAll(".pm-paper .block").length >= 240);
  const area = document.querySelector(".workspace");
  area.scrollTo(0, area.scrollHeight);
  await until(() => area.scrollTop > 2000);
  window.dispatchEvent(new CustomEvent("quillary:notice", { detail: "Could not make the call sheet PDF." }));
  const notice = await until(() => document.querySelector('.notice[role="alert"]'));
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const a = area.getBoundingClientRect();
  const b = notice.getBoundingClientRect();
  console.log("NOTICE FAR DOWN " + JSON.stringify({ text: notice.querySelector("span")?.textContent ?? null, scrolled: area.scrollTop > 2000, top: b.top - a.top, bottom: a.bottom - b.bottom }));
})();)JS";

std::string long_draft_start() {
  json blocks = json::array();
  for (int i = 1; i <= 240; i++) blocks.push_back({{"id", "b" + std::to_string(i)}, {"type", "action"}, {"text", "Line " + std::to_string(i) + " of a long night."}});
  const json doc = {{"id", "doc_long"}, {"format", "feature"}, {"titlePage", {{"title", "Long"}}}, {"blocks", blocks}};
  return e2e::kTourSeen + ";\ntry { if (localStorage.getItem(\"quillary.draft\") === null) localStorage.setItem(\"quillary.draft\", " +
         json(doc.dump()).dump() + "); } catch (e) {}";
}

TEST(AppFrame, ANoticeToldFarDownALongScriptStandsInViewAtTheTopOfTheWorkArea) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kNoticeFarDown, .start_script = long_draft_start()});
  const auto r = app.wait_for_json("NOTICE FAR DOWN ", 300s);
  ASSERT_TRUE(r) << app.transcript();
  EXPECT_EQ((*r)["text"], "Could not make the call sheet PDF.") << *r;
  EXPECT_TRUE((*r)["scrolled"].get<bool>()) << *r;
  EXPECT_GE((*r)["top"].get<double>(), 0) << *r;
  EXPECT_GE((*r)["bottom"].get<double>(), 0) << *r;
}

}  // namespace

// Spelling and co-writers' unseen marks in the real application (WebKitGTK under an X server of the
// test's own): a right click on a miss opens the page's spelling menu, and stored unseen marks come
// back after a restart.
#include <gtest/gtest.h>

#include "e2e/app_under_xvfb.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Puts the caret at the end of the script's last block and says READY; once the typed miss is
// underlined, reports where it is in the window; then reports the menu a right click opened.
const std::string kSpellScript = R"JS((async () => {
)JS" + e2e::kPageUntil + e2e::kPageCaretAtEnd + R"JS(
  const miss = await until(() => document.querySelector('.spell-miss[data-word="Wrngword"]'), 300000);
  if (!miss) { console.log("MISS null"); return; }
  const box = miss.getBoundingClientRect();
  // The window holds the native menu bar above the page: its height moves the page down.
  const above = Math.max(0, window.outerHeight - window.innerHeight);
  console.log("MISS " + JSON.stringify({ x: Math.round(box.left + box.width / 2), y: Math.round(above + box.top + box.height / 2) }));
  const menu = await until(() => document.querySelector(".spell-menu"), 300000);
  // The first suggestion takes the focus once the suggestions are ranked, which a busy machine slows.
  await until(() => document.activeElement?.closest(".spell-menu"), 300000);
  console.log("MENU " + JSON.stringify(menu ? {
    name: menu.getAttribute("aria-label"),
    items: [...menu.querySelectorAll("button")].map((b) => b.textContent),
    focused: document.activeElement?.closest(".spell-menu") !== null,
  } : null));
})();)JS";

TEST(AppSpelling, ARightClickOnAMissOpensTheSpellingMenu) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kSpellScript, .env = {{"DISPLAY", display.name()}}});
  ASSERT_TRUE(app.wait_for_console("READY ", 300s)) << app.transcript();

  const std::string window = display.app_window();
  ASSERT_FALSE(window.empty());
  const std::string id = window.substr(0, window.find('\n'));
  display.xdotool("windowfocus --sync " + id);
  display.xdotool("key --delay 60 Return");
  // The space moves the caret past the word, so it is underlined.
  display.xdotool("type --delay 40 'Wrngword here'");

  const auto miss = app.wait_for_json("MISS ", 300s);
  ASSERT_TRUE(miss && miss->is_object()) << app.transcript();
  display.xdotool("mousemove --window " + id + " " + std::to_string((*miss)["x"].get<int>()) + " " +
                  std::to_string((*miss)["y"].get<int>()) + " click 3");

  const auto menu = app.wait_for_json("MENU ", 300s);
  ASSERT_TRUE(menu && menu->is_object()) << app.transcript();
  EXPECT_EQ((*menu)["name"], "Spelling of Wrngword");
  const auto items = (*menu)["items"];
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items[items.size() - 2], "Add \u201cWrngword\u201d to this script's dictionary");
  EXPECT_EQ(items.back(), "Ignore for now");
  EXPECT_TRUE((*menu)["focused"].get<bool>());
}

// Waits for the project pointer the first autosave writes, and reports the document and first block.
const std::string kFirstRun = R"JS((async () => {
)JS" + e2e::kPageUntil + R"JS(  const pointer = await until(() => localStorage.getItem("quillary.project"), 300000);
  const block = await until(() => document.querySelector(".ProseMirror p.block"), 300000);
  console.log("IDS " + JSON.stringify({ doc: pointer ? JSON.parse(pointer).id : null, block: block?.dataset.block ?? null }));
})();)JS";

TEST(AppSpelling, UnseenMarksComeBackAfterARestart) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  json ids;
  {
    e2e::AppUnderXvfb app(folders, {.page_script = kFirstRun});
    const auto got = app.wait_for_json("IDS ", 300s);
    ASSERT_TRUE(got && (*got)["doc"].is_string() && (*got)["block"].is_string()) << app.transcript();
    ids = *got;
  }
  // A co-writer's change as the editor stores it, put in place before the editor starts.
  const json marks = json::array({{{"id", ids["block"]}, {"start", 0}, {"end", 4}, {"by", "Ana"}, {"at", 1767225600000}}});
  const std::string seed = "localStorage.setItem(" + json("quillary.unseen." + ids["doc"].get<std::string>()).dump() + ", " +
                           json(marks.dump()).dump() + ");\n";
  const std::string check = R"JS((async () => {
)JS" + e2e::kPageUntil + R"JS(  const mark = await until(() => document.querySelector(".ProseMirror .unseen"), 300000);
  const bar = await until(() => document.querySelector(".unseen-bar .unseen-summary"), 300000);
  console.log("UNSEEN " + JSON.stringify({ text: mark?.textContent ?? null, bar: bar?.textContent ?? null }));
})();)JS";
  {
    e2e::AppUnderXvfb app(folders, {.page_script = seed + check});
    const auto seen = app.wait_for_json("UNSEEN ", 300s);
    ASSERT_TRUE(seen) << app.transcript();
    EXPECT_EQ((*seen)["bar"], "Ana changed 1 place");
    EXPECT_TRUE((*seen)["text"].is_string());
  }
  // Without seeding again: the editor kept them when the app quit.
  e2e::AppUnderXvfb again(folders, {.page_script = check});
  const auto kept = again.wait_for_json("UNSEEN ", 300s);
  ASSERT_TRUE(kept) << again.transcript();
  EXPECT_EQ((*kept)["bar"], "Ana changed 1 place");
}

}  // namespace

// Real keys on a long script in the real application (WebKitGTK under an X server of the test's
// own): at the edge of the first two chunks the page keeps its blocks in, Backspace at the start of
// the second chunk's first block joins it to the block before, Enter splits it again, and the project
// file holds the result; with typewriter scrolling, typed letters bring their line to the middle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "e2e/app_under_xvfb.hpp"
#include "test_support.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The sample script with 240 lines pasted at its start, the caret left in the page.
const std::string kLongScript = R"JS(
  const editor = await until(() => document.querySelector(".ProseMirror"), 300000);
  editor.focus();
  const start = document.createRange();
  start.setStart(editor.querySelector("p.block").firstChild, 0);
  start.collapse(true);
  getSelection().removeAllRanges();
  getSelection().addRange(start);
  const lines = new DataTransfer();
  lines.setData("text/plain", Array.from({ length: 240 }, (_, i) => `Line ${i}.`).join("\n"));
  editor.dispatchEvent(new ClipboardEvent("paste", { clipboardData: lines, bubbles: true, cancelable: true }));
  await until(() => editor.querySelectorAll("p.block").length > 240, 300000);
)JS";

// Pastes 240 lines at the start of the sample script (16 blocks), puts the caret at the start of
// block 32 (the second chunk's first block), says READY, then waits for the typed word and the
// autosave and reports the blocks.
const std::string kPageScript = R"JS((async () => {
)JS" + e2e::kPageUntil + e2e::kPageWritten + R"JS(
)JS" + kLongScript + R"JS(  const blocks = editor.querySelectorAll("p.block");
  blocks[32].scrollIntoView({ block: "center" });
  editor.focus();
  const range = document.createRange();
  range.setStart(blocks[32].firstChild, 0);
  range.collapse(true);
  getSelection().removeAllRanges();
  getSelection().addRange(range);
  console.log("READY " + blocks.length + " " + editor.querySelectorAll(":scope > .chunk").length);
  await until(() => editor.textContent.includes("DONE"), 300000);
  await written(3000);
  const now = [...editor.querySelectorAll("p.block")];
  console.log("EDITED " + JSON.stringify({
    count: now.length,
    ids: new Set(now.map((b) => b.dataset.block)).size,
    around: now.slice(30, 35).map((b) => [b.dataset.type, b.textContent]),
    texts: now.slice(0, 240).map((b) => b.textContent),
    status: document.querySelector(".save-status")?.textContent ?? null,
    title: document.querySelector(".title-field")?.value ?? null,
  }));
})();)JS";

TEST(AppLongScript, KeysAtAChunksEdgeJoinAndSplitBlocksAsAnywhereAndReachTheProjectFile) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kPageScript, .env = {{"DISPLAY", display.name()}}});
  const auto ready = app.wait_for_console("READY ", 300s);
  ASSERT_TRUE(ready) << app.transcript();
  EXPECT_EQ(*ready, "256 8");

  const std::string window = display.app_window();
  ASSERT_FALSE(window.empty());
  display.xdotool("windowfocus --sync " + window.substr(0, window.find('\n')));
  display.xdotool("key --delay 80 BackSpace");
  display.xdotool("key --delay 80 Return");
  display.xdotool("type --delay 40 'DONE'");

  const auto edited = app.wait_for_json("EDITED ", 300s);
  ASSERT_TRUE(edited) << app.transcript();
  EXPECT_EQ((*edited)["count"], 256);
  EXPECT_EQ((*edited)["ids"], 256);
  EXPECT_EQ((*edited)["around"], json::parse(R"([
    ["action", "Line 30."],
    ["action", "Line 31."],
    ["action", "DONELine 32."],
    ["action", "Line 33."],
    ["action", "Line 34."]
  ])"));
  EXPECT_EQ((*edited)["status"], "Saved just now");
  app.stop();

  testing_support::HostApp host(folders.data_home(), folders.config_home());
  const auto title = (*edited)["title"].get<std::string>();
  auto answer = testing_support::call(host.app, "load_project", {{"name", title}});
  ASSERT_TRUE(answer.ok()) << title << ": " << answer.error();
  const auto file = json::parse(answer.value().get<std::string>());
  json stored = json::array();
  for (const auto& block : file["document"]["blocks"]) stored.push_back(block["text"]);
  ASSERT_EQ(stored.size(), 256u);
  EXPECT_EQ(json(std::vector<json>(stored.begin(), stored.begin() + 240)), (*edited)["texts"]);
}

// With typewriter scrolling on: pastes 240 lines, puts the caret at the end of block 150 at the
// bottom of the workspace, says READY, then once the typed word is in reports how far the caret's
// line sits from the workspace's middle.
const std::string kTypewriterScript = R"JS((async () => {
)JS" + e2e::kPageUntil + R"JS(
)JS" + kLongScript + R"JS(  const block = editor.querySelectorAll("p.block")[150];
  // The workspace is at rest once its scroll has not moved for ten frames.
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const atRest = async () => {
    const ws = document.querySelector(".workspace");
    for (let still = 0, last = null, started = Date.now(); still < 10 && Date.now() - started < 60000;) {
      await frame();
      still = ws.scrollTop === last ? still + 1 : 0;
      last = ws.scrollTop;
    }
  };
  block.scrollIntoView({ block: "end" });
  await atRest();
  const range = document.createRange();
  range.setStart(block.firstChild, block.firstChild.length);
  range.collapse(true);
  getSelection().removeAllRanges();
  getSelection().addRange(range);
  const offset = () => {
    const ws = document.querySelector(".workspace").getBoundingClientRect();
    const caret = getSelection().getRangeAt(0).getBoundingClientRect();
    return Math.round(caret.top + caret.height / 2 - (ws.top + ws.height / 2));
  };
  console.log("READY " + offset());
  await until(() => editor.textContent.includes("Line 150. typed"), 300000);
  await atRest();
  console.log("CENTRED " + offset());
})();)JS";

TEST(AppLongScript, TypewriterScrollingBringsTheTypedLineToTheMiddle) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  e2e::AppFolders folders;
  const std::string prefs = std::string(e2e::kTourSeen) +
                            R"JS(;try { localStorage.setItem("quillary.prefs", JSON.stringify({ typewriter: true, motion: "reduce" })); } catch (e) {})JS";
  e2e::AppUnderXvfb app(folders, {.page_script = kTypewriterScript, .start_script = prefs, .env = {{"DISPLAY", display.name()}}});
  const auto ready = app.wait_for_console("READY ", 300s);
  ASSERT_TRUE(ready) << app.transcript();
  // the caret starts well below the middle
  EXPECT_GT(std::stoi(*ready), 100);

  const std::string window = display.app_window();
  ASSERT_FALSE(window.empty());
  display.xdotool("windowfocus --sync " + window.substr(0, window.find('\n')));
  display.xdotool("type --delay 60 ' typed'");

  const auto centred = app.wait_for_console("CENTRED ", 300s);
  ASSERT_TRUE(centred) << app.transcript();
  EXPECT_LE(std::abs(std::stoi(*centred)), 8) << *centred;
}

}  // namespace

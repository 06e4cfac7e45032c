// Tagging from the script page in the real application under X: words selected with the keyboard
// are tagged from the element bar, drawn on the page and listed on the scene's breakdown sheet, and
// Ctrl+Z takes the tag back.
#include <gtest/gtest.h>

#include "e2e/app_under_xvfb.hpp"

namespace {

using namespace std::chrono_literals;

// Opens a two-line script, puts the caret after "lantern" and waits for the test's keys to select
// the words; then tags them, looks at the sheet, and waits for the test's Ctrl+Z.
const std::string kTagRoad = "(async () => {" + e2e::kPageUntil + R"JS(
  await until(() => document.querySelector(".ProseMirror"), 300000);
  const text = "INT. KITCHEN - DAY\n\nMara lifts the old lantern.\n";
  const data = new DataTransfer();
  data.items.add(new File([text], "lantern.fountain", { type: "text/plain" }));
  window.dispatchEvent(new DragEvent("drop", { dataTransfer: data, cancelable: true, bubbles: true }));
  const line = await until(() => [...document.querySelectorAll(".ProseMirror p.block")].find((p) => p.textContent === "Mara lifts the old lantern."), 300000);
  if (!line) return console.log("RESULT " + JSON.stringify({ error: "not opened" }));
  const editor = document.querySelector(".ProseMirror");
  editor.focus();
  const caret = document.createRange();
  caret.setStart(line.firstChild, "Mara lifts the old lantern".length);
  caret.collapse(true);
  getSelection().removeAllRanges();
  getSelection().addRange(caret);
  const control = () => document.querySelector('select[aria-label="Tag the selected words for the breakdown"]');
  console.log("SELECT " + JSON.stringify({ control: !!control(), disabled: control()?.disabled ?? null }));
  const ready = await until(() => control() && !control().disabled && getSelection().toString() === "old lantern", 300000);
  if (!ready) return console.log("RESULT " + JSON.stringify({ error: "no selection", selected: getSelection().toString() }));
  // The editor takes the page's selection on its next selection event: a loaded machine may deliver it late.
  await new Promise((r) => setTimeout(r, 400));
  const pick = control();
  pick.value = "props";
  pick.dispatchEvent(new Event("change", { bubbles: true }));
  const mark = await until(() => document.querySelector(".ProseMirror .bd-tag"), 300000);
  const drawn = mark ? { text: mark.textContent, title: mark.title } : null;
  const place = (name) => [...document.querySelectorAll('nav[aria-label="Project"] button')].find((b) => b.textContent === name);
  place("Breakdown").click();
  const group = await until(() => document.querySelector('article section[aria-label="Props"]'), 300000);
  const sheet = group ? [...group.querySelectorAll(".tag-name")].map((t) => t.textContent) : null;
  place("Script").click();
  const back = await until(() => document.querySelector(".ProseMirror .bd-tag"), 300000);
  document.querySelector(".ProseMirror").focus();
  console.log("UNDO " + JSON.stringify({ back: !!back }));
  const gone = await until(() => document.querySelector(".ProseMirror") && !document.querySelector(".ProseMirror .bd-tag"), 300000);
  place("Breakdown").click();
  const empty = await until(() => [...document.querySelectorAll("article p")].some((p) => p.textContent.startsWith("Nothing tagged in this scene yet.")), 300000);
  console.log("RESULT " + JSON.stringify({ drawn, sheet, gone: !!gone, empty: !!empty }));
})();)JS";

// The page and the test take turns through console lines. SELECT says the caret is in place, and
// the test answers with the selecting keys; UNDO says the tag was drawn and the editor has the
// focus again, and the test answers with Ctrl+Z; RESULT carries what the page saw. Keys sent
// before their line could reach the page while it is still opening the script or showing the
// breakdown.
TEST(AppTagRoad, SelectedWordsAreTaggedDrawnOnThePageAndTheSheetAndUndone) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kTagRoad, .env = {{"DISPLAY", display.name()}}});
  const auto select = app.wait_for_json("SELECT ", 300s);
  ASSERT_TRUE(select) << app.transcript();
  // Only the control's presence is required here. With a bare caret nothing is selected yet, and
  // the page itself waits for the control to become enabled.
  EXPECT_TRUE((*select)["control"].get<bool>()) << select->dump();
  const std::string window = display.app_window();
  // The window search may print several ids, one on each line; the first is used.
  const std::string id = window.substr(0, window.find('\n'));
  // The wait for the focus matters because the keys below name no window and go to whichever has
  // the focus.
  display.xdotool("windowfocus --sync " + id);
  display.xdotool("key --delay 30 " + [] {
    std::string keys;
    // The caret stands between "lantern" and the full stop, so eleven steps to the left cover "old
    // lantern": 3 letters, a space and 7 letters. The page goes on only when the selection is
    // exactly that text, so a change to the sentence needs a new count.
    for (int i = 0; i < 11; ++i) keys += "shift+Left ";
    return keys;
  }());
  const auto undo = app.wait_for_json("UNDO ", 300s);
  ASSERT_TRUE(undo) << app.transcript();
  // The tag must still be drawn after the visit to the breakdown and back, or the undo that
  // follows would prove nothing.
  EXPECT_TRUE((*undo)["back"].get<bool>()) << undo->dump();
  // A real key press, so the undo goes through the application's own key handling and not through
  // a call made by the script.
  display.xdotool("key ctrl+z");
  const auto result = app.wait_for_json("RESULT ", 300s);
  ASSERT_TRUE(result) << app.transcript();
  // The page also uses RESULT to report that the script didn't open or the words weren't selected.
  // Such a report has none of the fields read below.
  ASSERT_FALSE(result->contains("error")) << result->dump();
  EXPECT_EQ((*result)["drawn"]["text"], "old lantern") << result->dump();
  EXPECT_EQ((*result)["drawn"]["title"], "Props") << result->dump();
  // Comparing the whole array also rules out a second entry under Props, such as one for each
  // word.
  EXPECT_EQ((*result)["sheet"], nlohmann::json::array({"old lantern"})) << result->dump();
  EXPECT_TRUE((*result)["gone"].get<bool>()) << result->dump();
  // The sheet must show its empty message as well, so the undo has to reach the breakdown and not
  // just the mark on the page.
  EXPECT_TRUE((*result)["empty"].get<bool>()) << result->dump();
}

}  // namespace

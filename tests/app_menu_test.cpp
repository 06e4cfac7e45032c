// The native menu bar of the real application under an X server of the test's own: the bar the page
// sent, each shortcut acting once whether the page or the bar sees it, typing without rebuilds, and
// quitting with Ctrl+Q after the work is written, also from a field still being typed in.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "e2e/app_under_xvfb.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Reports the bar once built, puts the caret at the end of the last block, and answers each
// "step" the test asks for through the title of the document (the test types, the page reports).
const std::string kPageScript = R"JS((async () => {
)JS" + e2e::kPageUntil + R"JS(  const bridge = window.__framewickBridge;
  const bar = async () => bridge.invoke("plugin:test|menu");
  for (let i = 0; i < 6000 && (await bar().catch(() => ({ builds: 0 }))).builds === 0; i++) await new Promise((r) => setTimeout(r, 50));
  const editor = await until(() => document.querySelector(".ProseMirror"), 300000);
  const last = () => [...editor.querySelectorAll("p.block")].at(-1);
  const caretAtEnd = () => {
    editor.focus();
    const range = document.createRange();
    range.selectNodeContents(last());
    range.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  };
  caretAtEnd();
  // The bar follows the caret into its scene ("Omit Current Scene" is offered) before typing starts;
  // a loaded machine may take a while to hand that over.
  const entry = (menus, path) => {
    let items = menus, found = null;
    for (const label of path) (found = items?.find?.((e) => e.label === label) ?? null), (items = found?.items);
    return found;
  };
  const caretScene = (b) => entry(b.bar, ["Script", "Scene Numbers", "Omit Current Scene"])?.enabled === true;
  const versionsKnown = (b) => entry(b.bar, ["File", "Earlier Versions"])?.items?.[0]?.label !== "Loading…";
  let first = await bar();
  for (let i = 0; i < 6000 && !(caretScene(first) && versionsKnown(first)); i++) first = (await new Promise((r) => setTimeout(r, 50)), await bar());
  // Undo steps merge typing less than a second apart on the page's clock: it is held still through
  // each run of typing and moved on between them, however late a loaded machine hands the keys over.
  // Each move puts in a new clock: the engine's compiled code may go on reading a variable the old
  // clock closed over as it was.
  const realNow = Date.now.bind(Date);
  const holdAt = (t) => (Date.now = () => t);
  let held = realNow();
  holdAt(held);
  console.log("BAR " + JSON.stringify(first));
  await until(() => last().textContent.endsWith("typed here"), 300000);
  held += 5000;
  holdAt(held);
  console.log("FIRST RUN");
  await until(() => last().textContent.endsWith("zzz"), 300000);
  await new Promise((r) => setTimeout(r, 500));
  console.log("TYPED " + JSON.stringify({ builds: (await bar()).builds, text: last().textContent }));
  await until(() => !last().textContent.endsWith("zzz"), 300000);
  await new Promise((r) => setTimeout(r, 800));
  console.log("UNDONE " + JSON.stringify({ text: last().textContent }));
  const ahead = Math.max(0, held - realNow());
  Date.now = () => realNow() + ahead;
  // Select the last word for Ctrl+B (the block's last text: marks may split the line).
  const texts = document.createTreeWalker(last(), NodeFilter.SHOW_TEXT);
  let node = null;
  while (texts.nextNode()) if (texts.currentNode.textContent.length > 0) node = texts.currentNode;
  const range = document.createRange();
  range.setStart(node, node.textContent.length - 3);
  range.setEnd(node, node.textContent.length);
  getSelection().removeAllRanges();
  getSelection().addRange(range);
  console.log("SELECTED");
  await until(() => last().querySelector("strong"), 300000);
  await new Promise((r) => setTimeout(r, 800));
  console.log("BOLD " + JSON.stringify({ bold: last().querySelector("strong")?.textContent ?? null }));
  const bar2 = await until(() => document.querySelector(".find-bar input"), 300000);
  console.log("FIND " + JSON.stringify({ query: bar2?.value ?? null }));
  for (let i = 0; i < 6000 && !(await bar()).open; i++) await new Promise((r) => setTimeout(r, 50));
  console.log("MENU OPEN");
  // F10, the arrows and Enter reach "Title Page…" in the File menu.
  const titleDialog = await until(() => document.querySelector('[role=dialog]'), 300000);
  console.log("TITLE " + JSON.stringify({ title: titleDialog?.querySelector("h2")?.textContent ?? null }));
  titleDialog?.querySelector(".popover-close")?.click();
  await new Promise((r) => setTimeout(r, 300));
  // Full screen hides the bar; its keys still work.
  for (let i = 0; i < 6000 && (await bar()).shown; i++) await new Promise((r) => setTimeout(r, 50));
  const hidden = !(await bar()).shown;
  document.querySelector(".find-bar input")?.blur();
  // "single" (the last block begins "A single bulb") selected for Ctrl+E, Use Selection for Find.
  editor.focus();
  const opening = document.createTreeWalker(last(), NodeFilter.SHOW_TEXT);
  opening.nextNode();
  const word = document.createRange();
  word.setStart(opening.currentNode, 2);
  word.setEnd(opening.currentNode, 8);
  getSelection().removeAllRanges();
  getSelection().addRange(word);
  console.log("FULLSCREEN " + JSON.stringify({ hidden }));
  const findField = await until(() => document.querySelector(".find-bar input")?.value === "single" && document.querySelector(".find-bar input"), 300000);
  console.log("KEYS " + JSON.stringify({ query: findField?.value ?? null }));
  for (let i = 0; i < 6000 && !(await bar()).shown; i++) await new Promise((r) => setTimeout(r, 50));
  caretAtEnd();
  console.log("READY-TO-QUIT");
  await until(() => last().textContent.endsWith("LAST"), 300000);
  console.log("LAST TYPED");
})();)JS";

// Searches a single level of the tree and returns the first entry with that label, or nullptr. It
// does not descend, so a nested entry is reached by calling it again on the "items" of the one
// found. The pointer aims into the JSON passed in, which has to outlive it. An entry without a
// label compares as an empty string instead of throwing.
const json* find_menu(const json& items, const std::string& label) {
  for (const auto& e : items)
    if (e.value("label", "") == label) return &e;
  return nullptr;
}

// The test and kPageScript take turns: the page prints a marker once it has seen the effect of the
// last keys and prepared the caret or selection for the next ones, and the test sends keys only
// after the marker they depend on. The markers must keep the same order on both sides, or one side
// waits for a step the other has not reached until its time runs out.
TEST(AppMenu, TheNativeBarRunsEachShortcutOnceAndQuitWaitsForThePage) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  // Full screen needs a window manager.
  e2e::WindowManager wm(display);
  // A machine without the tools skips the test, while a window manager that is present but does
  // not take the display fails it in the next check.
  if (!wm.found()) GTEST_SKIP() << "needs openbox and xprop";
  ASSERT_TRUE(wm.ready()) << "openbox did not take the display";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kPageScript, .env = {{"DISPLAY", display.name()}}});
  // The page sends this report even when its polling runs out (6000 tries, 50 ms apart) before the
  // caret's scene reaches the bar. The enabled state is therefore checked again below instead of
  // being taken from the report's arrival.
  const auto bar = app.wait_for_json("BAR ", 300s);
  ASSERT_TRUE(bar) << app.transcript();

  // The whole tree, Linux's way: the Mac's menus kept, its Services and Hide entries gone.
  const json& menus = (*bar)["bar"];
  std::vector<std::string> tops;
  for (const auto& m : menus) tops.push_back(m["label"]);
  // The order counts as well as the names: further down a single Right from the first menu is
  // expected to land on File. The parentheses around the vector keep the commas inside its braces
  // from being read as macro arguments.
  EXPECT_EQ(tops, (std::vector<std::string>{"Framewick Studio", "File", "Edit", "Format", "View", "Script", "Revisions", "Production", "Window", "Help"}));
  const json* app_menu = find_menu(menus, "Framewick Studio");
  ASSERT_TRUE(app_menu);
  EXPECT_EQ((*app_menu)["items"].back()["label"], "Quit Framewick Studio");
  EXPECT_EQ((*app_menu)["items"].back()["keyText"], "Ctrl+Q");
  const json* file = find_menu(menus, "File");
  ASSERT_TRUE(file);
  const json* save_copy = find_menu((*file)["items"], "Save a Copy of the Project…");
  ASSERT_TRUE(save_copy);
  EXPECT_EQ((*save_copy)["keyText"], "Ctrl+Shift+S");
  const json* script = find_menu(menus, "Script");
  ASSERT_TRUE(script);
  const json* numbers = find_menu((*script)["items"], "Scene Numbers");
  ASSERT_TRUE(numbers);
  // Two levels down: Script, then Scene Numbers, then the entry. Each lookup is asserted before
  // the next one dereferences it.
  const json* omit = find_menu((*numbers)["items"], "Omit Current Scene");
  ASSERT_TRUE(omit);
  EXPECT_EQ((*omit)["enabled"], true) << "the bar did not follow the caret into its scene";
  // The count before any key is sent; the report after both runs of typing is compared with it.
  const int builds = (*bar)["builds"];

  const std::string window = display.app_window();
  // Keeps the first line of the answer. With no newline in it, find gives npos and substr returns
  // the whole string.
  const std::string id = window.substr(0, window.find('\n'));
  // The xdotool calls below name no window, so their keys go to whichever one has the focus.
  display.xdotool("windowfocus --sync " + id);

  // Two runs of typing, more than a second apart on the page's clock: two undo steps; the first of
  // 200 characters.
  display.xdotool("type --delay 30 ' the rain keeps falling on the tin roof while we wait for morning the rain keeps falling on the tin roof while we wait for morning the rain keeps falling on the tin and then some more words typed here'");
  // The page moves its held clock on by 5000 ms just before it prints this. Sending the next keys
  // earlier could put them on the same clock reading as the first run, and a single undo would
  // then take both runs away.
  ASSERT_TRUE(app.wait_for_console("FIRST RUN", 300s)) << app.transcript();
  display.xdotool("type --delay 30 ' zzz'");
  // The page waits half a second after the last letter before it reads the build count, which
  // leaves time for a late rebuild to show up in it.
  const auto typed = app.wait_for_json("TYPED ", 300s);
  ASSERT_TRUE(typed) << app.transcript();
  EXPECT_EQ((*typed)["builds"], builds) << "typing rebuilt the bar";

  // Ctrl+Z: the page and the bar both see it; one undo.
  display.xdotool("key ctrl+z");
  // Reported 800 ms after "zzz" has gone, so a second undo from the same key press would have been
  // carried out by then.
  const auto undone = app.wait_for_json("UNDONE ", 300s);
  ASSERT_TRUE(undone) << app.transcript();
  const std::string text = (*undone)["text"];
  // One undo removes " zzz" and leaves the first run whole. A second one would take the first run
  // too, and the text would no longer end with these words.
  EXPECT_TRUE(text.ends_with("and then some more words typed here")) << text;

  // Ctrl+B once is bold; run twice it would be undone again.
  ASSERT_TRUE(app.wait_for_console("SELECTED", 300s));
  display.xdotool("key ctrl+b");
  const auto bold = app.wait_for_json("BOLD ", 300s);
  ASSERT_TRUE(bold) << app.transcript();
  // The page selected the last three characters of the line, which ends in "here", so "ere" is
  // what turns bold. It reads the result 800 ms after the bold appears; a second toggle in that
  // time would leave null here.
  EXPECT_EQ((*bold)["bold"], "ere");

  // Ctrl+E is the bar's alone: the page leaves it, WebKit hands it back, the bar runs "Use Selection for Find".
  display.xdotool("key ctrl+e");
  const auto find = app.wait_for_json("FIND ", 300s);
  ASSERT_TRUE(find) << app.transcript();
  // The three letters made bold are still selected when Ctrl+E arrives, so they become the query.
  EXPECT_EQ((*find)["query"], "ere");

  // F10 opens the first menu; Right opens File with nothing chosen; Down walks its enabled entries
  // (GTK passes over separators and disabled ones) to "Title Page…".
  int downs = 0;
  // The target counts as well, because the first Down lands on the first enabled entry: a target
  // standing third among the enabled ones needs three Downs, whatever separators lie between. The
  // count is taken from the tree in the BAR report, so it fits the open menu only while the same
  // entries are enabled.
  for (const auto& e : (*file)["items"]) {
    if (e.value("kind", "") == "separator" || !e.value("enabled", true)) continue;
    ++downs;
    if (e.value("label", "") == "Title Page…") break;
  }
  // One Right is enough, as File was checked above to be the second menu.
  std::string keys = "key --delay 80 Right";
  for (int i = 0; i < downs; ++i) keys += " Down";
  display.xdotool("key F10");
  // F10 is sent apart from the arrows, and they wait until the bar reports an open menu. Sent
  // sooner, they could reach the page and move its caret instead.
  ASSERT_TRUE(app.wait_for_console("MENU OPEN", 300s)) << app.transcript();
  display.xdotool(keys + " Return");
  const auto title = app.wait_for_json("TITLE ", 300s);
  ASSERT_TRUE(title) << app.transcript();
  // This is the heading of the dialog that opened, so a walk that stopped on a neighbouring entry
  // shows up here as another title or as none.
  EXPECT_EQ((*title)["title"], "Title page");

  display.xdotool("key F11");
  // The page sends this once the bar is no longer shown, or when its polling runs out; the flag
  // tells the two apart. Before reporting it also selects characters 2 to 8 of the last block for
  // the next shortcut.
  const auto full = app.wait_for_json("FULLSCREEN ", 300s);
  ASSERT_TRUE(full) << app.transcript();
  EXPECT_EQ((*full)["hidden"], true);
  display.xdotool("key ctrl+e");
  const auto keys_in_full_screen = app.wait_for_json("KEYS ", 300s);
  ASSERT_TRUE(keys_in_full_screen) << app.transcript();
  // The find bar may still hold "ere" from the earlier Ctrl+E. A different word is selected this
  // time, so a leftover query cannot pass for a shortcut that worked with the bar hidden.
  EXPECT_EQ((*keys_in_full_screen)["query"], "single");
  // Leaves full screen again. The page waits for the bar to come back and puts the caret at the
  // end of the last block before it says READY-TO-QUIT.
  display.xdotool("key F11");

  // Ctrl+Q right after typing: the page writes the work, then the app ends.
  ASSERT_TRUE(app.wait_for_console("READY-TO-QUIT", 300s));
  display.xdotool("type --delay 20 ' LAST'");
  // Makes sure the letters are in the document before the quit is sent. Nothing here waits for the
  // page to report a save, so keeping the last word is left to the quit itself.
  ASSERT_TRUE(app.wait_for_console("LAST TYPED", 300s)) << app.transcript();
  display.xdotool("key ctrl+q");
  // The app has to be gone before the second one starts below, since both use the same folders.
  const auto status = app.wait_exit(90s);
  ASSERT_TRUE(status) << "the app did not quit\n" << app.transcript();
  // The status tells an orderly end from a crash, which would also make the process go away.
  EXPECT_EQ(*status, 0) << app.transcript();

  // The next start shows what was typed just before quitting.
  e2e::AppUnderXvfb again(folders, {.page_script = R"JS((async () => {
)JS" + e2e::kPageUntil + R"JS(  const editor = await until(() => document.querySelector(".ProseMirror"), 300000);
  console.log("AGAIN " + JSON.stringify({ text: [...editor.querySelectorAll("p.block")].at(-1).textContent }));
})();)JS", .env = {{"DISPLAY", display.name()}}});
  const auto after = again.wait_for_json("AGAIN ", 300s);
  ASSERT_TRUE(after) << again.transcript();
  // The second app shares nothing with the first but the folders, so this word can only have come
  // from what was written to disk.
  EXPECT_TRUE((*after)["text"].get<std::string>().ends_with("LAST")) << (*after)["text"];
}

// Ctrl+Q while a production field that keeps its text on leaving is still being typed in: the field
// is left before the work is written, so the next start shows what was typed.
TEST(AppMenu, QuitFromAFieldThatKeepsItsTextOnLeavingKeepsTheText) {
  // Nothing here uses full screen, so unlike the test above it runs without a window manager.
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  // Shared by both starts, and it leaves `field` in scope for the code appended to it. The
  // selector accepts the name before and after the change: the first start finds "Name of Props",
  // the second "Name of Hand props". If the change were lost, the second start would still find
  // the field and report its old name, so the last check fails with a clear value instead of a
  // timeout.
  const std::string open_categories = e2e::kPageUntil + R"JS(  const click = async (selector, text) =>
    (await until(() => [...document.querySelectorAll(selector)].find((b) => b.textContent.trim().startsWith(text)))).click();
  await click('nav[aria-label="Project"] button', "Breakdown");
  await click('[aria-label="Breakdown view"] button', "Categories");
  const field = await until(() => document.querySelector('input[aria-label="Name of Props"], input[aria-label="Name of Hand props"]'));
)JS";
  e2e::AppFolders folders;
  // The whole name is selected, so the typed text replaces it instead of being added to it. The
  // focus is then left in the field on purpose: no step of this script blurs it or clicks
  // elsewhere before the quit.
  e2e::AppUnderXvfb app(folders, {.page_script = "(async () => {" + open_categories + R"JS(  field.focus();
  field.select();
  // Ctrl+Q is the native bar's: it has been built.
  const bar = () => window.__framewickBridge.invoke("plugin:test|menu").catch(() => ({ builds: 0 }));
  for (let i = 0; i < 6000 && (await bar()).builds === 0; i++) await new Promise((r) => setTimeout(r, 50));
  console.log("READY");
  await until(() => field.value === "Hand props", 300000);
  console.log("TYPED");
})();)JS", .env = {{"DISPLAY", display.name()}}});
  ASSERT_TRUE(app.wait_for_console("READY", 300s)) << app.transcript();
  const std::string window = display.app_window();
  display.xdotool("windowfocus --sync " + window.substr(0, window.find('\n')));
  display.xdotool("type --delay 30 'Hand props'");
  // The page compares the whole value, so this arrives only after the last letter is in. Ctrl+Q
  // then finds the field holding new text that it has not yet been left with.
  ASSERT_TRUE(app.wait_for_console("TYPED", 300s)) << app.transcript();
  display.xdotool("key ctrl+q");
  const auto status = app.wait_exit(90s);
  ASSERT_TRUE(status) << "the app did not quit\n" << app.transcript();

  e2e::AppUnderXvfb again(folders, {.page_script = "(async () => {" + open_categories + R"JS(  console.log("AGAIN " + JSON.stringify({ name: field.value }));
})();)JS", .env = {{"DISPLAY", display.name()}}});
  const auto after = again.wait_for_json("AGAIN ", 300s);
  ASSERT_TRUE(after) << again.transcript();
  EXPECT_EQ((*after)["name"], "Hand props");
}

// The rows that start a script, omit a scene and switch the view's panels are in the bar the page
// sent and run from it; the top bar keeps its own File, Revisions and Export menus beside it.
TEST(AppMenu, NewScriptAndTheViewsSwitchesRunFromTheNativeBar) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  const std::string script = R"JS((async () => {
)JS" + e2e::kPageUntil + R"JS(  const bridge = window.__framewickBridge;
  const bar = () => bridge.invoke("plugin:test|menu");
  for (let i = 0; i < 6000 && (await bar().catch(() => ({ builds: 0 }))).builds === 0; i++) await new Promise((r) => setTimeout(r, 50));
  const editor = await until(() => document.querySelector(".ProseMirror"), 300000);
  await new Promise((r) => setTimeout(r, 500));
  const top = [...document.querySelectorAll(".topbar .top-menu > button")].map((b) => b.textContent);
  console.log("BAR " + JSON.stringify({ bar: (await bar()).bar, top }));
  const toast = () => document.querySelector(".toast .toast-message")?.textContent ?? "";
  await until(() => toast().startsWith("Started a new"), 300000);
  // A new script gets an editor of its own.
  const blocks = () => document.querySelector(".ProseMirror")?.querySelectorAll("[data-block]").length ?? 0;
  await until(() => blocks() === 1, 300000);
  console.log("NEW " + JSON.stringify({ toast: toast(), blocks: blocks() }));
  for (let i = 0; i < 6000 && !(await bar()).open; i++) await new Promise((r) => setTimeout(r, 50));
  console.log("MENU OPEN");
  await until(() => document.querySelector(".app").classList.contains("no-cards"), 300000);
  console.log("CARDS " + JSON.stringify({ cards: document.querySelectorAll(".scene-cards").length }));
})();)JS";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = script, .env = {{"DISPLAY", display.name()}}});
  const auto bar = app.wait_for_json("BAR ", 300s);
  ASSERT_TRUE(bar) << app.transcript();
  EXPECT_EQ((*bar)["top"], json::array({"File", "Revisions", "Export"}));

  const json& menus = (*bar)["bar"];
  const json* file = find_menu(menus, "File");
  ASSERT_TRUE(file);
  const json* fresh = find_menu((*file)["items"], "New");
  ASSERT_TRUE(fresh);
  // Asserted rather than expected because the lines below index the first element, and reading
  // past the end of a const JSON array is undefined.
  ASSERT_EQ((*fresh)["items"].size(), 8u);
  EXPECT_EQ((*fresh)["items"][0]["label"], "Feature screenplay");
  // The same shortcut is pressed further down, and the toast has to name this entry's kind of
  // script.
  EXPECT_EQ((*fresh)["items"][0]["keyText"], "Ctrl+N");
  const json* script_menu = find_menu(menus, "Script");
  ASSERT_TRUE(script_menu);
  const json* numbers = find_menu((*script_menu)["items"], "Scene Numbers");
  ASSERT_TRUE(numbers);
  EXPECT_TRUE(find_menu((*numbers)["items"], "Omit Current Scene"));
  const json* view = find_menu(menus, "View");
  ASSERT_TRUE(view);
  EXPECT_TRUE(find_menu((*view)["items"], "Quiet Checks While Writing"));
  // Asserted, unlike the entry before it, because the walk with the arrow keys below needs this
  // one to stop at.
  ASSERT_TRUE(find_menu((*view)["items"], "Scene List"));

  const std::string window = display.app_window();
  display.xdotool("windowfocus --sync " + window.substr(0, window.find('\n')));
  // Ctrl+N is the bar's: a blank feature screenplay, one empty scene heading.
  display.xdotool("key ctrl+n");
  // The page answers once the toast has appeared and the editor holds a single block. It looks the
  // editor up afresh on each try, since the element it found at the start belongs to the old
  // script.
  const auto made = app.wait_for_json("NEW ", 300s);
  ASSERT_TRUE(made) << app.transcript();
  EXPECT_EQ((*made)["toast"], "Started a new Feature screenplay.");
  EXPECT_EQ((*made)["blocks"], 1);

  // F10, Right to View, Down over its enabled entries to "Scene List", Enter: the cards go.
  int downs = 0;
  for (const auto& e : (*view)["items"]) {
    if (e.value("kind", "") == "separator" || !e.value("enabled", true)) continue;
    ++downs;
    if (e.value("label", "") == "Scene List") break;
  }
  std::string keys = "key --delay 80";
  // F10 opens the menu at index 0, so the index of View is the number of Rights. In the order
  // checked by the first test View has index 4, which gives four.
  for (size_t i = 0; i < menus.size() && menus[i]["label"] != "View"; ++i) keys += " Right";
  for (int i = 0; i < downs; ++i) keys += " Down";
  display.xdotool("key F10");
  ASSERT_TRUE(app.wait_for_console("MENU OPEN", 300s)) << app.transcript();
  display.xdotool(keys + " Return");
  const auto cards = app.wait_for_json("CARDS ", 300s);
  ASSERT_TRUE(cards) << app.transcript();
  // The page waited for the class that hides the cards; this checks that their elements have
  // really left the document.
  EXPECT_EQ((*cards)["cards"], 0);
}

// Every opening of a menu draws the whole menu, also the first one after the bar was rebuilt (by the
// caret entering a scene, then by a check chosen in the bar): each top menu is drawn at least as wide
// and as tall as its entries ask, with all of its entries. FRAMEWICK_MENU_SHOTS=<folder> keeps a
// screenshot of the File menu at its first opening after each rebuild.
TEST(AppMenu, EachMenuDrawsWholeAtItsFirstOpeningAfterARebuild) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  // `round` remembers how many openings were recorded before it began and reports just the later
  // ones, so the second round does not count the first again. It ends when no menu is open and as
  // many different menus as there are enabled ones have been drawn, or after 3000 polls 40 ms
  // apart. A round that ran out still reports, and the checks below then show which menu is
  // missing.
  const std::string script = R"JS((async () => {
)JS" + e2e::kPageUntil + R"JS(  const bridge = window.__framewickBridge;
  const bar = () => bridge.invoke("plugin:test|menu");
  for (let i = 0; i < 6000 && (await bar().catch(() => ({ builds: 0 }))).builds === 0; i++) await new Promise((r) => setTimeout(r, 50));
  const editor = await until(() => document.querySelector(".ProseMirror"), 300000);
  const last = [...editor.querySelectorAll("p.block")].at(-1);
  editor.focus();
  const range = document.createRange();
  range.selectNodeContents(last);
  range.collapse(false);
  getSelection().removeAllRanges();
  getSelection().addRange(range);
  const entry = (menus, path) => {
    let items = menus, found = null;
    for (const label of path) (found = items?.find?.((e) => e.label === label) ?? null), (items = found?.items);
    return found;
  };
  const settled = (b) =>
    entry(b.bar, ["Script", "Scene Numbers", "Omit Current Scene"])?.enabled === true &&
    entry(b.bar, ["File", "Earlier Versions"])?.items?.[0]?.label !== "Loading…";
  let now = await bar();
  for (let i = 0; i < 6000 && !settled(now); i++) now = (await new Promise((r) => setTimeout(r, 50)), await bar());
  // One round: the test opens every enabled top menu in turn; each drawn opening is told as it comes.
  const round = async (n) => {
    const start = (await bar()).probe.openings.length;
    const tops = now.bar.filter((m) => m.enabled !== false).map((m) => m.label);
    console.log(`READY${n} ` + JSON.stringify({ builds: now.builds, tops, bar: now.bar }));
    let told = start;
    for (let i = 0; i < 3000; i++) {
      const b = await bar();
      for (; told < b.probe.openings.length; told++) console.log(`DRAWN${n} ${b.probe.openings[told].menu}`);
      if (!b.open && new Set(b.probe.openings.slice(start).map((o) => o.menu)).size >= tops.length) break;
      await new Promise((r) => setTimeout(r, 40));
    }
    console.log(`ROUND${n} ` + JSON.stringify((await bar()).probe.openings.slice(start)));
  };
  await round(1);
  // The test chooses View › Scene List: the check changes, so the bar is rebuilt.
  const before = now.builds;
  for (let i = 0; i < 3000 && !(await bar()).open; i++) await new Promise((r) => setTimeout(r, 40));
  console.log("MENU OPEN");
  await until(() => document.querySelector(".app").classList.contains("no-cards"), 300000);
  for (let i = 0; i < 6000 && now.builds === before; i++) now = (await new Promise((r) => setTimeout(r, 50)), await bar());
  await round(2);
})();)JS";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = script, .env = {{"DISPLAY", display.name()}}});
  const std::string window = display.app_window();
  const std::string id = window.substr(0, window.find('\n'));
  const char* shots = std::getenv("FRAMEWICK_MENU_SHOTS");
  if (shots && *shots) std::filesystem::create_directories(shots);

  // Round 1 measures the bar as rebuilt for the caret's scene, round 2 as rebuilt after the Scene
  // List check changed. The number is part of each marker, so a line from the first round cannot
  // answer a wait in the second.
  for (int n = 1; n <= 2; ++n) {
    const std::string round = std::to_string(n);
    const auto ready = app.wait_for_json("READY" + round + " ", 300s);
    ASSERT_TRUE(ready) << app.transcript();
    const json& menus = (*ready)["bar"];
    // Holds the enabled menus only, which are the ones the arrow keys are expected to stop at;
    // `menus` is the full tree.
    const std::vector<std::string> tops = (*ready)["tops"];
    ASSERT_GE(tops.size(), 2u);
    // The screenshot below is taken after a single Right and is named after this menu.
    ASSERT_EQ(tops[1], "File");
    display.xdotool("windowfocus --sync " + id);
    // F10 opens the first menu, Right each next one.
    display.xdotool("key F10");
    ASSERT_TRUE(app.wait_for_console("DRAWN" + round + " " + tops[0], 300s)) << app.transcript();
    display.xdotool("key Right");
    if (shots && *shots) {
      ASSERT_TRUE(app.wait_for_console("DRAWN" + round + " File", 300s)) << app.transcript();
      std::this_thread::sleep_for(500ms);  // the drawn frame reaches the screen
      e2e::command_output("timeout 20 ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i " + display.name() +
                          "+0,0 -frames:v 1 '" + std::string(shots) + "/menu-file-round" + round + ".png' 2>&1");
    }
    // Each next menu once the one before has been drawn.
    for (std::size_t i = 1; i + 1 < tops.size(); ++i) {
      // The loop stops one short of the end, so no Right follows the last menu, where it could
      // wrap round to the first. With ten enabled menus i runs from 1 to 8: eight Rights here and
      // one before the loop make the nine steps from the first menu to the tenth.
      ASSERT_TRUE(app.wait_for_console("DRAWN" + round + " " + tops[i], 300s)) << app.transcript();
      display.xdotool("key Right");
    }
    ASSERT_TRUE(app.wait_for_console("DRAWN" + round + " " + tops.back(), 300s)) << app.transcript();
    // The page does not finish the round while a menu is open, so the report below depends on this
    // key.
    display.xdotool("key Escape");
    const auto drawn = app.wait_for_json("ROUND" + round + " ", 300s);
    ASSERT_TRUE(drawn) << app.transcript();

    std::set<std::string> firsts;
    for (const auto& o : *drawn) {
      const std::string menu = o["menu"];
      const json* top = find_menu(menus, menu);
      ASSERT_TRUE(top) << menu;
      // Both rounds must find a first opening for each enabled menu, although round 1 has already
      // opened them. That works only if the count starts again with a rebuild, so this also shows
      // that round 2 measured new menus.
      if (o["opening"] == 1) firsts.insert(menu);
      // The tree's list includes separators, so they count as entries here too.
      EXPECT_EQ(o["entries"], (*top)["items"].size()) << "round " << n << ": " << o.dump();
      EXPECT_GE(o["width"], o["naturalWidth"]) << "round " << n << ": " << o.dump();
      EXPECT_GE(o["width"], o["widestEntry"]) << "round " << n << ": " << o.dump();
      EXPECT_GE(o["height"], o["naturalHeight"]) << "round " << n << ": " << o.dump();
    }
    EXPECT_EQ(firsts, std::set<std::string>(tops.begin(), tops.end())) << "round " << n << ": " << drawn->dump();

    // Only the first round is followed by a rebuild; after the second the page script has ended
    // and would answer no further marker.
    if (n == 1) {
      // View › Scene List from the bar, as a writer would.
      const json* view = find_menu(menus, "View");
      ASSERT_TRUE(view);
      int downs = 0;
      for (const auto& e : (*view)["items"]) {
        if (e.value("kind", "") == "separator" || !e.value("enabled", true)) continue;
        ++downs;
        if (e.value("label", "") == "Scene List") break;
      }
      // Rights are added for enabled menus alone, to match the stops seen in the round above.
      std::string walk = "key --delay 100";
      for (std::size_t i = 0; i < menus.size() && menus[i]["label"] != "View"; ++i)
        if (menus[i].value("enabled", true)) walk += " Right";
      for (int i = 0; i < downs; ++i) walk += " Down";
      display.xdotool("key F10");
      // The round was reported with the bar closed, so an open menu now can only be the one F10
      // has just opened.
      ASSERT_TRUE(app.wait_for_console("MENU OPEN", 300s)) << app.transcript();
      display.xdotool(walk + " Return");
    }
  }
}

// While a menu is open the bar is not rebuilt; of the trees sent meanwhile the newest is built once
// the menu closes.
TEST(AppMenu, BuildsWaitWhileAMenuIsOpenAndOnlyTheNewestIsBuilt) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  // `wait` awaits its condition because the bar's state comes from an asynchronous call. The pause
  // of 1500 ms before READY lets the app's own early builds finish, as one arriving later would be
  // counted with those of the two trees sent here.
  const std::string script = R"JS((async () => {
)JS" + e2e::kPageUntil + R"JS(  const bridge = window.__framewickBridge;
  const bar = () => bridge.invoke("plugin:test|menu");
  const wait = async (f, ms = 300000) => {
    const start = Date.now();
    for (;;) {
      const v = await f();
      if (v || Date.now() - start > ms) return v;
      await new Promise((r) => setTimeout(r, 20));
    }
  };
  await wait(async () => (await bar()).builds > 0);
  await new Promise((r) => setTimeout(r, 1500));
  console.log("READY");
  await wait(async () => (await bar()).open);
  const before = (await bar()).builds;
  const tree = (label) => [{ kind: "submenu", label, items: [{ kind: "item", label: "One", id: label + "/One" }] }];
  await bridge.invoke("plugin:menu|set_menu", { menu: tree("First") });
  await bridge.invoke("plugin:menu|set_menu", { menu: tree("Second") });
  const held = await bar();
  console.log("HELD " + JSON.stringify({ same: held.builds === before, open: held.open }));
  await wait(async () => !(await bar()).open);
  // The newest tree is built once the menu has closed; a second build would follow it at once.
  await wait(async () => (await bar()).builds > before, 300000);
  await new Promise((r) => setTimeout(r, 300));
  const after = await bar();
  console.log("DONE " + JSON.stringify({ more: after.builds - before, top: after.bar.map((m) => m.label) }));
})();)JS";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = script, .env = {{"DISPLAY", display.name()}}});
  ASSERT_TRUE(app.wait_for_console("READY", 300s)) << app.transcript();
  const std::string window = display.app_window();
  display.xdotool("windowfocus --sync " + window.substr(0, window.find('\n')));
  display.xdotool("key F10");
  const auto held = app.wait_for_json("HELD ", 300s);
  ASSERT_TRUE(held) << app.transcript();
  EXPECT_EQ((*held)["same"], true);
  // The unchanged build count proves something only if the menu was still open when it was read,
  // so both are taken from the same answer.
  EXPECT_EQ((*held)["open"], true);
  // Sent after HELD, when both trees have been handed over. Closing the menu sooner could let the
  // first be built by itself.
  display.xdotool("key Escape");
  const auto done = app.wait_for_json("DONE ", 300s);
  ASSERT_TRUE(done) << app.transcript();
  // Two trees, one build: if the count was 7 with the menu open, it is 8 at the end. The page
  // waits another 300 ms after the first new build so that a second would be counted.
  EXPECT_EQ((*done)["more"], 1);
  // The newer tree replaced the whole bar, with nothing left of the older one or of the app's own
  // menus.
  EXPECT_EQ((*done)["top"], nlohmann::json::array({"Second"}));
}

}  // namespace

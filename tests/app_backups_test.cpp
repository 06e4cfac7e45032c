// The real application under X backs up to a real folder: the Backups panel from the File menu, the
// folder chosen through the test build's answer for the folder panel, and files other programs open.
#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "e2e/app_under_xvfb.hpp"
#include "test_support.hpp"
#include "updater_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The page and the test take turns. "FIRST " is logged as soon as the backup by hand is clicked,
// not when it ends, and its sentence is the one read before Final Draft was ticked, so the test
// has to wait for the .fdx file itself. The page then asks the host for the folder every 50 ms,
// for up to two minutes, until the answer is null, which follows from the test removing it. Only
// then does it click again, so that this backup meets a missing folder.
const std::string kPageScript = e2e::kPageUntil + R"JS((async () => {
  const byText = (sel, text) => [...document.querySelectorAll(sel)].find((b) => b.textContent === text);
  await until(() => document.querySelector(".title-field"));
  byText("button", "File").click();
  (await until(() => byText("[role=menuitem]", "Backups…"), 300000)).click();
  const dialog = await until(() => document.querySelector("[role=dialog]"), 300000);
  (await until(() => byText("[role=dialog] button", "Choose a folder…"), 300000)).click();
  const first = await until(() => dialog.querySelector(".backup-status")?.textContent.startsWith("Last backup") && dialog.querySelector(".backup-status").textContent, 300000);
  // Final Draft too, then a backup by hand; then the folder goes away and the next one fails.
  const fdx = [...dialog.querySelectorAll("label")].find((l) => l.textContent === "Final Draft (.fdx)").querySelector("input");
  fdx.click();
  await until(() => byText("[role=dialog] button", "Back up now") && !byText("[role=dialog] button", "Back up now").disabled, 300000);
  byText("[role=dialog] button", "Back up now").click();
  console.log("FIRST " + JSON.stringify({ first, path: dialog.querySelector(".backup-path")?.textContent ?? null }));
  // The test reads the files and removes the folder meanwhile: the host then has no folder to answer.
  const bridge = window.__framewickBridge;
  for (const started = Date.now(); (await bridge.invoke("backup_folder")) !== null && Date.now() - started < 120000;)
    await new Promise((r) => setTimeout(r, 50));
  byText("[role=dialog] button", "Back up now").click();
  const failed = await until(() => {
    const s = dialog.querySelector(".backup-status")?.textContent ?? "";
    return !s.startsWith("Last backup") && s;
  }, 300000);
  // The folder is asked again after the failure; its answer may come a moment after the sentence.
  const choose = await until(() => byText("[role=dialog] button", "Choose a folder…"), 300000);
  console.log("AFTER " + JSON.stringify({ failed, choose: !!choose }));
})();)JS";

// Today in local time, as the backup file names carry it, for example "2026-03-02": ten characters
// and the terminator, which fit the 16-byte buffer.
std::string local_date() {
  const std::time_t now = std::time(nullptr);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", std::localtime(&now));
  return buf;
}

TEST(AppBackups, AChosenFolderGetsDatedCopiesOtherProgramsOpen) {
  if (!e2e::have_display()) GTEST_SKIP() << "no X display";
  // Declared before the app, so it is destroyed after it: locals go in reverse order, and the app
  // never outlives the folder it writes to.
  testing_support::TempDir backups;
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kPageScript, .env = {{"FRAMEWICK_TEST_FOLDER_CHOICE", backups.path.string()}}});
  const auto first = app.wait_for_json("FIRST ", std::chrono::seconds(300));
  ASSERT_TRUE(first) << app.transcript();
  EXPECT_EQ((*first)["path"], backups.path.string());
  // The script types no title, so the copies bear the title of the draft the app opens with. The
  // stem has no extension; each check below adds its own.
  const std::string stem = (backups.path / ("The Long Night " + local_date())).string();
  // The backup by hand adds the Final Draft file (each file is written whole, then moved into place).
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60); !fs::exists(stem + ".fdx") && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The loop above gives up silently after 60 seconds, so a file that never came is reported here,
  // with the app's transcript.
  ASSERT_TRUE(fs::exists(stem + ".pdf")) << app.transcript();
  ASSERT_TRUE(fs::exists(stem + ".quillary"));
  ASSERT_TRUE(fs::exists(stem + ".fdx"));
  // Finding a scene heading in the extracted text shows that the PDF holds real text and not only
  // a picture of the page. The quotes keep the spaces of the title and date within one shell
  // argument.
  EXPECT_NE(e2e::command_output("pdftotext '" + stem + ".pdf' - 2>/dev/null").find("EXT. BAYOU ROAD - NIGHT"), std::string::npos);
  // Parsed without exceptions: malformed text gives a discarded value, which the next line turns
  // into a plain test failure. The ordered type keeps the keys as the file has them, where plain
  // json would sort them and make the comparison of their order below meaningless.
  const auto project = nlohmann::ordered_json::parse(updater_support::read_file(stem + ".quillary"), nullptr, false);
  ASSERT_FALSE(project.is_discarded());
  std::vector<std::string> keys;
  for (const auto& [k, v] : project.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"app", "version", "document", "previs", "production", "budget", "later"}));
  // xmllint exits with 0 only for well-formed XML. A machine without the tool fails here too,
  // since the shell then returns a non-zero status.
  EXPECT_EQ(std::system(("xmllint --noout '" + stem + ".fdx' 2>/dev/null").c_str()), 0);
  // The folder goes away: the host's sentence, and the panel asks for a folder again.
  fs::remove_all(backups.path);
  // Removing the folder is what lets the page go on, so this line can't arrive before the removal.
  const auto after = app.wait_for_json("AFTER ", std::chrono::seconds(300));
  ASSERT_TRUE(after) << app.transcript();
  EXPECT_EQ((*after)["failed"], "The backup folder isn't available. Is the drive connected?");
  EXPECT_EQ((*after)["choose"], true);
}

// Two projects of one title, in letters outside ASCII, backed up on one day into one folder: each keeps
// its own copies, named after its own project file.
std::string titled_backup_script(const std::string& title) {
  // The title goes in through the input prototype's own setter, which an override on the element
  // itself can't intercept, and the input event is sent by hand because setting a value from
  // script fires none. Dumping the title as JSON makes it a quoted and escaped JavaScript literal.
  // The wait for the write comes before the backup, since the copies take their name from the
  // project file.
  return e2e::kPageUntil + e2e::kPageWritten + R"JS((async () => {
  const byText = (sel, text) => [...document.querySelectorAll(sel)].find((b) => b.textContent === text);
  const field = await until(() => document.querySelector(".title-field"));
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, )JS" + json(title).dump() + R"JS();
  field.dispatchEvent(new Event("input", { bubbles: true }));
  // The project file is written, so the project holds its name.
  await written(3000);
  byText("button", "File").click();
  (await until(() => byText("[role=menuitem]", "Backups…"), 300000)).click();
  const dialog = await until(() => document.querySelector("[role=dialog]"), 300000);
  (await until(() => byText("[role=dialog] button", "Choose a folder…"), 300000)).click();
  const status = await until(() => dialog.querySelector(".backup-status")?.textContent.startsWith("Last backup") && dialog.querySelector(".backup-status").textContent, 300000);
  console.log("BACKED " + JSON.stringify({ status, projects: await window.__framewickBridge.invoke("list_projects") }));
})();)JS";
}

TEST(AppBackups, TwoProjectsOfOneTitleInAnyScriptKeepTheirOwnCopies) {
  if (!e2e::have_display()) GTEST_SKIP() << "no X display";
  testing_support::TempDir backups;
  const std::string title = "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xAE\xE6\x9C\x9D";  // 東京の朝
  // Carries the project files from the first run to the second, as each run has new app folders.
  testing_support::TempDir kept;
  const auto projects = kept.path / "projects";
  std::vector<json> runs;
  for (int run = 0; run < 2; ++run) {
    // A browser profile of its own each time, so two documents, and one projects folder.
    e2e::AppFolders folders;
    // Done before the app starts, so that the second document finds the name already taken. The
    // parent folder is made first because a recursive copy creates its target folder but not the
    // folders above it.
    if (run == 1) {
      fs::create_directories(folders.app_data());
      fs::copy(projects, folders.app_data() / "projects", fs::copy_options::recursive);
    }
    e2e::AppUnderXvfb app(folders, {.page_script = titled_backup_script(title),
                                    .env = {{"FRAMEWICK_TEST_FOLDER_CHOICE", backups.path.string()}}});
    const auto backed = app.wait_for_json("BACKED ", std::chrono::seconds(300));
    ASSERT_TRUE(backed) << app.transcript();
    runs.push_back(*backed);
    // Stopped before its projects folder is copied, so the copy isn't made while the app may still
    // be writing there.
    app.stop();
    if (run == 0) fs::copy(folders.app_data() / "projects", projects, fs::copy_options::recursive);
  }
  EXPECT_EQ(runs[0]["projects"], json::array({title}));
  // The second document has the same title but another identity, so it gets a project file with "
  // 2" added and leaves the first one alone.
  EXPECT_EQ(runs[1]["projects"], json::array({title, title + " 2"}));
  // Four files in all. Were copies named after the title alone, the second run would write over
  // the first one's and no file with " 2" would exist.
  for (const auto& name : {title, title + " 2"})
    for (const char* ext : {".pdf", ".quillary"})
      EXPECT_TRUE(fs::exists(backups.path / (name + " " + local_date() + ext))) << name << ext;
}

}  // namespace

namespace {

using namespace std::chrono_literals;

// The real folder picker: transient for the main window and modal, one at a time. A request made
// while one is open (the Backups panel's button, then the bridge) shows no second picker and gets the
// open one's answer; a request after it has closed shows a picker again.
TEST(AppBackups, TheFolderPickerIsModalToTheWindowAndOneAtATime) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  // Transient and modal windows are a window manager's business.
  e2e::WindowManager wm(display);
  // Missing tools skip the test, while a window manager that is there but doesn't take the display
  // fails it.
  if (!wm.found()) GTEST_SKIP() << "needs openbox and xprop";
  ASSERT_TRUE(wm.ready()) << "openbox did not take the display";
  // The second request is sent only once the first is seen waiting, so it surely meets an open
  // picker. poll returns the last state it saw after about a minute (3000 tries, 20 ms apart)
  // instead of throwing, so a wrong state reaches the test's expectations as values. The script
  // then stays at each awaited answer until the test cancels the picker.
  const std::string script = e2e::kPageUntil + R"JS((async () => {
  const bridge = window.__framewickBridge;
  const dialogs = () => bridge.invoke("plugin:test|dialogs");
  const poll = async (f) => {
    for (let i = 0; i < 3000; i++) {
      const v = await dialogs();
      if (f(v)) return v;
      await new Promise((r) => setTimeout(r, 20));
    }
    return dialogs();
  };
  const byText = (sel, text) => [...document.querySelectorAll(sel)].find((b) => b.textContent === text);
  await until(() => document.querySelector(".title-field"), 300000);
  byText("button", "File").click();
  (await until(() => byText("[role=menuitem]", "Backups…"), 300000)).click();
  (await until(() => byText("[role=dialog] button", "Choose a folder…"), 300000)).click();
  await poll((d) => d.shown && d.waiting === 1);
  const second = bridge.invoke("choose_backup_folder");
  console.log("ASKED " + JSON.stringify(await poll((d) => d.waiting === 2)));
  const answer = await second;
  console.log("ANSWERED " + JSON.stringify({ answer, after: await poll((d) => !d.shown), folder: await bridge.invoke("backup_folder") }));
  const third = bridge.invoke("choose_backup_folder");
  console.log("AGAIN " + JSON.stringify(await poll((d) => d.shown)));
  console.log("THIRD " + JSON.stringify({ answer: await third, after: await poll((d) => !d.shown) }));
})();)JS";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = script, .env = {{"DISPLAY", display.name()}}});
  const std::string main_window = display.app_window();
  ASSERT_FALSE(main_window.empty());
  // Read as decimal here, while xprop prints its ids in hexadecimal; both become numbers so that
  // they can be compared.
  const long main_id = std::atol(main_window.c_str());
  const std::string title = "'^Choose where Framewick Studio keeps backups$'";
  // Waits until a visible window matches. The pattern is anchored at both ends, so only a window
  // with exactly this title counts.
  const auto pickers = [&] { return display.window_ids("--sync --onlyvisible --name " + title); };
  // The key press goes to whichever window has the focus, so the picker is activated first.
  const auto cancel = [&](const std::string& picker) {
    display.xdotool("windowactivate --sync " + picker);
    display.xdotool("key Escape");
  };

  const auto asked = app.wait_for_json("ASKED ", 300s);
  ASSERT_TRUE(asked) << app.transcript();
  EXPECT_EQ((*asked)["shown"], true);
  EXPECT_EQ((*asked)["waiting"], 2);
  const auto shown = pickers();
  // Ends the test on a mismatch, because the first id is used below.
  ASSERT_EQ(shown.size(), 1u) << "one picker for both requests";
  const std::string props = e2e::command_output("DISPLAY=" + display.name() + " xprop -id " + shown[0] +
                                                " WM_TRANSIENT_FOR _NET_WM_STATE 2>&1");
  const auto hex = props.find("window id # ");
  ASSERT_NE(hex, std::string::npos) << props;
  // The searched words are 12 characters long, so the number starts 12 further on. Base 16 accepts
  // the 0x prefix and reading stops at the first character that isn't a digit: "0x1400003" gives
  // 20971523.
  EXPECT_EQ(std::stol(props.substr(hex + 12), nullptr, 16), main_id) << props;
  EXPECT_NE(props.find("_NET_WM_STATE_MODAL"), std::string::npos) << props;

  cancel(shown[0]);
  const auto answered = app.wait_for_json("ANSWERED ", 300s);
  ASSERT_TRUE(answered) << app.transcript();
  // One Escape answers both requests: the second gets null, and the count of those waiting falls
  // from 2 to 0. A cancelled choice also leaves the host without a backup folder.
  EXPECT_EQ((*answered)["answer"], nullptr);
  EXPECT_EQ((*answered)["after"], json({{"shown", false}, {"waiting", 0}}));
  EXPECT_EQ((*answered)["folder"], nullptr);

  const auto again = app.wait_for_json("AGAIN ", 300s);
  ASSERT_TRUE(again) << app.transcript();
  // Searched for only after the page has reported a picker as shown. Finding one again shows that
  // the cancelled one left nothing behind that blocks a later request.
  const auto next = pickers();
  ASSERT_EQ(next.size(), 1u);
  cancel(next[0]);
  const auto third = app.wait_for_json("THIRD ", 300s);
  ASSERT_TRUE(third) << app.transcript();
  EXPECT_EQ((*third)["answer"], nullptr);
  EXPECT_EQ((*third)["after"], json({{"shown", false}, {"waiting", 0}}));
}

}  // namespace

// The real application under X backs up to a real folder: the Backups panel from the File menu, the
// folder chosen through the test build's answer for the folder panel, and files other programs open.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "e2e/app_under_xvfb.hpp"
#include "test_support.hpp"
#include "updater_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kPageScript = e2e::kPageUntil + R"JS((async () => {
  const byText = (sel, text) => [...document.querySelectorAll(sel)].find((b) => b.textContent === text);
  await until(() => document.querySelector(".title-field"));
  byText("button", "File").click();
  (await until(() => byText("[role=menuitem]", "Backups…"), 5000)).click();
  const dialog = await until(() => document.querySelector("[role=dialog]"), 5000);
  (await until(() => byText("[role=dialog] button", "Choose a folder…"), 5000)).click();
  const first = await until(() => dialog.querySelector(".backup-status")?.textContent.startsWith("Last backup") && dialog.querySelector(".backup-status").textContent, 20000);
  // Final Draft too, then a backup by hand; then the folder goes away and the next one fails.
  const fdx = [...dialog.querySelectorAll("label")].find((l) => l.textContent === "Final Draft (.fdx)").querySelector("input");
  fdx.click();
  await until(() => byText("[role=dialog] button", "Back up now") && !byText("[role=dialog] button", "Back up now").disabled, 5000);
  byText("[role=dialog] button", "Back up now").click();
  await new Promise((r) => setTimeout(r, 1500));
  console.log("FIRST " + JSON.stringify({ first, path: dialog.querySelector(".backup-path")?.textContent ?? null }));
  // The test reads the files and removes the folder meanwhile.
  await new Promise((r) => setTimeout(r, 3000));
  byText("[role=dialog] button", "Back up now").click();
  const failed = await until(() => {
    const s = dialog.querySelector(".backup-status")?.textContent ?? "";
    return !s.startsWith("Last backup") && s;
  }, 10000);
  // The folder is asked again after the failure; its answer may come a moment after the sentence.
  const choose = await until(() => byText("[role=dialog] button", "Choose a folder…"), 10000);
  console.log("AFTER " + JSON.stringify({ failed, choose: !!choose }));
})();)JS";

std::string local_date() {
  const std::time_t now = std::time(nullptr);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", std::localtime(&now));
  return buf;
}

TEST(AppBackups, AChosenFolderGetsDatedCopiesOtherProgramsOpen) {
  if (!e2e::have_display()) GTEST_SKIP() << "no X display";
  testing_support::TempDir backups;
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kPageScript, .env = {{"FRAMEWICK_TEST_FOLDER_CHOICE", backups.path.string()}}});
  const auto first = app.wait_for_json("FIRST ", std::chrono::seconds(40));
  ASSERT_TRUE(first) << app.transcript();
  EXPECT_EQ((*first)["path"], backups.path.string());
  const std::string stem = (backups.path / ("The Long Night " + local_date())).string();
  ASSERT_TRUE(fs::exists(stem + ".pdf")) << app.transcript();
  ASSERT_TRUE(fs::exists(stem + ".quillary"));
  ASSERT_TRUE(fs::exists(stem + ".fdx"));
  EXPECT_NE(e2e::command_output("pdftotext '" + stem + ".pdf' - 2>/dev/null").find("EXT. BAYOU ROAD - NIGHT"), std::string::npos);
  const auto project = nlohmann::ordered_json::parse(updater_support::read_file(stem + ".quillary"), nullptr, false);
  ASSERT_FALSE(project.is_discarded());
  std::vector<std::string> keys;
  for (const auto& [k, v] : project.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"app", "version", "document", "previs", "production", "budget", "later"}));
  EXPECT_EQ(std::system(("xmllint --noout '" + stem + ".fdx' 2>/dev/null").c_str()), 0);
  // The folder goes away: the host's sentence, and the panel asks for a folder again.
  fs::remove_all(backups.path);
  const auto after = app.wait_for_json("AFTER ", std::chrono::seconds(30));
  ASSERT_TRUE(after) << app.transcript();
  EXPECT_EQ((*after)["failed"], "The backup folder isn't available. Is the drive connected?");
  EXPECT_EQ((*after)["choose"], true);
}

}  // namespace

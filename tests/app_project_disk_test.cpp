// The real application under X and the projects folder on disk: what killed saves left is cleared at
// start (never a save still going on), a project file that is a link is saved through it, a link to
// nothing is not found and the page's project saves beside it, and a folder the Backups panel cannot
// change to leaves the folder it had.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "e2e/app_under_xvfb.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void age(const fs::path& path, std::chrono::seconds by) {
  const auto then = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - by);
  const struct utimbuf times{then, then};
  ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

std::string project_text(const std::string& id, const std::string& title) {
  return json({{"app", "quillary"},
               {"version", 1},
               {"document", {{"id", id}, {"format", "feature"}, {"titlePage", {{"title", title}}}, {"blocks", json::array()}}}})
      .dump();
}

TEST(AppProjectDisk, LeftoversGoAtStartLinksAreSavedThroughAndALinkToNothingIsNotFound) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  testing_support::TempDir outside;
  const auto projects = folders.app_data() / "projects";
  fs::create_directories(projects / "backups");
  // What saves killed before their end left: old ones go at start, a young one may be a save going on.
  const auto old_temp = projects / ".Old.0123456789abcdef.tmp";
  const auto old_version_temp = projects / "backups" / ".Old.001700000000000.quillary.0123456789abcdef.tmp";
  const auto young_temp = projects / ".Young.0123456789abcdef.tmp";
  for (const auto& path : {old_temp, old_version_temp, young_temp}) write_file(path, "half a save");
  age(old_temp, std::chrono::minutes(2));
  age(old_version_temp, std::chrono::minutes(2));
  // A project file kept elsewhere behind a link, and a link whose file is gone.
  write_file(outside.path / "Real.quillary", project_text("doc_real", "Linked"));
  fs::create_symlink(outside.path / "Real.quillary", projects / "Linked.quillary");
  fs::create_symlink(outside.path / "Gone.quillary", projects / "Gone.quillary");

  const std::string script = e2e::kPageUntil + R"JS((async () => {
  const bridge = window.__framewickBridge;
  const answer = (cmd, args) => bridge.invoke(cmd, args).then((v) => ({ ok: v }), (e) => ({ error: String(e) }));
  const field = await until(() => document.querySelector(".title-field"));
  const linked = await answer("save_project", { name: "Linked", contents: )JS" +
                             json(project_text("doc_real", "Linked again")).dump() + R"JS( });
  const gone = await answer("save_project", { name: "Gone", contents: "{}" });
  const goneLoad = await answer("load_project", { name: "Gone" });
  const linkedLoad = await answer("load_project", { name: "Linked" });
  // The page's own project titled as the link to nothing.
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, "Gone");
  field.dispatchEvent(new Event("input", { bubbles: true }));
  for (let i = 0; i < 100 && !(await bridge.invoke("list_projects")).includes("Gone 2"); i++) await new Promise((r) => setTimeout(r, 200));
  const notice = document.querySelector(".notice span")?.textContent ?? null;
  console.log("DISK " + JSON.stringify({ linked, gone, goneLoad, linkedLoad, notice, projects: await bridge.invoke("list_projects") }));
})();)JS";
  e2e::AppUnderXvfb app(folders, {.page_script = script});
  const auto report = app.wait_for_json("DISK ", std::chrono::seconds(300));
  ASSERT_TRUE(report) << app.transcript();
  EXPECT_FALSE(fs::exists(old_temp));
  EXPECT_FALSE(fs::exists(old_version_temp));
  EXPECT_TRUE(fs::exists(young_temp));

  EXPECT_EQ((*report)["linked"], json({{"ok", nullptr}}));
  EXPECT_TRUE(fs::is_symlink(projects / "Linked.quillary"));
  EXPECT_EQ(read_file(outside.path / "Real.quillary").substr(0, 7), "QLENC1\n");
  EXPECT_EQ(json::parse((*report)["linkedLoad"]["ok"].get<std::string>())["document"]["titlePage"]["title"], "Linked again");

  EXPECT_EQ((*report)["gone"], json({{"error", "Project not found"}}));
  EXPECT_EQ((*report)["goneLoad"], json({{"error", "Project not found"}}));
  EXPECT_FALSE(fs::exists(outside.path / "Gone.quillary"));
  EXPECT_TRUE(fs::is_symlink(projects / "Gone.quillary"));
  // The page's project titled "Gone" never reads the link as its own: it saves beside it, and says
  // nothing went wrong.
  for (const char* name : {"Gone", "Gone 2", "Linked"})
    EXPECT_NE(std::find((*report)["projects"].begin(), (*report)["projects"].end(), name), (*report)["projects"].end()) << *report;
  EXPECT_TRUE((*report)["notice"].is_null()) << *report;
  EXPECT_TRUE(fs::is_regular_file(projects / "Gone 2.quillary"));
  std::vector<std::string> outside_files;
  for (const auto& e : fs::directory_iterator(outside.path)) outside_files.push_back(e.path().filename().string());
  EXPECT_EQ(outside_files, std::vector<std::string>{"Real.quillary"});
}

TEST(AppProjectDisk, AFolderTheBackupsPanelCannotChangeToShowsTheHostsSentenceAndKeepsTheFolder) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  testing_support::TempDir kept;
  fs::create_directories(folders.app_config());
  const std::string setting = json({{"folder", kept.path.string()}}).dump();
  write_file(folders.app_config() / "backup-folder.json", setting);
  const std::string script = e2e::kPageUntil + R"JS((async () => {
  const byText = (sel, text) => [...document.querySelectorAll(sel)].find((b) => b.textContent === text);
  await until(() => document.querySelector(".title-field"));
  byText("button", "File").click();
  (await until(() => byText("[role=menuitem]", "Backups…"), 300000)).click();
  const dialog = await until(() => document.querySelector("[role=dialog]"), 300000);
  // The backup that a folder set at start makes goes first; its success would clear the sentence.
  await until(() => dialog.querySelector(".backup-status")?.textContent.startsWith("Last backup"), 300000);
  (await until(() => byText("[role=dialog] button", "Change…"), 300000)).click();
  const status = await until(() => {
    const s = dialog.querySelector(".backup-status")?.textContent ?? "";
    return !s.startsWith("Last backup") && s !== "No backup yet." && s;
  }, 20000);
  console.log("CHANGE " + JSON.stringify({ status, path: dialog.querySelector(".backup-path")?.getAttribute("title") ?? null }));
})();)JS";
  // The folder panel's pick is a folder that is not there.
  e2e::AppUnderXvfb app(folders, {.page_script = script,
                                  .env = {{"FRAMEWICK_TEST_FOLDER_CHOICE", (kept.path / "not-there").string()}}});
  const auto report = app.wait_for_json("CHANGE ", std::chrono::seconds(300));
  ASSERT_TRUE(report) << app.transcript();
  EXPECT_EQ((*report)["status"], "That folder can't be used");
  EXPECT_EQ((*report)["path"], kept.path.string());
  EXPECT_EQ(read_file(folders.app_config() / "backup-folder.json"), setting);
}

}  // namespace

// The real application under X with the real keyring: the page's autosave reaches the encrypted
// project file, browser storage holds only encrypted values, the work survives a restart, and two
// untitled scripts keep files of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "e2e/app_under_xvfb.hpp"
#include "lan/lan_state.hpp"
#include "lib/dispatch.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Types each title into the page's title field, waiting for the project file's write after each, and
// reports, with the earlier versions the File menu lists; `restore` brings back the newest of them.
std::string page_script(const std::vector<std::string>& titles, bool restore) {
  return R"JS((async () => {
  const restore = )JS" + std::string(restore ? "true" : "false") + R"JS(;
)JS" + e2e::kPageUntil + e2e::kPageWritten + R"JS(  const field = await until(() => document.querySelector(".title-field"));
  const before = field.value;
  for (const title of )JS" + json(titles).dump() + R"JS() {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, title);
    field.dispatchEvent(new Event("input", { bubbles: true }));
    await written(2500);
  }
  [...document.querySelectorAll("button")].find((b) => b.textContent === "File").click();
  const list = '[role=group][aria-label="Earlier versions"]';
  await until(() => {
    const group = document.querySelector(list);
    return group && !group.textContent.includes("Loading");
  }, 60000);
  const versions = document.querySelectorAll(list + " button:not(:disabled)").length;
  let restored = null;
  let compared = null;
  if (restore && versions > 0) {
    // Compare with the kept version first (the menu bar's File › Compare Drafts, its event as the
    // bar sends it), then bring it back from the top bar's list.
    const bridge = window.__framewickBridge;
    let compare = null;
    for (let i = 0; i < 6000 && !compare; i++) {
      const file = (await bridge.invoke("plugin:test|menu")).bar.find((m) => m.label === "File");
      const drafts = file?.items?.find((e) => e.label === "Compare Drafts");
      compare = drafts?.items?.find((e) => e.label?.startsWith("With ") && e.label !== "With a File…")?.label ?? null;
      if (!compare) await new Promise((r) => setTimeout(r, 50));
    }
    [...document.querySelectorAll("button")].find((b) => b.textContent === "File").click(); // closes the top bar's menu
    if (compare) bridge.__deliver([["menu", { id: "File/Compare Drafts/" + compare }]]);
    compared = (await until(() => document.querySelector(".compare-head p")))?.textContent ?? null;
    document.querySelector('.compare-sheet button[aria-label="Close"]')?.click();
    [...document.querySelectorAll("button")].find((b) => b.textContent === "File").click();
    await until(() => {
      const group = document.querySelector(list);
      return group && !group.textContent.includes("Loading");
    }, 60000);
    document.querySelector(list + " button:not(:disabled)").click();
    restored = (await until(() => document.querySelector(".toast-message")))?.textContent ?? null;
    await written(2500);
  }
  const keys = ["quillary.draft", "quillary.previs", "quillary.later", "quillary.production", "quillary.budget"];
  console.log("REPORT " + JSON.stringify({
    before,
    stored: keys.map((k) => (localStorage.getItem(k) ?? "").slice(0, 5)),
    status: document.querySelector(".save-status")?.textContent,
    notice: document.querySelector(".notice span")?.textContent ?? null,
    versions,
    compared,
    restored,
    after: field.value,
  }));
})();)JS";
}

json run_app(const e2e::AppFolders& folders, const std::vector<std::string>& titles, bool restore = false) {
  e2e::AppUnderXvfb app(folders, {.page_script = page_script(titles, restore)});
  auto report = app.wait_for_json("REPORT ", std::chrono::seconds(300));
  EXPECT_TRUE(report) << app.transcript();
  return report.value_or(json::object());
}

// The dispatcher over the same folders the app used, to read what it stored.
struct HostReader {
  testing_support::HostApp host;
  shell::AppHandle& app = host.app;

  explicit HostReader(const e2e::AppFolders& folders) : host(folders.data_home(), folders.config_home()) {}

  nlohmann::ordered_json project(const std::string& name) {
    auto answer = testing_support::call(app, "load_project", {{"name", name}});
    EXPECT_TRUE(answer.ok()) << name << ": " << answer.error();
    return answer.ok() ? nlohmann::ordered_json::parse(answer.value().get<std::string>()) : nlohmann::ordered_json();
  }
};

std::string head_of(const fs::path& file, std::size_t n) {
  std::ifstream in(file, std::ios::binary);
  std::string out(n, '\0');
  in.read(out.data(), static_cast<std::streamsize>(n));
  out.resize(static_cast<std::size_t>(in.gcount()));
  return out;
}

TEST(AppAutosave, TheProjectFileIsWrittenEncryptedAndTheWorkSurvivesARestart) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  const fs::path projects = folders.app_data() / "projects";

  // The second title makes the same project name, so the second save keeps the first as an earlier version.
  const json first = run_app(folders, {"Night Shift", "Night Shift!"}, true);
  EXPECT_EQ(first["before"], "The Long Night");
  EXPECT_EQ(first["stored"], json(std::vector<std::string>(5, "qlx1:")));
  EXPECT_EQ(first["status"], "Saved just now");
  ASSERT_TRUE(fs::exists(projects / "Night Shift.quillary"));
  EXPECT_EQ(head_of(projects / "Night Shift.quillary", 7), "QLENC1\n");
  EXPECT_EQ(first["versions"], 1);
  ASSERT_TRUE(first["compared"].is_string()) << first;
  EXPECT_TRUE(first["compared"].get<std::string>().starts_with("From the version from ")) << first["compared"];
  EXPECT_TRUE(first["compared"].get<std::string>().ends_with(" to this draft")) << first["compared"];
  EXPECT_TRUE(first["restored"].get<std::string>().starts_with("Restored the version from ")) << first["restored"];
  EXPECT_EQ(first["after"], "Night Shift");
  std::vector<std::string> versions;
  for (const auto& e : fs::directory_iterator(projects / "backups")) versions.push_back(e.path().filename().string());
  ASSERT_GE(versions.size(), 1u);
  EXPECT_TRUE(versions[0].starts_with("Night Shift.") && versions[0].ends_with(".quillary")) << versions[0];

  HostReader host(folders);
  const auto file = host.project("Night Shift");
  std::vector<std::string> keys;
  for (const auto& item : file.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"app", "version", "document", "previs", "production", "budget", "later"}));
  EXPECT_EQ(file["app"], "quillary");
  EXPECT_EQ(file["document"]["titlePage"]["title"], "Night Shift");
  const std::string first_id = file["document"]["id"];

  // After a restart the draft is back; then it is made untitled.
  const json second = run_app(folders, {""});
  EXPECT_EQ(second["before"], "Night Shift");
  ASSERT_TRUE(fs::exists(projects / "Untitled.quillary"));
  EXPECT_EQ(host.project("Untitled")["document"]["id"], first_id);

  // A new script (fresh browser storage), untitled too, saves beside the first, not over it.
  fs::remove_all(folders.app_data() / "webview");
  const json third = run_app(folders, {""});
  EXPECT_EQ(third["before"], "The Long Night");
  ASSERT_TRUE(fs::exists(projects / "Untitled 2.quillary"));
  EXPECT_EQ(host.project("Untitled")["document"]["id"], first_id);
  EXPECT_NE(host.project("Untitled 2")["document"]["id"], first_id);
}

TEST(AppAutosave, AProjectsFolderThatCannotBeWrittenShowsTheNotSavedState) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  // A file where the folder should be: no one can make projects in it, the superuser neither.
  fs::create_directories(folders.app_data());
  std::ofstream(folders.app_data() / "projects") << "not a folder";

  const json report = run_app(folders, {"Blocked"});
  EXPECT_EQ(report["status"], "Not saved yet. Your work is still here.");
  EXPECT_EQ(report["notice"],
            "Autosave to the project file didn't go through. Your work is safe in this window; Save project keeps a copy.");
  EXPECT_EQ(report["stored"], json(std::vector<std::string>(5, "qlx1:")));
}

}  // namespace

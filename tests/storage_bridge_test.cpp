// Project files through the real bridge: the application under X, a page script that saves, lists and
// loads a project, and the encrypted file it leaves on disk.
#include <gtest/gtest.h>

#include "child_process.hpp"
#include "e2e/app_under_xvfb.hpp"

namespace {

// Each call goes through settle, which turns a rejection into a value, so that one failed command
// does not end the script before it logs its result. The loop waits for the key up to 150 times
// 100 ms, about 15 seconds. The second save adds a space, which makes the two texts
// distinguishable later.
constexpr const char* kPageScript = R"JS((async () => {
  const bridge = window.__framewickBridge;
  const settle = (p) => p.then((value) => ({ ok: true, value }), (e) => ({ ok: false, error: String(e) }));
  // The front end makes the file key while it starts; the host's saves come after that.
  for (let i = 0; i < 150 && (await settle(bridge.invoke("secret_get", { key: "quillary.files" }))).value == null; ++i)
    await new Promise((r) => setTimeout(r, 100));
  const text = JSON.stringify({ app: "quillary", version: 1, title: "Caf\u00e9 \u2713 \"quoted\"\nline" });
  const result = {
    saved: await settle(bridge.invoke("save_project", { name: "Bridge Test", contents: text })),
    savedAgain: await settle(bridge.invoke("save_project", { name: "Bridge Test", contents: text + " " })),
    list: await settle(bridge.invoke("list_projects", {})),
    loaded: await settle(bridge.invoke("load_project", { name: "Bridge Test" })),
    versions: await settle(bridge.invoke("list_backups", { name: "Bridge Test" })),
    badName: await settle(bridge.invoke("load_project", { name: "../Bridge Test" })),
    badFiles: await settle(bridge.invoke("write_backup", { files: [1] })),
  };
  result.expected = text + " ";
  if (result.versions.ok && result.versions.value.length)
    result.version = await settle(bridge.invoke("load_backup", { name: "Bridge Test", file: result.versions.value[0] }));
  console.log("STORAGE " + JSON.stringify(result));
})();)JS";

TEST(StorageThroughTheBridge, APageSavesListsAndLoadsAnEncryptedProject) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kPageScript});
  auto result = app.wait_for_json("STORAGE ", std::chrono::seconds(300));
  ASSERT_TRUE(result) << app.transcript();
  const auto& r = *result;
  SCOPED_TRACE(r.dump());
  ASSERT_TRUE(r["saved"]["ok"]) << r.dump();
  ASSERT_TRUE(r["savedAgain"]["ok"]) << r.dump();
  // Saving twice under one name leaves one project in the list.
  EXPECT_EQ(r["list"]["value"], nlohmann::json::array({"Bridge Test"}));
  EXPECT_EQ(r["loaded"]["value"], r["expected"]);
  ASSERT_EQ(r["versions"]["value"].size(), 1u) << r.dump();
  // The only backup holds the text of the first save, which is the expected text without the space
  // at its end.
  EXPECT_EQ(r["version"]["value"], r["expected"].get<std::string>().substr(0, r["expected"].get<std::string>().size() - 1));
  // Rejections reach the page as the plain sentence.
  EXPECT_EQ(r["badName"], (nlohmann::json{{"ok", false}, {"error", "Project names may use letters, numbers, spaces, - and _"}}));
  EXPECT_EQ(r["badFiles"]["error"],
            "invalid args `files` for command `write_backup`: invalid type: integer `1`, expected struct BackupFile");

  // Read from disk, past the bridge, to check the stored form and not what the application makes
  // of it.
  const auto file = testing_support::read_text_file(folders.app_data() / "projects" / "Bridge Test.quillary");
  EXPECT_EQ(file.substr(0, 7), "QLENC1\n");
  // The file is 35 bytes longer than the text, and the seven bytes of the first line are part of
  // that. The size counts UTF-8 bytes, not characters, so the accented letter and the check mark
  // count for more than one.
  EXPECT_EQ(file.size(), r["expected"].get<std::string>().size() + 35);
}

}  // namespace

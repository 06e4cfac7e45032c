// The real application under X when the keychain cannot be reached: it starts, says so, leaves the
// encrypted copy in browser storage as it was, writes nothing secret in the clear, and a later start
// with the keychain back finds the work where it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "e2e/app_under_xvfb.hpp"
#include "lib/keychain.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kKeychainNotice =
    "The keychain couldn't be opened, so the encrypted copy of your project in this browser was left as it was. "
    "Your changes stay in this window and go to the project file when it can be reached.";

// Reports what the page shows at start, then types `title` (when given) into the title field and,
// once the project file's write after it is done, reports again with everything browser storage holds;
// `opened` tells whether the project file of the title shown at start reads back through the host.
std::string page_script(const std::string& title) {
  return R"JS((async () => {
)JS" + e2e::kPageUntil + e2e::kPageWritten + R"JS(  const title = )JS" + json(title).dump() + R"JS(;
  const field = await until(() => document.querySelector(".title-field"));
  const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const notice = () => document.querySelector(".notice span")?.textContent ?? null;
  const atStart = { title: field.value };
  // The start's notice is drawn, and a project file it asked for has been answered (the host answers
  // in turn) and drawn, before the notice is read.
  await frames();
  const opened = await window.__framewickBridge.invoke("load_project", { name: atStart.title })
    .then((text) => text.includes(atStart.title), (e) => String(e));
  await frames();
  atStart.notice = notice();
  if (title) {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, title);
    field.dispatchEvent(new Event("input", { bubbles: true }));
    await written(3000);
  }
  const storage = {};
  for (let i = 0; i < localStorage.length; i++) storage[localStorage.key(i)] = localStorage.getItem(localStorage.key(i));
  console.log("REPORT " + JSON.stringify({
    atStart,
    opened,
    status: document.querySelector(".save-status")?.textContent ?? null,
    notice: notice(),
    storage,
  }));
})();)JS";
}

json run_app(const e2e::AppFolders& folders, const std::string& title, bool keychain) {
  e2e::AppOptions options{.page_script = page_script(title)};
  // A session bus that is not there: no Secret Service can be reached.
  if (!keychain) options.env.emplace_back("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folders.root / "no-bus").string());
  e2e::AppUnderXvfb app(folders, options);
  auto report = app.wait_for_json("REPORT ", std::chrono::seconds(300));
  EXPECT_TRUE(report) << app.transcript();
  return report.value_or(json::object());
}

std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string utf16le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += {c, '\0'};
  return out;
}

// Every file under root with its bytes.
std::map<std::string, std::string> files_under(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[e.path().string()] = file_text(e.path());
  return out;
}

// Every file under root whose bytes hold the text, as UTF-8 or as UTF-16 (as web storage keeps it).
std::vector<std::string> files_holding(const fs::path& root, const std::string& text) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string bytes = file_text(e.path());
    if (bytes.find(text) != std::string::npos || bytes.find(utf16le(text)) != std::string::npos)
      out.push_back(e.path().string());
  }
  return out;
}

const std::vector<std::string> kSecureKeys = {"quillary.draft", "quillary.previs", "quillary.later",
                                              "quillary.production", "quillary.budget"};

TEST(AppKeychain, WithoutTheKeychainTheEncryptedCopyIsLeftAsItWasAndNothingSecretIsWrittenPlain) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  const char* service = std::getenv("FRAMEWICK_TEST_KEYCHAIN_SERVICE");
  auto keychain = lib::make_secret_service_keychain(service ? service : "");
  if (!keychain || !keychain->item("quillary.files")) GTEST_SKIP() << "no Secret Service to store the first copy";
  e2e::AppFolders folders;
  const fs::path projects = folders.app_data() / "projects";

  // With the keychain: the work is stored encrypted, in browser storage and in its project file.
  const json first = run_app(folders, "Kept Under Lock", true);
  std::map<std::string, std::string> encrypted;
  for (const auto& key : kSecureKeys) {
    encrypted[key] = first["storage"].value(key, "");
    EXPECT_TRUE(encrypted[key].starts_with("qlx1:")) << key << ": " << encrypted[key].substr(0, 20);
  }
  ASSERT_TRUE(fs::exists(projects / "Kept Under Lock.quillary"));
  const auto project_files = files_under(projects);
  const auto file_key = keychain->item("quillary.files")->read();
  ASSERT_EQ(file_key.status, lib::KeychainStatus::ok);

  // Without it: the app starts with the sample, says why, and writes over nothing.
  const std::string typed = "Typed While Locked Out";
  const json second = run_app(folders, typed, false);
  EXPECT_EQ(second["atStart"]["notice"], kKeychainNotice) << second["atStart"];
  EXPECT_EQ(second["atStart"]["title"], "The Long Night");
  EXPECT_EQ(second["status"], "Not saved yet. Your work is still here.");
  for (const auto& key : kSecureKeys) EXPECT_EQ(second["storage"].value(key, ""), encrypted[key]) << key;
  for (const auto& [key, value] : second["storage"].items()) {
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    EXPECT_EQ(text.find(typed), std::string::npos) << key << " holds the typed title in the clear";
    EXPECT_EQ(text.find(file_key.value), std::string::npos) << key << " holds the file key";
    if (key.starts_with("quillary.draft") || key.starts_with("quillary.production")) {
      EXPECT_TRUE(text.starts_with("qlx1:")) << key << ": " << text.substr(0, 20);
    }
  }
  EXPECT_TRUE(files_under(projects) == project_files);  // no project file written, none replaced
  // Nowhere the app keeps anything: not the script typed meanwhile, not the file key.
  for (const auto& home : {folders.data_home(), folders.config_home(), folders.cache_home()}) {
    EXPECT_EQ(files_holding(home, typed), std::vector<std::string>{});
    EXPECT_EQ(files_holding(home, file_key.value), std::vector<std::string>{});
  }

  // The keychain is back: the work is there, as it was before.
  const json third = run_app(folders, "", true);
  EXPECT_EQ(third["atStart"]["title"], "Kept Under Lock");
  EXPECT_TRUE(third["atStart"]["notice"].is_null()) << third["atStart"]["notice"];
}

// A first start on a fresh profile without the keychain: the parts are kept in browser storage as plain
// text, as nothing could encrypt them, and the notice says so.
TEST(AppKeychain, OnAFreshProfileWithoutTheKeychainTheNoticeSaysTheWorkIsKeptUnencrypted) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  const json report = run_app(folders, "Fresh Without A Lock", false);
  EXPECT_EQ(report["atStart"]["notice"],
            "The keychain couldn't be opened, so your project is kept in this browser without encryption until the "
            "keychain is back. Your changes stay in this window and go to the project file when it can be reached.")
      << report["atStart"];
  for (const auto& key : kSecureKeys) {
    const std::string value = report["storage"].value(key, "");
    EXPECT_FALSE(json::parse(value, nullptr, false).is_discarded()) << key << ": " << value.substr(0, 40);
  }
  EXPECT_NE(report["storage"].value("quillary.draft", "").find("Fresh Without A Lock"), std::string::npos);
}

// The run command's services on a machine with no Secret Service (a home, XDG folders and bus of the
// test's own, so the developer's keyring is never touched): the keyring it starts is the user's own,
// so the project saved at the first start opens at the second.
TEST(AppKeychain, TheRunCommandsKeyringKeepsTheFileKeyFromOneStartToTheNext) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  const fs::path home = folders.root / "home", runtime = folders.root / "run";
  fs::create_directories(home);
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  const fs::path wrapper = folders.root / "run-command.sh";
  std::ofstream(wrapper) << "#!/usr/bin/env bash\nsource " << FRAMEWICK_SOURCE_DIR
                         << "/scripts/headless-services.sh\nframewick_run_desktop_app " << FRAMEWICK_BINARY_PATH << "\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  auto start = [&](const std::string& title) {
    e2e::AppOptions options{.page_script = page_script(title), .env = {{"HOME", home.string()},
                                                                      {"XDG_RUNTIME_DIR", runtime.string()},
                                                                      {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                                                                      {"DBUS_SESSION_BUS_PID", std::nullopt},
                                                                      {"GNOME_KEYRING_CONTROL", std::nullopt}},
                            .binary = wrapper.string()};
    e2e::AppUnderXvfb app(folders, options);
    auto report = app.wait_for_json("REPORT ", std::chrono::seconds(300));
    app.stop();
    EXPECT_TRUE(report) << app.transcript();
    return std::pair{report.value_or(json::object()), app.output()};
  };

  const auto [first, said] = start("Kept In My Keyring");
  EXPECT_EQ(first["status"], "Saved just now") << first["status"];
  EXPECT_TRUE(first["notice"].is_null()) << first["notice"];
  EXPECT_NE(said.find("started gnome-keyring on your own keyrings in " + (folders.data_home() / "keyrings").string()),
            std::string::npos) << said;
  EXPECT_NE(said.find("a keyring unlocked without a password protects nothing on disk"), std::string::npos);
  EXPECT_TRUE(fs::exists(folders.data_home() / "keyrings" / "login.keyring"));
  ASSERT_TRUE(fs::exists(folders.app_data() / "projects" / "Kept In My Keyring.quillary"));

  const auto [second, _] = start("");
  EXPECT_EQ(second["atStart"]["title"], "Kept In My Keyring");
  EXPECT_TRUE(second["atStart"]["notice"].is_null()) << second["atStart"]["notice"];
  EXPECT_EQ(second["opened"], true) << second["opened"];
}

}  // namespace

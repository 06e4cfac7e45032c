// The real application under X updates itself from a loopback HTTPS server and restarts into the
// installed binary: the signed artifact replaces the copy it started from, and what was typed just
// before "Restart now" is there after.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/app_under_xvfb.hpp"
#include "updater_test_support.hpp"

namespace {

using namespace updater_support;
using nlohmann::json;

// First start: type a title, let the automatic check install the update, type more and restart at once. After the restart the
// same script reports the title it finds.
const std::string kPageScript = e2e::kPageUntil + R"JS((async () => {
  const field = await until(() => document.querySelector(".title-field"));
  if (localStorage.getItem("e2e.restarted") === "1") {
    await new Promise((r) => setTimeout(r, 500));
    console.log("AFTER " + JSON.stringify({ title: field.value }));
    return;
  }
  const type = (text) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  };
  type("Before the update");
  // Check for Updates… lives in the native bar's Help menu; the automatic check 15 s after the
  // start takes the same road and tells the installed update the same way.
  const restart = await until(() => [...document.querySelectorAll(".toast button")].find((b) => b.textContent === "Restart now"), 300000);
  console.log("TOAST " + JSON.stringify({ text: document.querySelector(".toast-message")?.textContent ?? null }));
  if (!restart) return;
  localStorage.setItem("e2e.restarted", "1");
  type("Typed just before the restart");
  restart.click();
})();)JS";

TEST(AppUpdate, ASignedUpdateInstallsAndTheRestartRunsItWithNothingLost) {
  if (!e2e::have_display()) GTEST_SKIP() << "no X display";
  TestCertificates certs{"IP:127.0.0.1"};
  TestServer server{certs};
  TestKey key{"\x11\x22\x33\x44\x55\x66\x77\x88"};
  testing_support::TempDir install, no_packages;
  // The artifact is this build's binary; the copy installed at first differs from it by trailing bytes.
  const std::string artifact = read_file(FRAMEWICK_BINARY_PATH);
  ASSERT_GT(artifact.size(), 1000u);
  const auto binary = install.path / "framewick-studio";
  write_file(binary, artifact + std::string("\0older copy", 11));
  chmod(binary.c_str(), 0755);
  server.route("/artifact", {200, artifact, ""});
  const json manifest = {
      {"version", "0.2.2"},
      {"notes", "Test release."},
      {"pub_date", "2026-12-01T00:00:00Z"},
      {"platforms",
       {{"linux-x86_64",
         {{"url", server.url("/artifact")}, {"signature", base64(key.signature_file(artifact, "file:framewick-studio version:0.2.2"))}}}}}};
  server.route("/updates/latest.json", {200, manifest.dump(), ""});

  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kPageScript,
                                  .env = {{"SSL_CERT_FILE", certs.ca.string()},
                                          {"FRAMEWICK_TEST_UPDATER_ENDPOINT", server.url("/updates/latest.json")},
                                          {"FRAMEWICK_TEST_UPDATER_PUBKEY", key.public_key_setting()},
                                          {"FRAMEWICK_TEST_UPDATER_INSTALL_PATH", binary.string()},
                                          {"FRAMEWICK_TEST_UPDATER_PACKAGE_LISTS", no_packages.path.string()}},
                                  .binary = binary.string()});
  // The check waits 15 s after the start, then fetches and checks a whole binary: minutes on a loaded machine.
  const auto toast = app.wait_for_json("TOAST ", std::chrono::seconds(360));
  ASSERT_TRUE(toast) << app.transcript();
  EXPECT_EQ((*toast)["text"], "Framewick Studio 0.2.2 is installed. It starts next time you open the app.");
  const auto after = app.wait_for_json("AFTER ", std::chrono::seconds(180));
  ASSERT_TRUE(after) << app.transcript();
  EXPECT_EQ((*after)["title"], "Typed just before the restart");
  EXPECT_TRUE(read_file(binary) == artifact);
  struct stat st{};
  stat(binary.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// Quitting while update checks are still running ends the app as it should: the checks' threads
// may be reading certificates with the crypto library while the process exits.
TEST(AppUpdate, QuittingWhileChecksRunEndsTheAppCleanly) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = e2e::kPageUntil + R"JS((async () => {
  await until(() => document.querySelector(".ProseMirror"));
  const bridge = window.__framewickBridge;
  const bar = () => bridge.invoke("plugin:test|menu").catch(() => ({ builds: 0 }));
  for (let i = 0; i < 6000 && (await bar()).builds === 0; i++) await new Promise((r) => setTimeout(r, 50));
  // Each check loads the certificates before it finds nothing listening; they run one after another.
  for (let i = 0; i < 200; i++) bridge.invoke("plugin:updater|check").catch(() => {});
  console.log("CHECKING");
})();)JS",
                                  .env = {{"DISPLAY", display.name()}, {"FRAMEWICK_TEST_UPDATER_ENDPOINT", "https://127.0.0.1:1/latest.json"}}});
  ASSERT_TRUE(app.wait_for_console("CHECKING", std::chrono::seconds(300))) << app.transcript();
  const std::string window = display.app_window();
  display.xdotool("windowfocus --sync " + window.substr(0, window.find('\n')));
  display.xdotool("key ctrl+q");
  const auto status = app.wait_exit(std::chrono::seconds(90));
  ASSERT_TRUE(status) << "the app did not quit\n" << app.transcript();
  EXPECT_EQ(*status, 0) << app.transcript();
}

}  // namespace

// The real application under X: its page, the bridge as the page sees it, the asset scheme, the window,
// and what the app leaves on disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "e2e/app_under_xvfb.hpp"
#include "shell/request.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) out.insert(e.path().filename().string());
  return out;
}

// Every entry under root that is not a folder, outside the skipped folders.
std::vector<std::string> files_outside(const fs::path& root, const std::set<fs::path>& skipped) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
    if (skipped.count(it->path())) it.disable_recursion_pending();
    else if (!it->is_directory()) out.push_back(it->path().string());
  }
  return out;
}

constexpr const char* kPageChecks = R"JS((async () => {
  const bridge = window.__framewickBridge;
  const settle = (p) => p.then((value) => ({ ok: true, value }),
                               (e) => ({ ok: false, type: typeof e, error: String(e) }));
  const answers = {
    version: await settle(bridge.invoke("app_version")),
    unknown: await settle(bridge.invoke("App_version")),
    missing: await settle(bridge.invoke("save_project", { name: "A" })),
  };

  const module = [...document.scripts].map((s) => s.src).find(Boolean);
  const responses = {};
  for (const path of ["/", "/index.html", new URL(module).pathname, "/no-such-file.js", "/assets/"]) {
    const r = await fetch(path);
    responses[path === new URL(module).pathname ? "script" : path] =
      { status: r.status, csp: r.headers.get("content-security-policy") };
  }

  let violation = null;
  document.addEventListener("securitypolicyviolation", (e) => { violation = e.violatedDirective; });
  window.__inlineRan = false;
  const inline = document.createElement("script");
  inline.textContent = "window.__inlineRan = true";
  document.head.appendChild(inline);
  // The refusal is reported by its event.
  for (const started = Date.now(); violation === null && Date.now() - started < 60000;) await new Promise((r) => setTimeout(r, 20));

  // The front end starts under the policy: its script ran and its stylesheet applied.
  const rendered = await new Promise((resolve) => {
    const started = Date.now();
    const look = () => {
      const root = document.getElementById("root");
      if ((root && root.childElementCount > 0) || Date.now() - started > 60000) resolve(root.childElementCount > 0);
      else setTimeout(look, 20);
    };
    look();
  });
  const styled = [...document.styleSheets].some((sheet) => sheet.cssRules.length > 0);
  const hostVersion = await settle(bridge.invoke("plugin:app|version"));

  console.log("RESULT " + JSON.stringify({ answers, responses, inlineRan: window.__inlineRan, violation, rendered, styled, hostVersion }));
  // The window never leaves the app: this navigation is refused, so the page lives on to report.
  location.href = "https://127.0.0.1:9/";
  setTimeout(() => console.log("STAYED " + location.href), 1500);
})().catch((e) => console.log("FAILED " + e));)JS";

TEST(AppEndToEnd, PageSeesTheBridgeAssetsAndPolicyAndTheHostWritesNoFile) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kPageChecks});
  const auto result = app.wait_for_json("RESULT ");
  ASSERT_TRUE(result) << app.transcript();
  const auto& a = (*result)["answers"];
  EXPECT_EQ(a["version"], (nlohmann::json{{"ok", true}, {"value", "0.2.1"}}));
  // Rejections reach the page as the bare sentence, not as an Error.
  EXPECT_EQ(a["unknown"], (nlohmann::json{{"ok", false}, {"type", "string"},
                                          {"error", shell::unknown_command_text("App_version")}}));
  EXPECT_EQ(a["missing"], (nlohmann::json{{"ok", false}, {"type", "string"},
                                          {"error", "invalid args `contents` for command `save_project`: command "
                                                    "save_project missing required key contents"}}));

  const auto& r = (*result)["responses"];
  for (const char* path : {"/", "/index.html", "script"}) EXPECT_EQ(r[path]["status"], 200) << path;
  for (const char* path : {"/no-such-file.js", "/assets/"}) EXPECT_EQ(r[path]["status"], 404) << path;
  const auto policy = r["/index.html"]["csp"];
  ASSERT_TRUE(policy.is_string());
  EXPECT_EQ(policy.get<std::string>().rfind("default-src 'self'", 0), 0u) << policy;
  // Every response carries the same policy but for its own nonce.
  const auto without_nonce = [](std::string p) {
    const auto at = p.find(" 'nonce-");
    return at == std::string::npos ? p : p.erase(at, p.find('\'', at + 8) + 1 - at);
  };
  for (const auto& [path, response] : r.items())
    EXPECT_EQ(without_nonce(response["csp"]), without_nonce(policy)) << path;
  EXPECT_EQ((*result)["inlineRan"], false);
  EXPECT_EQ((*result)["violation"].get<std::string>().rfind("script-src", 0), 0u) << (*result)["violation"];

  EXPECT_EQ((*result)["rendered"], true);
  EXPECT_EQ((*result)["styled"], true);
  EXPECT_EQ((*result)["hostVersion"], (nlohmann::json{{"ok", true}, {"value", "0.2.1"}}));

  // xdotool gives up when another app's window goes away while it looks, so it gets a few tries.
  std::string geometry;
  for (int attempt = 0; attempt < 5 && geometry.find("Geometry: 1440x900") == std::string::npos; ++attempt)
    geometry = e2e::command_output("timeout 60 xdotool search --sync --all --pid " + std::to_string(app.pid()) +
                              " --name '^Framewick Studio$' getwindowgeometry 2>&1");
  EXPECT_NE(geometry.find("Geometry: 1440x900"), std::string::npos) << geometry;

  EXPECT_EQ(app.wait_for_console("STAYED "), "app://localhost/index.html") << app.transcript();
  app.stop();

  // The host wrote no file: under the data folder there is only the web view's own data (webview/,
  // the page's storage) and what the front end's own commands asked for (projects/); the
  // configuration folder holds no file.
  EXPECT_EQ(entries(folders.data_home()), std::set<std::string>{"com.quillary.desktop"});
  EXPECT_TRUE(entries(folders.app_data()).count("webview"));
  EXPECT_EQ(files_outside(folders.data_home(), {folders.app_data() / "webview", folders.app_data() / "projects"}),
            std::vector<std::string>{});
  EXPECT_EQ(files_outside(folders.config_home(), {}), std::vector<std::string>{});
}

TEST(AppEndToEnd, PageStorageSurvivesARestart) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  {
    e2e::AppUnderXvfb app(folders, {.page_script = R"JS(
      const before = localStorage.getItem("e2e-restart");
      localStorage.setItem("e2e-restart", "kept across a restart");
      console.log("WROTE " + JSON.stringify(before));)JS"});
    ASSERT_EQ(app.wait_for_console("WROTE "), "null") << app.transcript();
  }
  e2e::AppUnderXvfb again(folders, {.page_script = R"JS(
    console.log("READ " + JSON.stringify(localStorage.getItem("e2e-restart")));)JS"});
  EXPECT_EQ(again.wait_for_console("READ "), "\"kept across a restart\"") << again.transcript();
}

// The app started twice on the same folders: the second start shows the first copy's window and ends,
// so one copy alone writes the projects. Other folders (another user's, a test's) run side by side.
TEST(AppEndToEnd, ASecondStartOnTheSameFoldersShowsTheFirstWindowAndEnds) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::PrivateDisplay display;
  ASSERT_FALSE(display.name().empty());
  e2e::AppFolders folders;
  const std::string script = R"JS(
    console.log("UP");
    let focused = document.hasFocus();
    setInterval(() => { if (document.hasFocus() !== focused) console.log("FOCUS " + (focused = !focused)); }, 50);)JS";
  e2e::AppUnderXvfb app(folders, {.page_script = script, .env = {{"DISPLAY", display.name()}}});
  ASSERT_TRUE(app.wait_for_console("UP")) << app.transcript();
  const auto windows = [&] { return e2e::command_output("DISPLAY=" + display.name() + " timeout 20 xdotool search --onlyvisible --name '^Framewick Studio$' 2>/dev/null"); };
  const std::string window = windows();
  ASSERT_FALSE(window.empty());
  // The keyboard goes elsewhere (the screen's root window), then a second start asks for the window.
  display.xdotool("windowfocus $(DISPLAY=" + display.name() + " xwininfo -root | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p')");
  ASSERT_TRUE(app.wait_for_console("FOCUS false", 300s)) << app.transcript();
  e2e::AppUnderXvfb second(folders, {.page_script = "console.log('SECOND UP')", .env = {{"DISPLAY", display.name()}}});
  EXPECT_EQ(second.wait_exit(90s), 0) << second.transcript();
  EXPECT_TRUE(second.console().empty()) << second.transcript();
  EXPECT_EQ(windows(), window);
  EXPECT_TRUE(app.wait_for_console("FOCUS true", 300s)) << app.transcript();

  // The first copy lives on; a copy on folders of its own starts beside it.
  EXPECT_FALSE(app.wait_exit(0ms));
  e2e::AppFolders others;
  e2e::AppUnderXvfb beside(others, {.page_script = "console.log('BESIDE UP')", .env = {{"DISPLAY", display.name()}}});
  EXPECT_TRUE(beside.wait_for_console("BESIDE UP")) << beside.transcript();
}

// A page message whose arguments nest 100,000 deep is refused with its sentence, and the host goes on
// answering.
TEST(AppEndToEnd, ArgumentsNestedTooDeepAreRefusedAndTheHostGoesOn) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  const std::string script = e2e::kPageUntil + R"JS((async () => {
    const bridge = await until(() => window.__framewickBridge);
    const deep = '{"a":' + "[".repeat(100000) + "]".repeat(100000) + "}";
    const answer = await window.webkit.messageHandlers.ipc.postMessage("list_projects\n" + deep).then(JSON.parse, String);
    const version = await bridge.invoke("app_version").then(String, (e) => "FAILED " + e);
    console.log("DEEP " + JSON.stringify({ answer, version }));
  })();)JS";
  e2e::AppUnderXvfb app(folders, {.page_script = script});
  const auto line = app.wait_for_console("DEEP ", std::chrono::seconds(300));
  ASSERT_TRUE(line) << app.transcript();
  const auto result = nlohmann::json::parse(*line);
  EXPECT_EQ(result["answer"]["ok"], false) << result.dump();
  EXPECT_EQ(result["answer"]["error"], "invalid args for command list_projects: the arguments nest deeper than 512 levels");
  EXPECT_EQ(result["version"], "0.2.1");
}

}  // namespace

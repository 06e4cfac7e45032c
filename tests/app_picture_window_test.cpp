// A signed copy's photo opened from Releases and permits in the real application: it shows in a small
// window of its own that loads pictures only, so no script there reaches the bridge, and goes nowhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "e2e/app_under_xvfb.hpp"

namespace {

using namespace std::chrono_literals;

// Adds a release with a photo of its signed copy and puts the focus on the photo's button.
const std::string kPageScript = R"JS((async () => {
)JS" + e2e::kPageUntil + R"JS(
  const button = (text, root = document) => [...root.querySelectorAll("button")].find((b) => b.textContent.trim() === text);
  const tabs = await until(() => document.querySelector('nav[aria-label="Project"]'), 300000);
  (await until(() => button("Releases and permits", tabs))).click();
  (await until(() => button("Add"))).click();
  const input = await until(() => document.querySelector('.signed-copy input[type="file"]'));
  const canvas = document.createElement("canvas");
  canvas.width = 40;
  canvas.height = 30;
  const g = canvas.getContext("2d");
  g.fillStyle = "#c33";
  g.fillRect(0, 0, 40, 30);
  const blob = await new Promise((r) => canvas.toBlob(r, "image/png"));
  const files = new DataTransfer();
  files.items.add(new File([blob], "signed.png", { type: "image/png" }));
  input.files = files.files;
  input.dispatchEvent(new Event("change", { bubbles: true }));
  const thumb = await until(() => document.querySelector('.signed-copy button[title="Open"]'));
  thumb.focus();
  console.log("THUMB " + (document.activeElement === thumb));
  // Then, once the test has seen the picture window and says so with a Shift key, a page of the app's
  // own that would run a script where the picture goes: refused.
  await new Promise((r) => addEventListener("keydown", (e) => e.key === "Shift" && r()));
  const html = URL.createObjectURL(new Blob(["<script>webkit.messageHandlers.ipc.postMessage('{}')</script>"], { type: "text/html" }));
  const other = document.createElement("button");
  other.textContent = "Open a page";
  other.onclick = () => window.open(html, "_blank", "noopener");
  document.body.append(other);
  other.focus();
  console.log("SECOND " + (document.activeElement === other));
})().catch((e) => console.log("FAILED " + e));)JS";

// The rest of the first line of the app's output that starts with the prefix, waiting up to `limit`.
std::optional<std::string> output_line(e2e::AppUnderXvfb& app, const std::string& prefix, std::chrono::milliseconds limit) {
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(100ms)) {
    const std::string all = app.output();
    if (auto at = all.find(prefix); at != std::string::npos) {
      const auto end = all.find('\n', at);
      if (end != std::string::npos) return all.substr(at + prefix.size(), end - at - prefix.size());
    }
  }
  return std::nullopt;
}

TEST(AppPictureWindow, ASignedCopyOpensInAWindowOfItsOwnThatRunsNoScript) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kPageScript, .env = {{"DISPLAY", display.name()}}});
  const auto focused = app.wait_for_console("THUMB ", 300s);
  ASSERT_TRUE(focused) << app.transcript();
  ASSERT_EQ(*focused, "true");

  const std::string window = display.app_window();
  ASSERT_FALSE(window.empty());
  const std::string id = window.substr(0, window.find('\n'));
  display.xdotool("windowfocus --sync " + id);
  // A key the user presses: a gesture, as a click would be.
  display.xdotool("key Return");

  const auto shown = output_line(app, "PICTURE WINDOW ", 90s);
  ASSERT_TRUE(shown) << app.transcript();
  const auto probe = nlohmann::json::parse(*shown);
  // The related view shares the main page's handlers, so what keeps the bridge out of reach is that no
  // script comes into it: the bridge's script is not there, and only pictures load.
  EXPECT_EQ(probe["framewick"], "undefined") << probe;
  EXPECT_EQ(probe["images"], 1) << probe;
  EXPECT_EQ(probe["opener"], true) << probe;
  const std::string href = probe["href"];
  EXPECT_EQ(href.rfind("blob:app://localhost/", 0), 0u) << href;
  EXPECT_FALSE(display.window_ids("--name '^Picture$'").empty());

  // The navigation it asked for was refused: it still shows the picture.
  const auto after = output_line(app, "PICTURE AFTER ", 90s);
  ASSERT_TRUE(after) << app.transcript();
  EXPECT_EQ(*after, href);
  display.xdotool("windowfocus --sync " + id);
  display.xdotool("key Shift_L");

  const auto second = app.wait_for_console("SECOND ", 300s);
  ASSERT_TRUE(second) << app.transcript();
  ASSERT_EQ(*second, "true");
  display.xdotool("key Return");
  const auto refused = output_line(app, "PICTURE REFUSED ", 90s);
  ASSERT_TRUE(refused) << app.transcript();
  EXPECT_EQ(*refused, "text/html");
  std::this_thread::sleep_for(1s);
  const std::string all = app.output();
  EXPECT_EQ(all.find("PICTURE WINDOW "), all.rfind("PICTURE WINDOW ")) << all;
  EXPECT_EQ(display.window_ids("--onlyvisible --name '^Picture$'").size(), 1u);
}

}  // namespace

// Real keys typed into the real application's script editor (WebKitGTK under an X server of the test's
// own): the element flow of Enter and Tab, corrections with Backspace, and the typed words reaching
// the encrypted project file.
#include <gtest/gtest.h>

#include <thread>

#include "e2e/app_under_xvfb.hpp"
#include "test_support.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Puts the caret at the end of the script, says READY, then waits for the last typed word and for the
// project file's autosave, and reports the blocks from the one before the first typed block on.
const std::string kPageScript = R"JS((async () => {
)JS" + e2e::kPageUntil + e2e::kPageWritten + e2e::kPageCaretAtEnd + R"JS(
  await until(() => editor.textContent.includes("THE END"), 300000);
  await written(3000);
  console.log("TYPED " + JSON.stringify({
    blocks: [...editor.querySelectorAll("p.block")].slice(blocks.length - 1).map((b) => [b.dataset.type, b.textContent]),
    status: document.querySelector(".save-status")?.textContent ?? null,
    title: document.querySelector(".title-field")?.value ?? null,
  }));
})();)JS";

TEST(AppTyping, KeysTypedInTheEditorFollowTheElementFlowAndReachTheProjectFile) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kPageScript, .env = {{"DISPLAY", display.name()}}});
  ASSERT_TRUE(app.wait_for_console("READY ", 300s)) << app.transcript();

  const std::string window = display.app_window();
  ASSERT_FALSE(window.empty());
  const std::string id = window.substr(0, window.find('\n'));
  display.xdotool("windowfocus --sync " + id);
  // Each step: keys pressed, then text typed.
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"Return", "INT. KITCHEN - NIGHT"},
      {"Return", "She waitss"},
      {"BackSpace", "."},
      {"Return Tab", "mara"},
      {"Return", "Don't go."},
      {"Return Tab Tab Tab", "THE END"},
  };
  for (const auto& [keys, text] : steps) {
    display.xdotool("key --delay 60 " + keys);
    std::string quoted;
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    display.xdotool("type --delay 40 '" + quoted + "'");
  }

  const auto typed = app.wait_for_json("TYPED ", 300s);
  ASSERT_TRUE(typed) << app.transcript();
  const json expected = json::parse(R"([
    ["action", "A single bulb burns over a screen door. Somebody is awake."],
    ["action", "INT. KITCHEN - NIGHT"],
    ["action", "She waits."],
    ["character", "mara"],
    ["dialogue", "Don't go."],
    ["centered", "THE END"]
  ])");
  EXPECT_EQ((*typed)["blocks"], expected);
  EXPECT_EQ((*typed)["status"], "Saved just now");
  app.stop();

  // The project file holds the typed blocks in the same order.
  testing_support::HostApp host(folders.data_home(), folders.config_home());
  const auto title = (*typed)["title"].get<std::string>();
  auto answer = testing_support::call(host.app, "load_project", {{"name", title}});
  ASSERT_TRUE(answer.ok()) << title << ": " << answer.error();
  const auto file = json::parse(answer.value().get<std::string>());
  json stored = json::array();
  for (const auto& block : file["document"]["blocks"]) stored.push_back({block["type"], block["text"]});
  ASSERT_GE(stored.size(), expected.size());
  EXPECT_EQ(json(std::vector<json>(stored.end() - static_cast<long>(expected.size()), stored.end())), expected);
}

}  // namespace

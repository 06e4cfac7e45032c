// The real application on Linux names this computer and its desktop, never a Mac: in the native
// menu bar, the tour a new writer sees (with its line on the menu bar), the status bar's save hint,
// the view options and the on-set sync panel.
#include <gtest/gtest.h>

#include "e2e/app_under_xvfb.hpp"

namespace {

using namespace std::chrono_literals;

// The script walks the running page as a new writer would and gathers every text that could name
// the wrong system. It first polls the native menu, then steps through the tour, the main frame,
// the view options and the sync panel, calling look at each stop to add matching lines to seen.
// Each stop waits for its own text to show, because a look taken too early would find nothing and
// pass. The findings leave the page as one WORDS line of JSON, which the test below parses and
// compares; an exception leaves a FAILED line instead.
const std::string kPageScript = R"JS((async () => {
)JS" + e2e::kPageUntil + R"JS(  const macWords = /\bMac\b|Dock|Control Center|System Settings|Finder/;
  const seen = [];
  const look = (where) => {
    const texts = [document.body.innerText, ...[...document.querySelectorAll("[title], [aria-label], [placeholder]")].flatMap((n) =>
      ["title", "aria-label", "placeholder"].map((a) => n.getAttribute(a) ?? ""))];
    for (const t of texts.flatMap((t) => t.split("\n"))) if (macWords.test(t)) seen.push(where + ": " + t);
  };
  const labels = (items) => (items ?? []).flatMap((e) => [e.label ?? "", ...labels(e.items)]);
  const bridge = window.__framewickBridge;
  const bar = async () => (await bridge.invoke("plugin:test|menu").catch(() => ({ bar: [] }))).bar ?? [];
  for (let i = 0; i < 6000 && (await bar()).length === 0; i++) await new Promise((r) => setTimeout(r, 50));
  const menuLabels = labels(await bar());

  // A new writer's tour, walked to its end.
  const tour = await until(() => document.querySelector(".tour"), 300000);
  const steps = [];
  for (let i = 0; i < 16 && tour?.isConnected && !tour.innerText.includes("You're set"); i++) {
    steps.push(tour.innerText);
    look("tour");
    tour.querySelector("button.primary").click();
    await until(() => !tour.isConnected || tour.innerText !== steps.at(-1), 300000);
  }
  window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
  await until(() => !document.querySelector(".tour"), 300000);

  const saveHint = (await until(() => document.querySelector(".save-status"), 300000))?.getAttribute("title") ?? null;
  look("frame");

  document.querySelector(".view-btn").click();
  await until(() => document.body.innerText.includes("Distraction shield"), 300000);
  look("view");
  const view = document.body.innerText;
  window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
  document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
  await new Promise((r) => setTimeout(r, 300));

  document.querySelector(".jump-btn").click();
  const field = await until(() => document.querySelector('.palette input[aria-label="Jump to anything"]'), 300000);
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, "People and devices");
  field.dispatchEvent(new Event("input", { bubbles: true }));
  const option = await until(() => [...document.querySelectorAll('.palette [role="option"]')].find((o) => o.textContent.includes("People and devices")), 300000);
  option?.click();
  await until(() => document.body.innerText.includes("On-set sync"), 300000);
  await new Promise((r) => setTimeout(r, 500));
  look("people and devices");
  const devices = document.body.innerText;

  console.log("WORDS " + JSON.stringify({
    menuMac: menuLabels.filter((l) => macWords.test(l)),
    follow: menuLabels.filter((l) => l.startsWith("Follow the")),
    steps: steps.length,
    menuBarStep: steps.find((s) => s.includes("Open, revise, export"))?.match(/The same commands are in the [^.]*\./)?.[0] ?? null,
    lightStep: steps.some((s) => s.includes("or follow your desktop.")),
    saveHint,
    shield: view.includes("hiding the desktop's panels"),
    devices: devices.match(/Turn on to let [^.]*\.|This computer is the hub[^.]*\./)?.[0] ?? null,
    seen,
  }));
})().catch((e) => console.log("FAILED " + e));)JS";

TEST(AppPlatformWords, TheAppOnLinuxNamesThisComputerAndItsDesktop) {
  e2e::PrivateDisplay display;
  // An empty name means no display came up. The name is handed to the app through DISPLAY below,
  // so the run does not depend on a desktop being there.
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  e2e::AppFolders folders;
  // A new writer: the tour starts by itself.
  e2e::AppUnderXvfb app(folders, {.page_script = kPageScript, .start_script = "", .env = {{"DISPLAY", display.name()}}});
  // The script's own waits may each take 300 seconds, so this limit is the one that ends a stuck
  // run; the transcript then shows how far it got.
  const auto words = app.wait_for_json("WORDS ", 300s);
  ASSERT_TRUE(words) << app.transcript();
  // Labels are collected from nested menus too. An empty list would also come from a menu that was
  // never read, so the next check is needed beside this one.
  EXPECT_EQ((*words)["menuMac"], nlohmann::json::array()) << *words;
  // Exactly one label may start with "Follow the", which also proves that the native menu was
  // really read.
  EXPECT_EQ((*words)["follow"], nlohmann::json::parse(R"(["Follow the desktop"])"));
  // The loop stops before the step that says "You're set" and after 16 rounds at the latest, so
  // the count leaves that last step out.
  EXPECT_GE((*words)["steps"], 10);
  // The page cuts this sentence out of the step about opening and exporting, up to its first full
  // stop. A missing step or a changed wording gives null.
  EXPECT_EQ((*words)["menuBarStep"], "The same commands are in the menu bar.");
  EXPECT_EQ((*words)["lightStep"], true);
  EXPECT_EQ((*words)["saveHint"], "Saved to your computer, with earlier versions kept");
  EXPECT_EQ((*words)["shield"], true);
  // The page looks for either of two sentences, one for sync turned off and one for this computer
  // as the hub. A new writer has not turned sync on, so the first is due.
  EXPECT_EQ((*words)["devices"], "Turn on to let paired phones and tablets sync with this computer over Wi-Fi.");
  // Each entry begins with the stop where it was found: a tooltip reading "Open System Settings"
  // in the main frame would be listed as "frame: Open System Settings".
  EXPECT_EQ((*words)["seen"], nlohmann::json::array()) << *words;
}

}  // namespace

// Large values through the real bridge, both ways: an argument sent to the host in pieces, an answer and
// an event whose long strings reach the page in pieces arrive whole, in order, exactly once; pieces
// under an id the host did not hand out, or an id already spent, are refused. Answers and events reach
// the page in the order the host gave them.
#include <gtest/gtest.h>

#include "e2e/app_under_xvfb.hpp"
#include "shell/request.hpp"

namespace {

const std::string kPage = R"JS((async () => {
)JS" + e2e::kPageUntil + R"JS(  const bridge = window.__framewickBridge;
  const ipc = window.webkit.messageHandlers.ipc;
  const settle = (p) => p.then((value) => ({ ok: true, value }), (e) => ({ ok: false, error: String(e) }));
  const unwrap = (envelope) => JSON.parse(envelope);

  // The message's first cut falls inside a surrogate pair; the rest mixes multi-byte characters,
  // quotes and line breaks, which the arguments' JSON escapes.
  const prefix = 'plugin:test|echo\n{"text":"'.length;
  const text = "x".repeat(1048575 - prefix) + "\u{1F600}" + "é€\"\\\n".repeat(600000) + "end";
  const echoed = await settle(bridge.invoke("plugin:test|echo", { text }));
  const unknown = await settle(bridge.invoke("no_such_command", { text }));

  const id = unwrap(await ipc.postMessage("__begin\n20")).value;
  const call = 'plugin:test|echo\n{"a":1}';
  const once = unwrap(await ipc.postMessage("__call\n" + id + "\n" + call));
  const replayed = unwrap(await ipc.postMessage("__call\n" + id + "\n" + call));
  const madeUp = unwrap(await ipc.postMessage("__piece\n" + "0".repeat(32) + "\nx"));

  // Two events with long strings, then a small one, in order.
  const seen = [];
  bridge.listen("big", (p) => seen.push({ name: "big", seq: p.seq, data: p.data }));
  bridge.listen("small", (p) => seen.push({ name: "small", seq: p.seq, length: p.data.length }));
  bridge.ready();
  await bridge.invoke("plugin:test|emit", { event: "big", count: 2, bytes: 3145729 });
  await bridge.invoke("plugin:test|emit", { event: "small", count: 1, bytes: 3 });
  const started = Date.now();
  while (seen.length < 3 && Date.now() - started < 20000) await new Promise((r) => setTimeout(r, 20));
  const expected = "A".repeat(4194306) + "==";
  const events = seen.map((e) => e.name === "big" ? { name: e.name, seq: e.seq, whole: e.data === expected } : e);

  // An event, an answer, an event, for a large answer and a small one; and calls answered while a large
  // answer is on its way.
  const order = [];
  bridge.listen("test-before", () => order.push("before"));
  bridge.listen("test-after", () => order.push("after"));
  for (const args of [{ text }, { n: 1 }]) {
    const value = await bridge.invoke("plugin:test|between", args);
    order.push(value.text === text || value.n === 1 ? "answer" : "wrong answer");
    await until(() => order.length % 3 === 0, 300000);
  }
  const calls = await Promise.all([bridge.invoke("plugin:test|echo", { text }), bridge.invoke("app_version"),
                                   bridge.invoke("plugin:test|echo", { n: 2 })]);
  const together = [calls[0].text === text, typeof calls[1], calls[2].n];
  // A small save sent behind a large one of the same project is stored after it.
  const saves = [bridge.invoke("save_project", { name: "Order", contents: text }),
                 bridge.invoke("save_project", { name: "Order", contents: "small" })];
  await Promise.allSettled(saves);
  const loaded = await settle(bridge.invoke("load_project", { name: "Order" }));
  const stored = loaded.ok && loaded.value.length > 100 ? { ok: true, value: "the large one" } : loaded;

  console.log("RESULT " + JSON.stringify({
    echoed: echoed.ok && echoed.value.text === text, echoedLength: echoed.ok ? echoed.value.text.length : -1,
    unknown, once, replayed, madeUp, events, order, together, stored,
  }));
})().catch((e) => console.log("RESULT " + JSON.stringify({ failed: String(e) }))))JS";

TEST(BridgeLargeValues, ArriveWholeInOrderAndOnceBothWays) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kPage});
  const auto r = app.wait_for_json("RESULT ", std::chrono::seconds(300));
  ASSERT_TRUE(r) << app.transcript();
  ASSERT_FALSE(r->contains("failed")) << r->dump();
  EXPECT_EQ((*r)["echoed"], true) << (*r)["echoedLength"];
  EXPECT_EQ((*r)["unknown"], (nlohmann::json{{"ok", false}, {"error", shell::unknown_command_text("no_such_command")}}));
  EXPECT_EQ((*r)["once"], (nlohmann::json{{"ok", true}, {"value", {{"a", 1}}}}));
  EXPECT_EQ((*r)["replayed"]["ok"], false);
  EXPECT_EQ((*r)["madeUp"]["ok"], false);
  EXPECT_EQ((*r)["events"], nlohmann::json::parse(R"([{"name":"big","seq":0,"whole":true},
      {"name":"big","seq":1,"whole":true},{"name":"small","seq":0,"length":4}])"));
  EXPECT_EQ((*r)["order"], nlohmann::json::parse(R"(["before","answer","after","before","answer","after"])"));
  EXPECT_EQ((*r)["together"], nlohmann::json::parse(R"([true,"string",2])"));
  if ((*r)["stored"]["ok"] == false && (*r)["stored"]["error"] == "Keychain unavailable") return;  // no keyring here
  EXPECT_EQ((*r)["stored"], (nlohmann::json{{"ok", true}, {"value", "small"}}));
}

}  // namespace

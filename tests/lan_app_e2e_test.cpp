// The relay through the real application under X: a page starts the hub, a test phone on loopback
// connects and sends frames, and the page sees them in order and answers through the commands.
#include <gtest/gtest.h>

#include "e2e/app_under_xvfb.hpp"
#include "lan_test_support.hpp"

namespace {

using namespace lan_testing;

// The listeners that record events are in place before ready() and lan_start, so the first
// connection is not missed. settle() turns a rejected call into an ordinary object, which lets a
// refusal be logged as JSON like an answer. Only the frame "third" sets off the three calls, one
// after the other. The events are logged half a second after the close, so one that arrives late
// still shows up in the list.
constexpr const char* kHubPage = R"JS((async () => {
  const bridge = window.__framewickBridge;
  const settle = (p) => p.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error) }));
  const seen = [];
  bridge.listen("lan-open", (p) => seen.push("open " + p.conn));
  bridge.listen("lan-frame", async (p) => {
    seen.push("frame " + p.conn + " " + atob(p.data));
    if (atob(p.data) !== "third") return;
    const trust = await settle(bridge.invoke("lan_trust", { conn: p.conn }));
    const send = await settle(bridge.invoke("lan_send", { conn: p.conn, data: btoa("from the page") }));
    const bad = await settle(bridge.invoke("lan_send", { conn: p.conn, data: "not base64" }));
    console.log("LAN ANSWERS " + JSON.stringify({ trust, send, bad }));
  });
  bridge.listen("lan-close", (p) => {
    seen.push("close " + p.conn);
    setTimeout(() => console.log("LAN SEEN " + JSON.stringify(seen)), 500);
  });
  bridge.ready();
  const started = await settle(bridge.invoke("lan_start", { port: 0 }));
  console.log("LAN STARTED " + JSON.stringify(started));
  bridge.listen("lan-frame", (p) => { if (atob(p.data) === "close me") bridge.invoke("lan_close", { conn: p.conn }); });
})();)JS";

TEST(LanThroughTheApp, APhoneOnLoopbackReachesThePageInOrder) {
  if (!e2e::have_display()) GTEST_SKIP() << "no X display";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kHubPage});
  auto started = app.wait_for_json("LAN STARTED ", 300s);
  ASSERT_TRUE(started) << app.transcript();
  ASSERT_TRUE((*started)["ok"].get<bool>()) << started->dump();
  // Port 0 was asked for, so the number to connect to is known only from this answer.
  const auto port = (*started)["value"].get<std::uint16_t>();

  Peer phone;
  ASSERT_FALSE(phone.connect(port));
  for (const char* frame : {"first", "second", "third"}) ASSERT_FALSE(phone.send(frame));
  // The page sends this only once it has seen "third", so reading it also shows that the frames
  // got through.
  EXPECT_EQ(phone.read(10s), "from the page");
  auto answers = app.wait_for_json("LAN ANSWERS ");
  ASSERT_TRUE(answers) << app.transcript();
  EXPECT_EQ(*answers, nlohmann::json::parse(R"({"trust":{"ok":true,"value":null},"send":{"ok":true,"value":null},
                                                "bad":{"ok":false,"error":"Bad frame"}})"));
  // The refused lan_send has not ended the connection: this frame still arrives, and the page
  // answers it with lan_close.
  ASSERT_FALSE(phone.send("close me"));
  EXPECT_TRUE(phone.closed_within(10s));
  auto seen = app.wait_for_json("LAN SEEN ");
  ASSERT_TRUE(seen) << app.transcript();
  EXPECT_EQ(*seen, nlohmann::json::parse(R"(["open 1", "frame 1 first", "frame 1 second", "frame 1 third",
                                              "frame 1 close me", "close 1"])"));
}

}  // namespace

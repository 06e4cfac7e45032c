/*
 * Exercises the building blocks of the desktop shell in one process: the choice of compositing,
 * environment handling, typed state, folder paths, embedded assets, service registration and the
 * traffic to the page. Where a running application is needed, FakeApp stands in and passes
 * services and state to a real registry and store, so the set-up code runs as it would in the app.
 * The page traffic tests put events and answers into a PageEventQueue and drain it one batch at a
 * time through small helpers. Since draining removes what it returns, the order of the helper
 * calls is part of what those tests check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "lib/base64.hpp"
#include "lib/run.hpp"
#include "lib/setup_app.hpp"
#include "lan/lan_state.hpp"
#include "shell/context.hpp"
#include "shell/gl_renderer.hpp"
#include "shell/page_events.hpp"
#include "shell/paths.hpp"
#include "shell/service.hpp"
#include "shell/state_store.hpp"

namespace {

TEST(Compositing, OffForSoftwareRenderersAndWithoutAGpuOnForAGpuUnlessOverridden) {
  struct Case {
    // No value means that the probe found no GL at all; an empty string is a renderer without a
    // name. Both must lead to no compositing.
    std::optional<std::string> renderer;
    std::string_view override_value;
    bool software_forced;
    bool gpu_device;
    bool wanted;
  };
  const std::string intel = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "", false, true, false},
      {"softpipe", "", false, true, false},
      {"Google SwiftShader", "", false, true, false},
      {"Software Rasterizer", "", false, true, false},
      {std::nullopt, "", false, true, false},
      {"", "", false, true, false},
      {intel, "", false, true, true},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", "", false, true, true},
      {intel, "", true, true, false},
      {intel, "", false, false, false},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "on", false, false, true},
      {intel, "off", false, true, false},
      {intel, "yes please", false, true, true},
  };
  for (const auto& c : cases) {
    int asked = 0;
    // The renderer is handed over as a callable, not as a value, so that the test can count how
    // often it is asked for. It captures by reference, which is fine because facts ends with the
    // same loop pass as asked and c.
    shell::GlFacts facts{c.override_value, c.software_forced, c.gpu_device, [&] {
                           ++asked;
                           return c.renderer;
                         }};
    EXPECT_EQ(shell::compositing_wanted(facts), c.wanted) << c.renderer.value_or("(no GL)") << " / " << c.override_value;
    // the slow probe runs only when nothing else decides
    EXPECT_EQ(asked, c.override_value.empty() || c.override_value == "yes please" ? int(!c.software_forced && c.gpu_device) : 0);
  }
}

TEST(ToolkitGl, IsTurnedOffOnlyWhereTheEnvironmentLeftItOpenAndTakenBackForARestart) {
  const char* before = std::getenv("GDK_GL");
  // Copied at once, because the pointer from getenv may no longer be valid after the setenv and
  // unsetenv calls below.
  const std::string kept = before ? before : "";
  unsetenv("GDK_GL");
  EXPECT_TRUE(shell::turn_toolkit_gl_off());
  ASSERT_NE(std::getenv("GDK_GL"), nullptr);
  EXPECT_STREQ(std::getenv("GDK_GL"), "disable");
  shell::restore_toolkit_gl();
  // Taking the setting back removes the variable again; an empty value left behind would not
  // compare equal to null.
  EXPECT_EQ(std::getenv("GDK_GL"), nullptr);
  // a setting of the user's own stays as it is, also through a restart
  setenv("GDK_GL", "gles", 1);
  EXPECT_FALSE(shell::turn_toolkit_gl_off());
  shell::restore_toolkit_gl();
  EXPECT_STREQ(std::getenv("GDK_GL"), "gles");
  // The environment belongs to the whole process, so the value found at the start is put back for
  // the tests that run later.
  if (before) setenv("GDK_GL", kept.c_str(), 1);
  else unsetenv("GDK_GL");
}

TEST(StateStore, KeepsTheFirstValueOfEachType) {
  shell::StateStore store;
  EXPECT_EQ(store.get<int>(), nullptr);
  auto first = std::make_shared<int>(1);
  EXPECT_TRUE(store.manage(first));
  EXPECT_FALSE(store.manage(std::make_shared<int>(2)));
  // Compares the pointers, not the numbers: the store must hand out the very object it was given
  // first, since others may already hold it.
  EXPECT_EQ(store.get<int>(), first);
  EXPECT_TRUE(store.manage(std::make_shared<std::string>("other type")));
  EXPECT_EQ(*store.get<std::string>(), "other type");
}

TEST(Paths, FollowTheXdgFoldersAndTheIdentifier) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    Env env;
    std::optional<std::string> data, config;
  };
  // The last two rows hold the edge cases. A relative XDG path and an empty one are both passed
  // over in favour of the folder below HOME. The data and config folders are decided separately,
  // so in the last row only the data folder falls back.
  const std::vector<Case> cases = {
      {{{"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}}, "/d/id", "/c/id"},
      {{{"HOME", "/h"}}, "/h/.local/share/id", "/h/.config/id"},
      {{{"XDG_DATA_HOME", "relative"}, {"HOME", "/h"}}, "/h/.local/share/id", "/h/.config/id"},
      {{{"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}}, "/h/.local/share/id", "/c/id"},
  };
  for (const auto& c : cases) {
    // The lookup owns a copy of the row's variables and tells an unset variable (no value) from
    // one set to an empty string, a difference getenv makes too.
    shell::PathResolver paths("id", [env = c.env](const char* n) -> std::optional<std::string> {
      auto it = env.find(n);
      if (it == env.end()) return std::nullopt;
      return it->second;
    });
    EXPECT_EQ(paths.app_data_dir().value().string(), c.data);
    EXPECT_EQ(paths.app_config_dir().value().string(), c.config);
  }
}

TEST(Assets, EveryEmbeddedFileIsFoundByItsPathAndDecompresses) {
  const shell::Context context = generate_context();
  ASSERT_NE(context.assets.find("/index.html"), nullptr);
  std::size_t scripts = 0;
  for (const auto& e : context.assets.all()) {
    // Compares addresses, so the lookup must return the entry itself. Two entries with the same
    // path would fail here, because only one of them can be found. The loop variable has to stay a
    // reference for this to work.
    EXPECT_EQ(context.assets.find(e.path), &e) << e.path;
    auto bytes = context.assets.decompress(e);
    ASSERT_TRUE(bytes) << e.path;
    EXPECT_EQ(bytes->size(), e.raw_size);
    // Entries with an empty sha256 are not counted. The count must equal the number of script
    // hashes in the context, so a script added without its hash shows up below.
    if (*e.sha256) ++scripts;
  }
  EXPECT_EQ(scripts, context.script_hashes.size());
  EXPECT_NE(context.assets.decompress(*context.assets.find("/index.html"))->find("<div id=\"root\">"),
            std::string::npos);
  // The lookup is exact: it needs the leading slash, respects case, drops no trailing slash and
  // does not turn "/" into the index page.
  for (const char* missing : {"/", "/missing.js", "index.html", "/INDEX.HTML", "/index.html/"})
    EXPECT_EQ(context.assets.find(missing), nullptr) << missing;
}

TEST(Assets, TheFirstPageAndTheFilesItNamesAreServedDecompressedAhead) {
  const shell::Context context = generate_context();
  shell::PreparedAssets prepared(context.assets, "/index.html");
  const auto page = context.assets.decompress(*context.assets.find("/index.html"));
  ASSERT_TRUE(page);
  const auto named = shell::assets_named_by(context.assets, *page);
  const auto has = [&](std::string_view ending) {
    return std::any_of(named.begin(), named.end(), [&](const std::string& p) { return p.ends_with(ending); });
  };
  EXPECT_TRUE(has(".js") && has(".css"));
  // The page does not name itself, so it is added to the list of what must be ready.
  std::vector<std::string> ahead = named;
  ahead.push_back("/index.html");
  for (const auto& path : ahead) {
    const auto bytes = prepared.find(path);
    ASSERT_TRUE(bytes) << path;
    EXPECT_EQ(*bytes, *context.assets.decompress(*context.assets.find(path))) << path;
  }
  // Anything else is decompressed when asked for, as before.
  for (const auto& e : context.assets.all()) {
    // A null result is how the prepared set says that it does not hold a file, even when the file
    // exists among the assets.
    if (std::find(ahead.begin(), ahead.end(), e.path) == ahead.end()) {
      EXPECT_EQ(prepared.find(e.path), nullptr) << e.path;
    }
  }
  for (const char* missing : {"/", "/missing.js", "index.html"}) EXPECT_EQ(prepared.find(missing), nullptr) << missing;

  // Only root-relative names of files the app has, each once.
  const std::string module = named.front();
  // The same module is named twice, next to a root-relative file that does not exist, a relative
  // name and a full address. Only the module may come out, and only once.
  const std::string text = "<script src=\"" + module + "\"></script><link href=\"" + module +
                           "\"><link href=\"/missing.css\"><img src=\"relative.png\"><a href=\"https://x.example/\">";
  EXPECT_EQ(shell::assets_named_by(context.assets, text), std::vector<std::string>{module});
}

TEST(Context, CarriesTheIdentityWindowAndUpdaterEntry) {
  const shell::Context c = generate_context();
  EXPECT_EQ(c.identity.product_name, "Framewick Studio");
  EXPECT_EQ(c.identity.version, "0.2.1");
  EXPECT_EQ(c.identity.identifier, "com.quillary.desktop");
  ASSERT_EQ(c.windows.size(), 1u);
  EXPECT_EQ(c.windows[0].label, "main");
  EXPECT_EQ(c.windows[0].url, "index.html");
  EXPECT_EQ(c.windows[0].title, "Framewick Studio");
  EXPECT_EQ(std::pair(c.windows[0].width, c.windows[0].height), std::pair(1440, 900));
  EXPECT_EQ(std::pair(c.windows[0].min_width, c.windows[0].min_height), std::pair(1024, 640));
  ASSERT_TRUE(c.services.count("updater"));
  const auto& updater = c.services.at("updater");
  EXPECT_EQ(updater["pubkey"].get<std::string>().size(), 152u);
  const std::string endpoint = updater["endpoints"][0];
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix. The next check takes the last 20 characters, the length of "/updates/latest.json".
  EXPECT_EQ(endpoint.rfind("https://", 0), 0u);
  EXPECT_EQ(endpoint.substr(endpoint.size() - 20), "/updates/latest.json");
}

// The smallest App the set-up code can run against. Its members are public so that a test can fill
// in the context before the set-up and look at the store afterwards.
class FakeApp : public shell::App {
 public:
  shell::Context ctx;
  shell::StateStore store;
  shell::ServiceRegistry registry;
  const shell::Context& context() const override { return ctx; }
  shell::StateStore& state() override { return store; }
  // Passes on the registry's answer: no value means the service was added, a value is the error
  // text. That is why the tests expect false for success.
  std::optional<std::string> register_service(std::unique_ptr<shell::Service> s) override {
    return registry.add(std::move(s));
  }
  std::vector<std::string> service_names() const override { return registry.names(); }
};

TEST(SetupApp, RegistersTheUpdaterOnlyWhenConfiguredAndStoresOneLanState) {
  FakeApp without;
  EXPECT_FALSE(lib::setup_app(without));
  EXPECT_TRUE(without.service_names().empty());
  auto lan = without.store.get<lan::LanState>();
  ASSERT_NE(lan, nullptr);
  // A second run keeps the first LanState; the updater would fail as already registered.
  EXPECT_FALSE(lib::setup_app(without));
  EXPECT_EQ(without.store.get<lan::LanState>(), lan);

  FakeApp with;
  // An empty object is enough: the presence of the "updater" key decides whether the service is
  // registered.
  with.ctx.services.emplace("updater", nlohmann::json::object());
  EXPECT_FALSE(lib::setup_app(with));
  EXPECT_EQ(with.service_names(), std::vector<std::string>{"updater"});
  EXPECT_TRUE(lib::setup_app(with).has_value());
}

TEST(Run, RegistersDialogFileSystemProcessOpenerThenTheSetUpAddsTheUpdater) {
  shell::Builder builder;
  lib::configure(builder);
  ASSERT_TRUE(builder.setup_hook());
  EXPECT_TRUE(builder.command_handler());
  // The running app takes the builder's services in their order, then runs the set-up hook.
  FakeApp app;
  // The context must be in place before the hook runs, because its "updater" entry is what makes
  // the hook add the fifth service.
  app.ctx = generate_context();
  // Ownership moves from the builder to the app here, so the builder's list holds only empty
  // pointers afterwards and cannot be used to register a second time.
  for (auto& service : builder.services()) EXPECT_FALSE(app.register_service(std::move(service)));
  EXPECT_EQ(app.service_names(), (std::vector<std::string>{"dialog", "fs", "process", "opener"}));
  EXPECT_FALSE(builder.setup_hook()(app));
  EXPECT_EQ(app.service_names(), (std::vector<std::string>{"dialog", "fs", "process", "opener", "updater"}));
}

TEST(ServiceRegistry, KeepsOrderAndAnswersUnknownNamesWithTheShellsTexts) {
  shell::ServiceRegistry r;
  struct Named : shell::Service {
    std::string n;
    explicit Named(std::string s) : n(std::move(s)) {}
    std::string name() const override { return n; }
    // Returning false says that the command is unknown and leaves the reply untouched; the
    // registry then answers with its own "not found" text. Returning true means that the reply has
    // been given.
    bool handle(const std::string& c, const nlohmann::json&, shell::Reply& reply) override {
      if (c != "ping") return false;
      reply.resolve("pong");
      return true;
    }
  };
  for (const char* n : {"dialog", "fs", "process", "opener"}) EXPECT_FALSE(r.add(std::make_unique<Named>(n)));
  EXPECT_EQ(r.names(), (std::vector<std::string>{"dialog", "fs", "process", "opener"}));
  std::string got;
  shell::Reply reply([&](std::string e) { got = e; });
  r.call("updater", "check", {}, reply);
  EXPECT_NE(got.find("plugin updater not found"), std::string::npos);
  // Each call gets a Reply of its own, because a Reply accepts one answer only.
  shell::Reply reply2([&](std::string e) { got = e; });
  r.call("fs", "nope", {}, reply2);
  EXPECT_NE(got.find("not found"), std::string::npos);
  shell::Reply reply3([&](std::string e) { got = e; });
  r.call("fs", "ping", {}, reply3);
  EXPECT_EQ(got, R"({"ok":true,"value":"pong"})");
  EXPECT_EQ(shell::split_service_command("plugin:app|version"), (std::pair<std::string, std::string>{"app", "version"}));
  // An empty service name is refused, and so is a command without the "plugin:" prefix.
  EXPECT_FALSE(shell::split_service_command("plugin:|x"));
  EXPECT_FALSE(shell::split_service_command("app_version"));
}

TEST(Reply, AnswersOnceAndEscapesWhatJavaScriptCannotTakeRaw) {
  std::vector<std::string> got;
  shell::Reply reply([&](std::string e) { got.push_back(std::move(e)); });
  // The length is given because a string built from the bare literal would end at the zero byte,
  // and the escaping of that byte would go untested.
  EXPECT_TRUE(reply.resolve(std::string("a\0b", 3)));
  EXPECT_FALSE(reply.reject("second"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], R"({"ok":true,"value":"a\u0000b"})");
}

// The texts of what goes to the page next, each answer's envelope marked "answer: ".
std::vector<std::string> next_texts(shell::PageEventQueue& q) {
  // Takes one batch out of the queue, so a second call returns what comes after it, not the same
  // texts again.
  std::vector<std::string> out;
  for (auto& d : q.take_batch()) out.push_back((d.answer ? "answer: " : "") + d.text);
  return out;
}

// The one script of a batch without pieces; empty when nothing waits.
std::string only_script(shell::PageEventQueue& q) {
  auto scripts = next_texts(q);
  EXPECT_LE(scripts.size(), 1u);
  return scripts.empty() ? "" : scripts[0];
}

// The text of each piece script, joined.
std::string joined_pieces(const std::vector<std::string>& scripts) {
  std::string joined;
  const std::string head = "window.__framewickBridge&&window.__framewickBridge.__piece(";
  for (const auto& piece : scripts) {
    EXPECT_EQ(piece.rfind(head, 0), 0u) << piece;
    // Cuts off the call's opening and its closing parenthesis and parses the rest as JSON. A piece
    // that ended inside a character or an escape would make the parse throw.
    joined += nlohmann::json::parse(piece.substr(head.size(), piece.size() - head.size() - 1)).get<std::string>();
  }
  return joined;
}

TEST(PageEvents, BatchesInOrderAndSendsALargeEventAlone) {
  // The data of "b" alone has 100 characters, more than the limit of 64. It therefore may not join
  // "a", and "c" may not join it, which gives three batches in the order of the emits.
  shell::PageEventQueue q([](std::string) {}, 64);
  q.set_ready(true);
  q.emit("a", {{"conn", 1}});
  q.emit("b", {{"conn", 1}, {"data", std::string(100, 'x')}});
  q.emit("c", {{"conn", 2}});
  const std::string first = only_script(q);
  EXPECT_NE(first.find(R"(["a",{"conn":1}])"), std::string::npos);
  EXPECT_EQ(first.find("\"b\""), std::string::npos);
  const std::string second = only_script(q);
  EXPECT_NE(second.find("\"b\""), std::string::npos);
  EXPECT_EQ(second.find("\"c\""), std::string::npos);
  EXPECT_NE(only_script(q).find("\"c\""), std::string::npos);
  EXPECT_EQ(only_script(q), "");
}

TEST(PageEvents, HandsALongStringOverInPiecesCutBetweenCharacters) {
  shell::PageEventQueue q([](std::string) {}, 1024, 8);
  q.set_ready(true);
  // The string has 35 bytes and mixes quotes, a backslash and characters of two, three and four
  // bytes. The last one fills bytes 31 to 34, so a plain cut after every eighth byte would split
  // it at 32. "short" has five bytes, below the piece size of 8, and stays inside the event.
  const std::string data = "ab\"cd\\\xc3\xa9\xe2\x82\xac" + std::string(20, 'x') + "\xf0\x9f\x98\x80";
  q.emit("small", {{"conn", 1}});
  q.emit("lan-frame", {{"conn", 2}, {"data", data}, {"tag", "short"}});
  q.emit("after", {{"conn", 3}});
  auto scripts = next_texts(q);
  ASSERT_GE(scripts.size(), 2u);
  const std::string batch = scripts.back();
  scripts.pop_back();
  // Each piece is a string literal of whole characters; together they are the string.
  EXPECT_EQ(joined_pieces(scripts), data);
  // The event refers to its long string by a call whose argument is the number of pieces sent
  // before it. The keys appear in alphabetical order because nlohmann::json sorts them.
  const std::string item = R"(["lan-frame",{"conn":2,"data":window.__framewickBridge.__take()" + std::to_string(scripts.size()) + R"(),"tag":"short"}])";
  EXPECT_NE(batch.find(R"(["small",{"conn":1}],)" + item + "]"), std::string::npos) << batch;
  // The event with the long string ended its batch.
  EXPECT_EQ(batch.find("after"), std::string::npos);
  EXPECT_NE(only_script(q).find("after"), std::string::npos);
}

// Answers and events leave in the order they came; answers go while the page is not ready yet, and
// the events held meanwhile go first once it is.
TEST(PageEvents, AnswersKeepTheirPlaceAmongEventsAndNeverWaitForThePage) {
  shell::PageEventQueue q([](std::string) {}, 1024, 8);
  const auto page = q.page();
  q.emit("held", {{"n", 1}});
  // An answer with its own callback leaves as a bare envelope, whereas answer_call turns the
  // envelope into a script for the page.
  q.answer({{"ok", true}, {"value", 1}}, [](std::string) {});
  EXPECT_EQ(next_texts(q), std::vector<std::string>{R"(answer: {"ok":true,"value":1})"});
  q.answer_call(7, {{"ok", true}, {"value", 2}}, page);
  EXPECT_EQ(only_script(q), R"(window.__framewickBridge&&window.__framewickBridge.__answer(7,{"ok":true,"value":2}))");
  // The event "held" is still waiting at this point: an empty batch means that nothing may go now,
  // not that the queue is empty.
  EXPECT_TRUE(next_texts(q).empty());
  q.set_ready(true);
  q.emit("a", {{"n", 2}});
  q.answer_call(8, {{"ok", false}, {"error", "No"}}, page);
  q.emit("b", {{"n", 3}});
  // The answer divides the events: "held" and "a" share a script, the answer follows alone, and
  // "b" has to wait for the next batch although it would have fitted into the first.
  const auto first = only_script(q);
  EXPECT_NE(first.find(R"(["held",{"n":1}],["a",{"n":2}])"), std::string::npos) << first;
  EXPECT_NE(only_script(q).find(R"(__answer(8,{"error":"No","ok":false}))"), std::string::npos);
  EXPECT_NE(only_script(q).find(R"(["b",{"n":3}])"), std::string::npos);
}

// An answer with a long string reaches the page in pieces that its `__answer` takes; the answers for a
// page that has gone are not sent.
TEST(PageEvents, HandsALargeAnswerOverInPiecesAndNoneToAPageThatHasGone) {
  shell::PageEventQueue q([](std::string) {}, 1024, 8);
  const std::string text = "\xc3\xa9" + std::string(30, 'y') + "\"";
  q.answer_call(1, {{"ok", true}, {"value", text}}, q.page());
  auto scripts = next_texts(q);
  ASSERT_GE(scripts.size(), 2u);
  const std::string call = scripts.back();
  scripts.pop_back();
  EXPECT_EQ(joined_pieces(scripts), text);
  EXPECT_EQ(call, "window.__framewickBridge&&window.__framewickBridge.__answer(1,{\"ok\":true,\"value\":"
                  "window.__framewickBridge.__take(" + std::to_string(scripts.size()) + ")})");
  // The token must be taken before the page is marked as not ready, since that change is what
  // makes it stale. A token taken afterwards, as for answer 3, belongs to the next page.
  const auto old_page = q.page();
  q.set_ready(false);  // the page navigates away
  q.answer_call(2, {{"ok", true}, {"value", text}}, old_page);
  q.answer_call(3, {{"ok", true}, {"value", 3}}, q.page());
  // The dropped answer still uses up one take, which comes back empty; answer 3 arrives with the
  // following one.
  EXPECT_EQ(only_script(q), "");
  EXPECT_NE(only_script(q).find("__answer(3,"), std::string::npos);
}

TEST(Base64, IsStrictAndCanonical) {
  const std::vector<std::pair<std::string, std::string>> round = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\0\xff", 2), "AP8="}};
  for (const auto& [raw, text] : round) {
    EXPECT_EQ(lib::base64_encode(raw), text);
    // The empty text has to decode to an empty string, which differs from the missing value that
    // marks bad input.
    EXPECT_EQ(lib::base64_decode(text), raw) << text;
  }
  // "Zh==" and "Zm9=" have the right length and alphabet but leave unused bits set. For "f" the
  // second character carries 10 0000, which is "g"; "h" would be 10 0001 and decode to the same
  // byte, so a lenient decoder would accept two spellings. The others lack padding, go on after
  // it, or hold whitespace or characters of the URL alphabet.
  for (const char* bad : {"Zg", "Zg=", "Zh==", "Zm9=", "Zm 9v", "Zm9v\n", "=Zm9", "Zg==Zg==", "Z===", "====", "Zm-v",
                          "Zm_v", "Zm9vYg"})
    EXPECT_FALSE(lib::base64_decode(bad)) << bad;
}

}  // namespace

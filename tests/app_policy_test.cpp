// The real application under its content security policy and grants: what the page may load, run
// and call, and what reaches the system's handlers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "e2e/app_under_xvfb.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A loopback listener that only counts the connections reaching it.
class CountingListener {
 public:
  CountingListener() {
    // Non-blocking, so that connections() gets an error from an empty queue instead of hanging.
    // Close-on-exec keeps the socket out of the programs the test starts.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero from the initialiser, so the kernel picks a free one and parallel
    // runs do not collide.
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The kernel completes connections by itself and queues them here, so none is missed although
    // nobody accepts until the test asks for the count.
    listen(fd_, 16);
    socklen_t len = sizeof a;
    // Only now is the chosen port known; it is read back and kept in host byte order, ready to be
    // put into a URL.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~CountingListener() { close(fd_); }
  int port() const { return port_; }
  // Drains the queue and returns the total since the start, not just what is new since the last
  // call.
  int connections() {
    for (int c; (c = accept(fd_, nullptr, nullptr)) >= 0;) {
      ++count_;
      close(c);
    }
    return count_;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  int count_ = 0;
};

// A handler for https and mail links in the test's own XDG folders: it writes each address it gets.
fs::path install_fake_handler(const e2e::AppFolders& folders) {
  const fs::path log = folders.root / "opened.txt";
  const fs::path script = folders.root / "fake-open.sh";
  // The address is passed as data, not as the format, so the percent sign in "Call%20sheet" is
  // written unchanged. Appending lets several handlers, each a process of its own, add their lines
  // to one log.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log.string() << "'\n";
  // A newly written file has no execute bit, and the desktop entry runs this script directly.
  fs::permissions(script, fs::perms::owner_all);
  fs::create_directories(folders.data_home() / "applications");
  // The entry offers the script for both schemes, and %u hands it a single address as its first
  // argument.
  std::ofstream(folders.data_home() / "applications" / "fake-open.desktop")
      << "[Desktop Entry]\nType=Application\nName=Fake opener\nExec=" << script.string()
      << " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;\nNoDisplay=true\n";
  // Offering a scheme is not enough to be chosen for it; this list makes the entry the default for
  // both.
  std::ofstream(folders.config_home() / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/https=fake-open.desktop\n"
         "x-scheme-handler/mailto=fake-open.desktop\n";
  return log;
}

// A file that does not exist yet gives an empty list, which is what the test sees until the first
// handler has written.
std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Builds the script that tries each forbidden and each permitted thing in turn. Violation events
// can arrive after the attempt that caused them, so it waits up to 60 seconds for the four
// expected directives before it prints RESULT. Only then does it lay three links over the page for
// the test to click, so a followed link cannot disturb the earlier findings.
std::string page_checks(int port) {
  return R"JS((async () => {
  const bridge = window.__framewickBridge;
  const settle = (p) => p.then(() => "ok", (e) => String(e));
  const port = )JS" + std::to_string(port) + R"JS(;
  const violations = [];
  document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective.split(" ")[0]));
  const policies = [];
  for (const path of ["/index.html", "/index.html", "/missing.js"])
    policies.push((await fetch(path)).headers.get("content-security-policy"));

  let evalRan = false;
  try { eval("1"); evalRan = true; } catch (e) {}
  window.__foreignRan = false;
  const foreign = document.createElement("script");
  const foreignDone = new Promise((r) => { foreign.onload = foreign.onerror = r; });
  foreign.src = "http://127.0.0.1:" + port + "/x.js";
  document.head.append(foreign);
  const fetched = await fetch("http://127.0.0.1:" + port + "/data").then(() => "answered", () => "failed");
  const frame = document.createElement("iframe");
  frame.src = "app://localhost/index.html";
  document.body.append(frame);
  const form = document.createElement("form");
  form.action = "app://localhost/index.html?sent";
  form.method = "post";
  document.body.append(form);
  form.submit();
  const styled = document.createElement("div");
  styled.setAttribute("style", "color: rgb(1, 2, 3)");
  document.body.append(styled);
  const wasm = new Uint8Array([0,97,115,109,1,0,0,0,1,7,1,96,2,127,127,1,127,3,2,1,0,7,7,1,3,97,100,100,0,0,
                               10,9,1,7,0,32,0,32,1,106,11]);
  const sum = (await WebAssembly.instantiate(wasm)).instance.exports.add(2, 3);

  const calls = {
    fullscreen: await settle(bridge.invoke("plugin:window|set_fullscreen", { value: false })),
    isFullscreen: await settle(bridge.invoke("plugin:window|is_fullscreen")),
    close: await settle(bridge.invoke("plugin:window|close")),
    resize: await settle(bridge.invoke("plugin:window|set_size", { width: 10, height: 10 })),
    title: await settle(bridge.invoke("plugin:window|set_title", { title: "x" })),
    exit: await settle(bridge.invoke("plugin:process|exit", { code: 0 })),
    reveal: await settle(bridge.invoke("plugin:opener|reveal_item_in_dir", { path: "/" })),
    files: await settle(bridge.invoke("plugin:fs|read_text_file", { path: "/etc/passwd" })),
    openGood: await settle(bridge.invoke("plugin:opener|open_url", { url: "https://downloads.framewick.example/e2e/good" })),
    openPage: await settle(bridge.invoke("plugin:opener|open_url", { url: "https://example.com/e2e/bad" })),
    openLookAlike: await settle(bridge.invoke("plugin:opener|open_url", { url: "https://downloads.framewick.example.evil/e2e/bad" })),
    openUser: await settle(bridge.invoke("plugin:opener|open_url", { url: "https://downloads.framewick.example@evil/e2e/bad" })),
    openMail: await settle(bridge.invoke("plugin:opener|open_url", { url: "mailto:e2e-bad@example.com" })),
  };
  // The refusals are told by their events: the foreign script's end, and each directive's report.
  await foreignDone;
  const reported = ["connect-src", "frame-src", "form-action", "script-src"];
  for (const started = Date.now(); !reported.every((d) => violations.includes(d)) && Date.now() - started < 60000;)
    await new Promise((r) => setTimeout(r, 20));
  console.log("RESULT " + JSON.stringify({
    policies, evalRan, foreignRan: window.__foreignRan, fetched, violations: [...new Set(violations)].sort(),
    inlineStyle: getComputedStyle(styled).color, sum, calls, href: location.href,
  }));

  const links = [["mailto:crew@example.com?subject=Call%20sheet", "MAIL"], ["https://example.com/e2e/link", "WEB"],
                 ["https://downloads.framewick.example/e2e/link", "DOWNLOAD"]];
  links.forEach(([href, text], i) => {
    const a = document.createElement("a");
    a.href = href;
    a.textContent = text;
    a.setAttribute("style", `position: fixed; left: 0; top: ${i * 100}px; width: 300px; height: 90px; ` +
                            "z-index: 99999; background: white; display: block");
    document.body.append(a);
  });
  console.log("LINKS ready");
})().catch((e) => console.log("FAILED " + e));)JS";
}

TEST(AppPolicy, ThePageRunsUnderThePolicyAndTheGrants) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  e2e::AppFolders folders;
  // The handler is in place before the app starts, so even the address the script opens through
  // the bridge is logged.
  const fs::path opened = install_fake_handler(folders);
  // Created before the app because its port is written into the page script; being declared first,
  // it also outlives the app.
  CountingListener listener;
  e2e::AppUnderXvfb app(folders, {.page_script = page_checks(listener.port()), .env = {{"DISPLAY", display.name()}}});
  const auto result = app.wait_for_json("RESULT ", 300s);
  ASSERT_TRUE(result) << app.transcript();
  const auto& r = *result;

  // Every response has the policy, each with a nonce of its own.
  std::set<std::string> nonces;
  // There are three answers: the index page twice and a path that does not exist. The repeat shows
  // that a nonce belongs to a response, not to a file, and the last that an error answer carries
  // the policy too.
  for (const auto& p : r["policies"]) {
    // A response without the header arrives as null, which must stop the test before it is
    // converted to a string.
    ASSERT_TRUE(p.is_string()) << r;
    const std::string policy = p;
    const auto at = policy.find("'nonce-");
    ASSERT_NE(at, std::string::npos) << policy;
    // The search for the closing quote starts one past the opening one, so "'nonce-abc'" yields
    // "'nonce-abc".
    nonces.insert(policy.substr(at, policy.find('\'', at + 1) - at));
    // Searching backwards from position zero can only match at the very start, so this is a test
    // for a prefix. It fixes the order too: the hash stands before the nonce.
    EXPECT_EQ(policy.substr(0, at).rfind("default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-", 0), 0u);
  }
  // The set drops repeats, so three policies give three entries only if no nonce was used twice.
  EXPECT_EQ(nonces.size(), r["policies"].size());

  EXPECT_EQ(r["evalRan"], false);
  EXPECT_EQ(r["foreignRan"], false);
  EXPECT_EQ(r["fetched"], "failed");
  // A fetch also fails when a server cannot be reached, so the zero here is what shows that
  // neither the script nor the fetch got as far as the network.
  EXPECT_EQ(listener.connections(), 0);
  // The page keeps the first word of each violated directive without repeats. Further directives
  // in the list do not fail the test.
  for (const char* directive : {"connect-src", "frame-src", "form-action", "script-src"})
    EXPECT_TRUE(std::find(r["violations"].begin(), r["violations"].end(), directive) != r["violations"].end())
        << directive << " " << r["violations"];
  // Had the form been sent, the page would have moved to the address ending in "?sent".
  EXPECT_EQ(r["href"], "app://localhost/index.html");
  // Style attributes do apply under this policy; the colour is the computed one, so it shows that
  // the style took effect.
  EXPECT_EQ(r["inlineStyle"], "rgb(1, 2, 3)");
  // The sum of 2 and 3 comes from a WebAssembly module, which the policy lets compile while eval
  // is still refused.
  EXPECT_EQ(r["sum"], 5);

  // Each call is recorded as "ok" when it resolved, otherwise as the text of its error.
  const auto& c = r["calls"];
  EXPECT_EQ(c["fullscreen"], "ok");
  EXPECT_EQ(c["isFullscreen"], "ok");
  EXPECT_EQ(c["openGood"], "ok");
  // The text must say "not allowed", so a call that failed for another reason does not pass as
  // refused. In openLookAlike the permitted name only begins a longer host; in openUser it stands
  // before the @ as a user name, and the host is "evil". openMail shows that the bridge refuses a
  // mail address, though a clicked mail link goes through below.
  for (const char* refused : {"close", "resize", "title", "exit", "reveal", "files", "openPage", "openLookAlike",
                              "openUser", "openMail"})
    EXPECT_NE(c[refused].get<std::string>().find("not allowed"), std::string::npos) << refused << ": " << c[refused];

  // A followed mail link and a download link reach the handler; an ordinary web link does not.
  ASSERT_TRUE(app.wait_for_console("LINKS ", 300s)) << app.transcript();
  const std::string window = display.app_window();
  // One window is enough, so only the first line of the output is used as the id.
  const std::string id = window.substr(0, window.find('\n'));
  // The links start at 0, 100 and 200 pixels and are 90 high and 300 wide, so these points are
  // their centres. The web link is clicked between the other two on purpose: once the last has
  // reached the handler, the web link has been decided.
  for (int y : {45, 145, 245}) display.xdotool("mousemove --window " + id + " 150 " + std::to_string(y) + " click 1");
  std::vector<std::string> got;
  // Three lines are due: the address opened through the bridge, the mail link and the download
  // link. Running out of time is not reported here but by the comparison at the end.
  for (auto until = std::chrono::steady_clock::now() + 60s;
       std::chrono::steady_clock::now() < until && got.size() < 3; std::this_thread::sleep_for(100ms))
    got = lines_of(opened);
  // The links are decided in turn, so a handler started for the web link started before the last one;
  // the lines are read once every handler started has ended.
  // (The bracket keeps the pattern from matching the shell that runs pgrep.)
  const std::string handlers = "pgrep -f '[" + (folders.root / "fake-open.sh").string().substr(0, 1) + "]" +
                               (folders.root / "fake-open.sh").string().substr(1) + "'";
  // For a script at /tmp/a/fake-open.sh the pattern is "[/]tmp/a/fake-open.sh", which matches the
  // script's command line but not its own text. Empty output means that no handler is running any
  // more.
  for (auto until = std::chrono::steady_clock::now() + 60s;
       std::chrono::steady_clock::now() < until && !e2e::command_output(handlers).empty();)
    std::this_thread::sleep_for(100ms);
  // Read again, because a handler that should not have run may have written after the third line
  // was seen.
  got = lines_of(opened);
  // The handlers are separate processes and may write in any order, so the lines are sorted to
  // match the alphabetical list below.
  std::sort(got.begin(), got.end());
  // The whole list is compared, so an extra address or one opened twice fails as well as a missing
  // one.
  EXPECT_EQ(got, (std::vector<std::string>{"https://downloads.framewick.example/e2e/good",
                                           "https://downloads.framewick.example/e2e/link",
                                           "mailto:crew@example.com?subject=Call%20sheet"}))
      << app.transcript();
}

}  // namespace

namespace {

// Drafts a board from the sample script, then the first day's call sheet, and exports it.
constexpr const char* kCallSheetDownload = R"JS((async () => {
  const button = (text, root = document) => [...root.querySelectorAll("button")].find((b) => b.textContent.trim() === text);
  const tabs = await until(() => document.querySelector('nav[aria-label="Project"]'));
  button("Stripboard", tabs).click();
  (await until(() => button("Draft a schedule from the script"))).click();
  (await until(() => button("Make call sheets"))).click();
  (await until(() => button("Draft the call sheet"))).click();
  (await until(() => button("Export PDF"))).click();
  console.log("EXPORTED " + document.title);
})().catch((e) => console.log("FAILED " + e));)JS";

TEST(AppPolicy, ACallSheetDownloadLandsUnderItsName) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  const auto target = folders.root / "downloads";
  // The folder must be there before the app starts, since its path is passed in the environment as
  // the place for downloads.
  fs::create_directories(target);
  e2e::AppUnderXvfb app(folders,
                        {.page_script = e2e::kPageUntil + kCallSheetDownload, .env = {{"FRAMEWICK_TEST_DOWNLOADS", target.string()}}});
  // This line is printed right after the click on "Export PDF", so it does not yet mean that the
  // file is written.
  ASSERT_TRUE(app.wait_for_console("EXPORTED ", 300s)) << app.transcript();
  const std::vector<std::string> names = e2e::finished_downloads(target, 1);
  // Stopping here on a mismatch also guards names[0] below, which needs a list that is not empty.
  ASSERT_EQ(names, std::vector<std::string>{"The Long Night - Day 1.pdf"}) << app.transcript();
  std::ifstream in(target / names[0], std::ios::binary);
  // A file shorter than five bytes leaves zeros in the buffer and so fails the comparison.
  std::string head(5, '\0');
  in.read(head.data(), 5);
  // A PDF begins with these bytes, so an error page or an empty file saved under the right name
  // does not pass.
  EXPECT_EQ(head, "%PDF-");
}

}  // namespace

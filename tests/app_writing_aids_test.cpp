// The writing aids in the real application under Xvfb: the web view's own flite voices and a table
// read that reaches its end without a sound device, the sprint bell rendered offline, a report's CSV
// download, and focus mode's shield taking the window full screen under a window manager.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <signal.h>

#include "e2e/app_under_xvfb.hpp"

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Drops a three-line Fountain script on the window (the open flow; its heading has no space after
// the prefix), lists the voices, and follows the table read the test starts with its key until it
// has read every line.
const std::string kReadScript = "(async () => {" + e2e::kPageUntil + R"JS(
  await until(() => document.querySelector(".ProseMirror"), 300000);
  const voices = await new Promise((done) => {
    const now = speechSynthesis.getVoices();
    if (now.length > 0) return done(now);
    speechSynthesis.addEventListener("voiceschanged", () => done(speechSynthesis.getVoices()), { once: true });
    setTimeout(() => done(speechSynthesis.getVoices()), 10000);
  });
  console.log("VOICES " + JSON.stringify(voices.map((v) => ({ name: v.name, lang: v.lang, local: v.localService, uri: v.voiceURI }))));
  // Each line the read gives the engine, whether the engine ended it or failed it, and when (ms
  // since the read began), so a line passed by the watchdog instead of its own end shows.
  const spoken = [];
  const t0 = performance.now();
  const at = () => Math.round(performance.now() - t0);
  const speak = speechSynthesis.speak.bind(speechSynthesis);
  speechSynthesis.speak = (u) => {
    const line = { text: u.text, voice: u.voice ? u.voice.name : null, outcome: null, spoke: at(), ended: null };
    spoken.push(line);
    const settle = (outcome) => {
      if (line.outcome !== null) return;
      line.outcome = outcome;
      line.ended = at();
    };
    u.addEventListener("end", () => settle("end"));
    u.addEventListener("error", (e) => settle("error " + e.error));
    speak(u);
  };
  const text = "INT.KITCHEN - NIGHT\n\nLENA\nTwo sugars please.\n\nMARCUS\nOne.\n";
  const data = new DataTransfer();
  data.items.add(new File([text], "three.fountain", { type: "text/plain" }));
  window.dispatchEvent(new DragEvent("drop", { dataTransfer: data, cancelable: true, bubbles: true }));
  await until(() => document.querySelectorAll(".ProseMirror p.block").length === 5, 300000);
  console.log("OPENED " + document.querySelectorAll(".ProseMirror p.block").length);
  const bar = await until(() => document.querySelector('[aria-label="Table read"]'), 300000);
  if (!bar) return console.log("READ " + JSON.stringify({ bar: false }));
  const voicesButton = [...bar.querySelectorAll("button")].find((b) => b.textContent === "Voices");
  voicesButton?.click();
  const panel = await until(() => bar.querySelector(".table-read-cast select"), 300000);
  const named = panel ? [...panel.options].map((o) => o.textContent) : [];
  const start = Date.now();
  const finished = await until(
    () => spoken.length >= 3 && spoken[2].outcome !== null && bar.querySelector('[aria-label="Play"]') !== null,
    60000,
  );
  const count = bar.querySelector(".table-read-count")?.textContent;
  console.log("READ " + JSON.stringify({ bar: true, named, spoken, count, finished: !!finished, seconds: (Date.now() - start) / 1000 }));
})();)JS";

// The sprint bell's two tones, rendered by the web view's offline audio context.
const std::string kBell = R"JS((async () => {
  try {
    const rate = 44100;
    const ctx = new OfflineAudioContext(1, rate * 3, rate);
    [523.25, 783.99].forEach((frequency, i) => {
      const t = i * 0.35;
      const osc = ctx.createOscillator();
      osc.frequency.value = frequency;
      const g = ctx.createGain();
      g.gain.setValueAtTime(0, t);
      g.gain.linearRampToValueAtTime(0.18, t + 0.02);
      g.gain.exponentialRampToValueAtTime(0.0001, t + 2.4);
      osc.connect(g).connect(ctx.destination);
      osc.start(t);
      osc.stop(t + 2.5);
    });
    const out = (await ctx.startRendering()).getChannelData(0);
    const peak = (from, to) => {
      let p = 0;
      for (let i = Math.floor(from * rate); i < to * rate; i++) p = Math.max(p, Math.abs(out[i]));
      return p;
    };
    console.log("BELL " + JSON.stringify({ first: peak(0, 0.3), tail: peak(2.6, 3) }));
  } catch (e) {
    console.log("BELL " + JSON.stringify({ error: String(e) }));
  }
})();)JS";

// The characters report of the sample script, exported from the outline's tab.
const std::string kCsv = "(async () => {" + e2e::kPageUntil + R"JS(
  const button = (text, root = document) => [...root.querySelectorAll("button, [role=tab]")].find((b) => b.textContent.trim() === text);
  (await until(() => button("Outline and beats"), 300000))?.click();
  (await until(() => button("Characters"), 300000))?.click();
  const exportButton = await until(() => button("Export CSV"), 300000);
  const names = [...document.querySelectorAll(".report-table tbody strong")].map((n) => n.textContent);
  exportButton?.click();
  console.log("EXPORTED " + JSON.stringify({ clicked: !!exportButton, names }));
})();)JS";

// Marks each time focus mode comes and goes; after the first round (and the test's F9), the window
// goes full screen by itself, so the second round starts from full screen.
const std::string kShield = "(async () => {" + e2e::kPageUntil + e2e::kPageCaretAtEnd + R"JS(
  const focused = () => document.querySelector(".focus-bar") !== null;
  for (let round = 1; round <= 2; round++) {
    await until(focused, 300000);
    console.log("FOCUS " + round);
    await until(() => !focused(), 300000);
    console.log("LEFT " + round);
    if (round === 1) {
      // The test presses F9 once it has seen full screen end.
      await new Promise((r) => window.addEventListener("keydown", (e) => e.key === "F9" && r(), true));
      await window.__framewickBridge.invoke("plugin:window|set_fullscreen", { value: true });
      console.log("FULL");
    }
  }
})();)JS";

// Gives the file's bytes as they stand, so the CSV test can look for "\r\n". A file that cannot be
// opened gives an empty string instead of an error.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The page and the test take turns through console markers. The page reports the voices, wraps
// speechSynthesis.speak so it can log the lines, drops the script and says OPENED. Only then does
// the test press the key that starts the read, and the page answers with READ once the three lines
// have settled and the Play button is back.
TEST(AppWritingAids, TheFliteVoicesReadAThreeLineScriptToItsEnd) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kReadScript, .env = {{"DISPLAY", display.name()}}});
  // The page stops waiting for voices after 10 seconds and reports what it has, so a web view
  // without voices fails in the name checks below with the list printed, not by running out of
  // time here.
  const auto voices = app.wait_for_json("VOICES ", 300s);
  ASSERT_TRUE(voices) << app.transcript();
  // Kept in the order the page listed them, because the narrator is later expected to speak with
  // the first one.
  std::vector<std::string> names;
  for (const auto& v : *voices) {
    names.push_back(v["name"]);
    EXPECT_EQ(v["lang"], "en-US");
  }
  // Each short name only has to occur somewhere in a listed voice's name, so text around it does
  // no harm.
  for (const char* voice : {"kal", "slt", "rms", "awb"})
    EXPECT_TRUE(std::ranges::any_of(names, [&](const std::string& n) { return n.find(voice) != std::string::npos; }))
        << voice << " missing from " << voices->dump();

  // The key must wait for this marker: pressed earlier, the read would start on whatever script
  // was open before the drop, and its lines would not match the ones expected below.
  ASSERT_TRUE(app.wait_for_console("OPENED ", 300s)) << app.transcript();
  const std::string window = display.app_window();
  // The lookup can give several window ids, one to a line, and the first is used. With a single id
  // and no line break, find gives npos and substr keeps the whole string.
  const std::string id = window.substr(0, window.find('\n'));
  // The key below names no window and goes to whichever has the focus, so --sync waits until the
  // focus has really moved.
  display.xdotool("windowfocus --sync " + id);
  display.xdotool("key ctrl+shift+r");
  const auto read = app.wait_for_json("READ ", 300s);
  ASSERT_TRUE(read) << app.transcript();
  // When the Table read bar never showed up, the page sends only "bar": false, so this has to pass
  // before the other fields are read.
  ASSERT_TRUE((*read)["bar"].get<bool>()) << read->dump();
  // The voices panel offers every voice by name.
  for (const auto& n : names)
    EXPECT_TRUE(std::ranges::count((*read)["named"], json(n)) == 1) << n << " not in " << (*read)["named"].dump();
  // Every line went to the engine in order, and the read stopped back on its first line.
  ASSERT_TRUE((*read)["finished"].get<bool>()) << read->dump();
  const auto& spoken = (*read)["spoken"];
  // The script opens as five blocks, but the two character cues are not spoken, which leaves three
  // lines. The page's own condition is "at least three", so an extra utterance would show here.
  ASSERT_EQ(spoken.size(), 3u) << read->dump();
  // The heading was typed as "INT.KITCHEN - NIGHT". The engine gets the prefix as a word, the dash
  // as a full stop and the capitals lowered, even with no space after "INT.".
  EXPECT_EQ(spoken[0]["text"], "Interior. Kitchen. Night");
  EXPECT_EQ(spoken[1]["text"], "Two sugars please.");
  EXPECT_EQ(spoken[2]["text"], "One.");
  EXPECT_EQ(spoken[0]["voice"], names.front()) << "the narrator takes the first voice";
  // Each line ends on its own, and the next one starts only after that end.
  for (size_t i = 0; i < spoken.size(); ++i) {
    // The page keeps the first outcome of a line: "end", "error" with its reason, or null when the
    // engine reported neither.
    EXPECT_EQ(spoken[i]["outcome"], "end") << "line " << i << ": " << read->dump();
    // The last line has no successor to compare with, and "ended" is null for a line that never
    // settled. Reading null as a number would throw and hide the outcome failure reported just
    // above.
    if (i + 1 < spoken.size() && spoken[i]["ended"].is_number()) {
      // Both times are rounded to whole milliseconds on one clock, so equal values are fine: an
      // end at 1200.2 and a start at 1200.4 both read 1200.
      EXPECT_LE(spoken[i]["ended"].get<double>(), spoken[i + 1]["spoke"].get<double>()) << "line " << i << ": " << read->dump();
    }
  }
  EXPECT_EQ((*read)["count"], "1 of 3");
}

// An offline context computes samples without playing them, so no sound device is needed. The page
// catches its own exceptions and reports them under "error", which ends the wait at once instead
// of after the full time.
TEST(AppWritingAids, TheWebViewRendersTheSprintBellOffline) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kBell, .env = {{"DISPLAY", display.name()}}});
  const auto bell = app.wait_for_json("BELL ", 300s);
  ASSERT_TRUE(bell) << app.transcript();
  ASSERT_FALSE(bell->contains("error")) << bell->dump();
  // The second tone starts at 0.35 s, so the first 0.3 s hold the first tone alone. Its gain
  // climbs to 0.18 within 0.02 s and then decays; at 523 Hz a wave crest comes within about 2 ms
  // of the top, so the loudest sample lies just under 0.18.
  EXPECT_NEAR((*bell)["first"].get<double>(), 0.18, 0.01) << bell->dump();
  // From 2.6 s on only the second tone is left, as the first stops at 2.5 s. The second decays to
  // 0.0001 at 2.75 s, which puts its gain near 0.00016 at 2.6 s, well below the limit.
  EXPECT_LT((*bell)["tail"].get<double>(), 0.001) << bell->dump();
}

// The page opens the outline, its Characters tab and the export, and reports the names shown in
// the table. The test then compares the downloaded file with those names, so it needs no fixed
// list of characters.
TEST(AppWritingAids, TheCharactersCsvLandsInTheDownloadFolder) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  e2e::AppFolders folders;
  const auto target = folders.root / "downloads";
  // Made before the app starts, since the app is handed this path as its download folder through
  // the environment.
  std::filesystem::create_directories(target);
  e2e::AppUnderXvfb app(folders, {.page_script = kCsv, .env = {{"DISPLAY", display.name()}, {"FRAMEWICK_TEST_DOWNLOADS", target.string()}}});
  const auto exported = app.wait_for_json("EXPORTED ", 300s);
  ASSERT_TRUE(exported) << app.transcript();
  // The page reports even if it found no export button. Stopping here keeps the test from waiting
  // for a download nobody asked for.
  ASSERT_TRUE((*exported)["clicked"].get<bool>()) << exported->dump();
  std::filesystem::path csv;
  // Only a file with the .csv extension is taken; without one the path stays empty and the next
  // check prints the transcript.
  for (const auto& name : e2e::finished_downloads(target, 1))
    if (std::filesystem::path(name).extension() == ".csv") csv = target / name;
  ASSERT_FALSE(csv.empty()) << app.transcript();
  // Only the end of the name is fixed; what stands before it is left open.
  EXPECT_TRUE(csv.filename().string().ends_with(" - Characters.csv")) << csv;
  const std::string text = read_file(csv);
  EXPECT_TRUE(text.starts_with("Character,")) << text.substr(0, 200);
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  for (const auto& name : (*exported)["names"]) EXPECT_NE(text.find(name.get<std::string>()), std::string::npos) << name;
}

// Two rounds of entering and leaving focus mode, the first from a normal window and the second
// from one already full screen. The page says when the focus bar comes and goes, while the
// window's real state is asked of the X server, so neither side is taken at its word.
TEST(AppWritingAids, FocusModeWithTheShieldFillsTheScreenAndLeavingEndsIt) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  // The full screen state is set on the window by a window manager, so one must run on this
  // display before the app opens. Declared between the display and the app, it also outlives the
  // app and ends before the display does.
  e2e::WindowManager wm(display);
  if (!wm.found()) GTEST_SKIP() << "needs openbox and xprop";
  ASSERT_TRUE(wm.ready()) << "openbox did not take the display";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kShield, .env = {{"DISPLAY", display.name()}}});
  ASSERT_TRUE(app.wait_for_console("READY ", 300s)) << app.transcript();
  const std::string window = display.app_window();
  const std::string id = window.substr(0, window.find('\n'));
  ASSERT_FALSE(id.empty()) << window;
  // Reads the state from the window's _NET_WM_STATE property. Output without the full screen atom,
  // also when it is empty, counts as not full screen.
  const auto fullscreen = [&] {
    return e2e::command_output("DISPLAY=" + display.name() + " xprop -id " + id + " _NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") !=
           std::string::npos;
  };
  // The window manager changes the state some time after the page has printed its marker, so one
  // look could come too early. This looks up to 600 times with 100 ms between, at least a minute
  // in all, and tells whether the wanted state was reached, not which state holds.
  const auto becomes = [&](bool wanted) {
    for (int i = 0; i < 600; ++i) {
      if (fullscreen() == wanted) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  };
  // The first round proves something only if the window does not start out full screen.
  EXPECT_FALSE(fullscreen());
  display.xdotool("windowfocus --sync " + id);

  for (int round = 1; round <= 2; ++round) {
    const std::string n = std::to_string(round);
    display.xdotool("key ctrl+shift+f");
    ASSERT_TRUE(app.wait_for_console("FOCUS " + n, 300s)) << app.transcript();
    // In round 2 the window is full screen already, so this passes at its first look; what that
    // round really tests is the leaving further down.
    EXPECT_TRUE(becomes(true)) << "round " << n;
    display.xdotool("key Escape");
    ASSERT_TRUE(app.wait_for_console("LEFT " + n, 300s)) << app.transcript();
    // Leaving focus mode ends full screen, also when the window was full screen before it began.
    EXPECT_TRUE(becomes(false)) << "round " << n;
    // Prepares round 2. The page starts listening for F9 in the same step that prints LEFT 1, so
    // the key cannot be missed, and it comes only after full screen was seen to end. Otherwise the
    // page's request for full screen could overlap with the leaving.
    if (round == 1) {
      display.xdotool("key F9");
      ASSERT_TRUE(app.wait_for_console("FULL", 300s)) << app.transcript();
      // FULL only says that the request was answered. Round 2 must not begin until the window
      // really is full screen.
      ASSERT_TRUE(becomes(true));
    }
  }
}

}  // namespace

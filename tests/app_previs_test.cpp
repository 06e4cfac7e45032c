// The real application under X keeps previs files in the web view's indexed database: a clip and a
// 400 MB render uploaded in the media library are still there after a restart, and the clip plays
// through the system's decoders.
#include <gtest/gtest.h>

#include "e2e/app_under_xvfb.hpp"
#include "test_support.hpp"
#include "updater_test_support.hpp"

namespace {

namespace fs = std::filesystem;

// First start: uploads the clip given as base64 through the library's file input. Second start:
// reports what the library shows and plays the clip.
std::string page_script(const std::string& clip) {
  // Both starts run this same script, and a mark in the page's local storage tells them apart. The
  // first start sets the mark once both cards show, then holds back its FIRST line until a saved
  // project names render.bin or two minutes pass, because the app is ended soon after that line.
  // files() answers with the number of stored files, or with -1, -2 or an error text when the
  // database cannot be read, so a failure is not mistaken for an empty store.
  return e2e::kPageUntil + R"JS((async () => {
  const clip = ")JS" + clip + R"JS(";
  const files = () => new Promise((ok) => {
    const open = indexedDB.open("quillary-media", 1);
    open.onsuccess = () => {
      const db = open.result;
      try {
        const count = db.transaction("files").objectStore("files").count();
        count.onsuccess = () => { db.close(); ok(count.result); };
        count.onerror = () => { db.close(); ok(-1); };
      } catch (e) { db.close(); ok(String(e)); }
    };
    open.onerror = () => ok(-2);
  });
  await until(() => document.querySelector(".title-field"), 300000);
  const place = await until(() => [...document.querySelectorAll('nav[aria-label="Project"] button')].find((b) => b.textContent === "Previs and references"), 300000);
  if (!place) return console.log("FIRST " + JSON.stringify({ error: "no place" }));
  place.click();
  const input = await until(() => document.querySelector(".media-library input[type=file]"), 300000);
  if (localStorage.getItem("e2e.previs") !== "1") {
    const bytes = Uint8Array.from(atob(clip), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], "animatic.mp4", { type: "video/mp4" }));
    // A render near the upload limit, so the web view's storage quota is tried too.
    transfer.items.add(new File([new Uint8Array(400 * 1024 * 1024).fill(7)], "render.bin", { type: "application/octet-stream" }));
    input.files = transfer.files;
    input.dispatchEvent(new Event("change", { bubbles: true }));
    await until(() => document.querySelector(".media-card video") && document.querySelectorAll(".media-card").length === 2, 180000);
    localStorage.setItem("e2e.previs", "1");
    // Until the project file holds the two files: its write is done.
    const bridge = window.__framewickBridge;
    const inFile = async () => {
      for (const name of await bridge.invoke("list_projects").catch(() => []))
        if ((await bridge.invoke("load_project", { name }).catch(() => "")).includes("render.bin")) return true;
      return false;
    };
    for (const started = Date.now(); !(await inFile()) && Date.now() - started < 120000;) await new Promise((r) => setTimeout(r, 100));
    console.log("FIRST " + JSON.stringify({ files: await files(), notice: document.querySelector(".notice span")?.textContent ?? null }));
    return;
  }
  const video = await until(() => document.querySelector(".media-card video"), 300000);
  const missing = [...document.querySelectorAll(".media-missing")].some((s) => s.textContent === "Not on this device");
  let played = null;
  if (video) {
    video.muted = true;
    try {
      await video.play();
      await until(() => video.currentTime > 0.2, 300000);
      played = { width: video.videoWidth, height: video.videoHeight, time: video.currentTime > 0.2 };
    } catch (e) {
      played = String(e);
    }
  }
  console.log("AFTER " + JSON.stringify({ files: await files(), missing, played, error: video?.error?.message ?? null }));
})();)JS";
}

TEST(AppPrevis, UploadedFilesAreStoredAfterARestartAndTheClipPlays) {
  if (!e2e::have_display()) GTEST_SKIP() << "no X display";
  testing_support::TempDir work;
  const auto mp4 = work.path / "animatic.mp4";
  // Makes a two-second test pattern of 320 by 240 pixels in H.264, with the yuv420p layout that
  // common decoders accept. Without a working ffmpeg the test fails here instead of being skipped.
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=320x240:rate=15 -c:v libx264 -pix_fmt yuv420p '" +
                         mp4.string() + "'")
                            .c_str()),
            0);
  // Base64 contains no quotes or backslashes, so the clip can stand inside a JavaScript string
  // without escaping.
  const std::string script = page_script(updater_support::base64(updater_support::read_file(mp4)));
  // Declared outside the block so that both starts use the same folders; the second finds there
  // what the first stored.
  e2e::AppFolders folders;
  {
    // The inner block ends this app before the next one starts, so the second start has to read
    // from disk and two instances never share the folders.
    e2e::AppUnderXvfb app(folders, {.page_script = script});
    const auto first = app.wait_for_json("FIRST ", std::chrono::seconds(300));
    ASSERT_TRUE(first) << app.transcript();
    // One for the clip and one for the 400 MB render.
    EXPECT_EQ((*first)["files"], 2) << *first;
    // A notice is where the page would tell of an upload that went wrong, so none may be showing.
    EXPECT_EQ((*first)["notice"], nullptr) << *first;
  }
  // If the web view had lost its storage, the mark would be gone too: the script would upload
  // again and print FIRST, and the wait for AFTER would run out.
  e2e::AppUnderXvfb again(folders, {.page_script = script});
  const auto after = again.wait_for_json("AFTER ", std::chrono::seconds(180));
  ASSERT_TRUE(after) << again.transcript();
  // Counted in the database itself, so it does not rest on what the library's cards show.
  EXPECT_EQ((*after)["files"], 2) << *after;
  // True if any card says "Not on this device", which would mean that the project lists a file
  // whose content was not found.
  EXPECT_EQ((*after)["missing"], false) << *after;
  // The size is the one given to ffmpeg, read from the decoded video, and time is true once
  // playback has passed 0.2 seconds. A refused play gives an error text here and a missing video
  // gives null, so either fails. The page mutes the clip first, since web views commonly block
  // sound that no user gesture started.
  EXPECT_EQ((*after)["played"], (nlohmann::json{{"width", 320}, {"height", 240}, {"time", true}})) << *after;
}

}  // namespace

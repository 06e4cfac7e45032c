// The script page in the real application's web view: the paper at letter size, the type in the
// bundled Courier Prime at 12 points and six rows to the inch, each element at its format's left
// edge and width, each block in as many rows as the printed page gives it (the web view rounds glyph
// advances to whole pixels, which the page's letter spacing takes up), and its four faces loaded from the
// app's own assets before the page is drawn.
#include <gtest/gtest.h>

#include <string>

#include "e2e/app_under_xvfb.hpp"

namespace {

constexpr const char* kMeasure = R"JS((async () => {
  const start = Date.now();
  while (!document.querySelector(".script-sheet .pm-paper .block") && Date.now() - start < 20000) {
    await new Promise((r) => setTimeout(r, 20));
  }
  await document.fonts.ready;
  const loaded = () => [...document.fonts]
    .filter((f) => f.family.replace(/["']/g, "") === "Courier Prime" && f.status === "loaded")
    .map((f) => f.weight + " " + f.style);
  while (loaded().length === 0 && Date.now() - start < 20000) await new Promise((r) => setTimeout(r, 20));
  const paper = document.querySelector(".script-sheet .paper");
  const at = paper.getBoundingClientRect();
  const style = getComputedStyle(paper);
  // One inch of paper on screen: the frame's --in (84 px, 76 px beside the sidebar and scene cards).
  const inch = parseFloat(getComputedStyle(paper.closest(".app") || document.documentElement).getPropertyValue("--in"));
  const inches = (px) => Math.round(px / inch * 100) / 100;
  const boxes = {};
  const rows = [];
  for (const el of paper.querySelectorAll(".block")) {
    const r = el.getBoundingClientRect();
    rows.push(Math.round(r.height / (inch / 6)));
    const type = el.dataset.type;
    if (boxes[type]) continue;
    boxes[type] = [Math.round((r.left - at.left) / inch * 100) / 100, Math.round(r.width / inch * 100) / 100];
  }
  console.log("PAGE " + JSON.stringify({
    inch: inch === 76 || inch === 84 ? "frame" : inch,
    width: inches(at.width), minHeight: inches(parseFloat(style.minHeight)),
    points: Math.round(parseFloat(style.fontSize) / inch * 72 * 100) / 100,
    rowsPerInch: Math.round(inch / parseFloat(style.lineHeight) * 100) / 100,
    family: style.fontFamily.split(",")[0],
    boxes, rows, faces: [...new Set(loaded())].sort(),
  }));
})().catch((e) => console.log("PAGE failed " + e));)JS";

TEST(AppScriptPage, TheSampleLaysOutOnALetterPageInCourierPrime) {
  if (!e2e::have_display()) GTEST_SKIP() << "no DISPLAY";
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kMeasure});
  const auto line = app.wait_for_console("PAGE ", std::chrono::seconds(300));
  ASSERT_TRUE(line.has_value()) << app.transcript();
  EXPECT_EQ(*line,
            R"({"inch":"frame","width":8.5,"minHeight":11,"points":12,"rowsPerInch":6,"family":"\"Courier Prime\"",)"
            R"("boxes":{"transition":[6,1.5],"scene_heading":[1.5,6],"action":[1.5,6],"character":[3.7,3.3],)"
            R"("dialogue":[2.5,3.5],"parenthetical":[3.1,2.4]},"rows":[1,1,2,1,3,1,2,1,1,1,1,1,1,1,1,1,1],)"
            R"("faces":["400 italic","400 normal","700 italic","700 normal"]})")
      << app.transcript();
}

}  // namespace

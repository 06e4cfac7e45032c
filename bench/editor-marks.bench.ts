// Typing on a 120-page script with every mark on: findings on one block in five, revisions on a
// third, 300 tags, 100 notes, 5,000 unseen marks, 3 co-writers' carets, page starts and the real
// speller, with the checks and page starts recomputed from a deferred copy as the application does.
// Also: spelling the whole script with an empty answer memory, and the engine's load time.
import { bench, describe } from "vitest";
import { openApp, startAppSite } from "../frontend/e2e/appPage";
import { startEditorSite } from "../frontend/e2e/editorPage";
import type { MarkRange } from "../frontend/editor/blockMarks";
import type { UnseenMark } from "../frontend/editor/unseen";
import { paginate, type ScriptDocument } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { measureKeystrokes, middleDialogue } from "./editorKeystrokes";
import { percentile, report } from "./model-median";

const base = generateScript({ blocks: 2500, seed: 7 });
const doc: ScriptDocument = {
  ...base,
  id: "doc_bench_marks",
  blocks: base.blocks.map((b, i) => {
    let next = b;
    // a doubled space is a finding of its own on any block
    if (i % 5 === 0 && b.type !== "page_break" && b.text.includes(" ")) next = { ...next, text: next.text.replace(" ", "  ") };
    if (i % 3 === 0) next = { ...next, revision: "blue" };
    return next;
  }),
};
const pages = paginate(doc).pages.length;
const texts = doc.blocks.filter((b) => b.text.length > 12);
const ranges: Record<string, MarkRange[]> = {};
texts.slice(0, 300).forEach((b, i) => (ranges[b.id] = [{ kind: "tag", start: 0, end: 5, color: i % 2 ? "#43a047" : "#1e88e5", label: "Props" }]));
texts.slice(300, 400).forEach((b) => (ranges[b.id] = [...(ranges[b.id] ?? []), { kind: "note", start: 2, end: 9, noteId: `n_${b.id}` }]));
const unseen: UnseenMark[] = [];
for (let i = 0; unseen.length < 5000; i++) {
  const b = texts[i % texts.length];
  unseen.push({ id: b.id, start: (i * 3) % 8, end: ((i * 3) % 8) + 3, by: i % 2 ? "Ana" : "Bo", at: 1_700_000_000_000 + i });
}
const cowriters = [0.2, 0.5, 0.8].map((f, i) => {
  const b = texts[Math.floor(texts.length * f)];
  return { id: `dev${i}`, name: ["Ana", "Bo", "Cy"][i], color: ["#e53935", "#8e24aa", "#00897b"][i], blockId: b.id, offset: 2, end: 6 };
});

const site = await startEditorSite();
const page = await site.open();

// The engine's load time: from asking to the speller being given, in the page's worker.
await page.evaluate((marks) => localStorage.setItem("quillary.unseen.doc_bench_marks", JSON.stringify(marks)), unseen);
await page.evaluate((d) => window.editorDemo!.load(d), doc);
const loadStart = await page.evaluate(() => performance.now());
await page.evaluate(() => window.editorDemo!.everything(true));
await page.evaluate((props) => window.editorDemo!.setProps(props as never), { markRanges: ranges, cowriters });
// the page's own spell checking goes off once the speller is given
await page.waitForFunction(() => document.querySelector(".pm-paper")?.getAttribute("spellcheck") === "false", null, { timeout: 30_000 });
await page.waitForTimeout(500);
const loaded = (await page.evaluate(() => performance.now())) - loadStart;
const counts = await page.evaluate(() => ({
  markers: document.querySelectorAll(".pm-paper .marker").length,
  revisions: document.querySelectorAll(".pm-paper .rev-bar").length,
  tags: document.querySelectorAll(".pm-paper .bd-tag").length,
  notes: document.querySelectorAll(".pm-paper .note-mark").length,
  unseen: document.querySelectorAll(".pm-paper .unseen").length,
  carets: document.querySelectorAll(".pm-paper .cowriter-caret").length,
  pageStarts: document.querySelectorAll(".pm-paper .page-start").length,
  misses: document.querySelectorAll(".pm-paper .spell-miss").length,
}));
console.log(`marks drawn on a ${pages}-page script: ${JSON.stringify(counts)}`);
report("spelling engine loaded and given to the editor (worker, dictionary fetched from the page's origin)", loaded - 500, 1500);

// A fresh engine of its own, then the whole script spelled with an empty answer memory.
const spelling = await page.evaluate(() => window.editorDemo!.spellBench());
report("spelling engine load in a worker of its own", spelling.load, 1500);
report(`spelling ${pages} pages with an empty answer memory, worker round trip included (${spelling.misses} misses)`, spelling.spell, 300);

// Keystrokes into a dialogue line in the middle of the script.
await measureKeystrokes(page, doc, `keystroke with every mark on, ${pages} pages`);
const target = middleDialogue(doc);
const keystrokes = 200;

// The same script in the application's page, built in production mode: checks, page starts,
// the speller and the stored unseen marks as the application gives them; key to painted frame.
const appSite = await startAppSite();
const app = await openApp(appSite, {
  "quillary.draft": JSON.stringify(doc),
  [`quillary.unseen.${doc.id}`]: JSON.stringify(unseen),
});
await app.page.clock.resume();
await app.page.waitForFunction(() => document.querySelector(".pm-paper")?.getAttribute("spellcheck") === "false", null, { timeout: 30_000 });
await app.page.waitForFunction(() => document.querySelectorAll(".pm-paper .marker").length > 0, null, { timeout: 30_000 });
const appTarget = app.page.locator(`.pm-paper [data-block="${doc.blocks[target].id}"]`);
await appTarget.click();
await app.page.keyboard.press("End");
await app.page.evaluate(() => {
  const probe = { toFrame: [] as number[] };
  (window as unknown as { probe: typeof probe }).probe = probe;
  window.addEventListener(
    "keydown",
    () => {
      const start = performance.now();
      requestAnimationFrame(() => setTimeout(() => probe.toFrame.push(performance.now() - start), 0));
    },
    true,
  );
});
for (let i = 0; i < keystrokes; i++) {
  await app.page.keyboard.type(i % 6 === 5 ? " " : "a");
  await app.page.waitForFunction((n) => (window as unknown as { probe: { toFrame: number[] } }).probe.toFrame.length >= n, i + 1);
}
const appFrames = await app.page.evaluate(() => (window as unknown as { probe: { toFrame: number[] } }).probe.toFrame);
console.log(
  `keystroke in the app's page with checks, page starts, speller and 5,000 unseen marks, ${pages} pages, ${keystrokes} keys: ` +
    `to the painted frame median ${percentile(appFrames, 0.5).toFixed(2)} ms, 95th percentile ${percentile(appFrames, 0.95).toFixed(2)} ms`,
);
await app.context.close();
await appSite.close();

describe("script editor with every mark on", () => {
  bench("a keystroke", async () => {
    await page.keyboard.type("a");
  }, { iterations: 20, time: 0 });
});

process.on("beforeExit", () => void site.close());

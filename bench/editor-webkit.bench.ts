// The script editor in the whole application on the 128-page script of editor.bench.ts, in both engines:
// in the real app (WebKitGTK), keys typed with xdotool into its window on an X server of the benchmark's
// own; in Chromium, the same built front end with the same probe, keys from playwright. The time from
// each key to the reported document, to the end of the key's own handlers and to the painted frame;
// then, in the same page and engine, the floor: a plain editable element holding the same script's
// text in the same type, one key at a time. The app needs its test build (build/framewick-studio,
// which runs a script of the benchmark's in its page), Xvfb and xdotool.
import { bench, describe } from "vitest";
import { startAppSite } from "../frontend/e2e/appPage";
import { emptyPrevis, projectFileText } from "../frontend/app/projectFile";
import { paginate, type Comment, type ScriptDocument } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { emptyBudget } from "../frontend/production/budget";
import { emptyProduction, type Tag } from "../frontend/production/production";
import type { UnseenMark } from "../frontend/editor/unseen";
import { percentile } from "./model-median";
import { pageUntil, startApp } from "./webkitApp";

const keystrokes = 200;
const typed = Array.from({ length: keystrokes }, (_, i) => (i % 6 === 5 ? " " : "a")).join("");

const plain = generateScript({ blocks: 2500, seed: 7 });
const pages = paginate(plain).pages.length;
const target = plain.blocks.find((b, i) => i > plain.blocks.length / 2 && b.type === "dialogue")!;

// Every mark on: a finding on one block in five, a revision on a third, 300 breakdown tags, 100
// margin notes and 5,000 unseen co-writer changes, with the page starts and the speller the app
// draws by itself.
const marked: ScriptDocument = {
  ...plain,
  id: "doc_bench_keys",
  blocks: plain.blocks.map((b, i) => {
    let next = b;
    // a doubled space is a finding of its own on any block
    if (i % 5 === 0 && b.type !== "page_break" && b.text.includes(" ")) next = { ...next, text: next.text.replace(" ", "  ") };
    if (i % 3 === 0) next = { ...next, revision: "blue" };
    return next;
  }),
};
const texts = marked.blocks.filter((b) => b.text.length > 12 && b.id !== target.id);
const sceneOf = new Map<string, string>();
let scene = "";
for (const b of marked.blocks) {
  if (b.type === "scene_heading") scene = b.id;
  sceneOf.set(b.id, scene);
}
const tags: Tag[] = texts.slice(0, 300).map((b, i) => ({
  id: `tag_${i}`,
  sceneId: sceneOf.get(b.id) || marked.blocks[0].id,
  category: i % 2 ? "props" : "wardrobe",
  name: b.text.slice(0, 5),
  blockId: b.id,
  range: { start: 0, end: 5 },
}));
const comments: Comment[] = texts.slice(300, 400).map((b, i) => ({
  id: `note_${i}`,
  blockId: b.id,
  start: 2,
  end: 9,
  quote: b.text.slice(2, 9),
  author: "Ana",
  at: "2026-01-01T10:00:00.000Z",
  text: "Look again",
}));
const unseen: UnseenMark[] = [];
for (let i = 0; unseen.length < 5000; i++) {
  const b = texts[i % texts.length];
  unseen.push({ id: b.id, start: (i * 3) % 8, end: ((i * 3) % 8) + 3, by: i % 2 ? "Ana" : "Bo", at: 1_700_000_000_000 + i });
}
const projectOf = (doc: ScriptDocument, production = emptyProduction()) =>
  projectFileText({ document: doc, previs: emptyPrevis(), production, budget: emptyBudget(), later: [] });

interface Script {
  label: string;
  project: string;
  blocks: number;
  /** Browser storage before the app starts. */
  stored: Record<string, string>;
}
const scripts: Script[] = [
  { label: "", project: projectOf(plain), blocks: plain.blocks.length, stored: {} },
  {
    label: ", every mark on",
    project: projectOf({ ...marked, comments }, { ...emptyProduction(), tags }),
    blocks: marked.blocks.length,
    stored: { [`quillary.unseen.${marked.id}`]: JSON.stringify(unseen) },
  },
];

// Opens the project as a writer's picked file would, puts the caret at the end of the target line and
// says READY; then times each key: to the editor's first change after it, to the end of the key's own
// handlers and to the next painted frame. After the last key it hides the app, puts the same text in
// a plain editable element and says FLOOR; the next keys go there, timed the same way.
const pageScript = (script: Script) => `(async () => {
  ${pageUntil}
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  await until(() => document.querySelector(".ProseMirror"));
  await pause(500);
  const files = new DataTransfer();
  files.items.add(new File([${JSON.stringify(script.project)}], "Bench.quillary", { type: "application/json" }));
  const picker = document.querySelector('input[data-picker="open-script"]');
  picker.files = files.files;
  picker.dispatchEvent(new Event("change", { bubbles: true }));
  const line = await until(() => {
    const editor = document.querySelector(".ProseMirror");
    return editor && editor.querySelectorAll("p.block").length >= ${script.blocks} &&
      editor.querySelector('p.block[data-block="${target.id}"]');
  });
  if (!line) return console.log("RESULT " + JSON.stringify({ error: "the script did not open" }));
  const editor = document.querySelector(".ProseMirror");
  const caretAtEnd = (el) => {
    el.scrollIntoView({ block: "center" });
    const range = document.createRange();
    range.selectNodeContents(el);
    range.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  };
  // the marks the app draws by itself come from copies made once typing pauses
  await until(() => editor.querySelector(".page-start"), 20000);
  await pause(1500);
  editor.focus();
  caretAtEnd(line);
  await pause(1000);
  const count = (sel) => editor.querySelectorAll(sel).length;
  const marks = {
    markers: count(".marker"), revisions: count(".rev-bar"), tags: count(".bd-tag"), notes: count(".note-mark"),
    unseen: count(".unseen"), pageStarts: count(".page-start"), misses: count(".spell-miss"),
    // chunks of blocks out of view skipped where the engine can
    skipped: getComputedStyle(line.closest(".chunk") ?? line).contentVisibility === "auto",
  };
  // The frames of a page where nothing changes: the time between two of them.
  const idleFrames = await new Promise((done) => {
    const at = [];
    const tick = (t) => (at.push(t), at.length < 31 ? requestAnimationFrame(tick) : done(at.slice(1).map((v, i) => v - at[i])));
    requestAnimationFrame(tick);
  });

  const result = { marks, idleFrames };
  const newProbe = () => ({ start: 0, open: false, toReport: [], toFrame: [], handled: [] });
  let probe = newProbe();
  let watched = editor;
  const observer = new MutationObserver(() => {
    if (!probe.open) return;
    probe.open = false;
    probe.toReport.push(performance.now() - probe.start);
  });
  observer.observe(editor, { subtree: true, childList: true, characterData: true });
  let finished = () => {};
  window.addEventListener("keydown", (e) => {
    const start = (probe.start = performance.now());
    const mine = probe;
    mine.open = true;
    // after every handler of the key (the page's own keypress listeners and the work they queue)
    window.addEventListener("keypress", () => queueMicrotask(() => mine.handled.push(performance.now() - start)), { once: true });
    requestAnimationFrame(() => setTimeout(() => {
      mine.toFrame.push(performance.now() - start);
      if (mine.toFrame.length === ${keystrokes}) finished();
    }, 0));
  }, true);
  await new Promise((r) => { finished = r; console.log("READY"); });
  result.app = probe;
  result.typed = line.textContent.slice(-20);
  await pause(1500);

  // The floor: the same blocks' text in a plain editable element in the page's type, the app hidden.
  const root = document.getElementById("root");
  root.style.display = "none";
  const floor = document.createElement("div");
  floor.contentEditable = "true";
  floor.spellcheck = false;
  floor.style.cssText = "position:fixed;inset:0;overflow:auto;background:#fffdf8;color:#2f2c28;outline:none";
  const paper = document.createElement("div");
  paper.style.cssText = "width:6in;margin:24px auto;padding:1in 1in 1in 1.5in;font-family:'Courier Prime',monospace;" +
    "font-size:12pt;line-height:calc(1in / 6);white-space:pre-wrap;overflow-wrap:break-word;";
  let floorLine = null;
  for (const p of editor.querySelectorAll("p.block")) {
    const el = document.createElement("p");
    el.style.margin = "0 0 calc(1in / 6)";
    el.textContent = p.textContent;
    if (p === line) floorLine = el;
    paper.append(el);
  }
  floor.append(paper);
  document.body.append(floor);
  floor.focus();
  caretAtEnd(floorLine);
  await pause(1000);
  probe = newProbe();
  observer.disconnect();
  observer.observe(floor, { subtree: true, childList: true, characterData: true });
  await new Promise((r) => { finished = r; console.log("FLOOR"); });
  result.floor = probe;
  result.floorTyped = floorLine.textContent.slice(-20);
  console.log("RESULT " + JSON.stringify(result));
})().catch((e) => console.log("RESULT " + JSON.stringify({ error: String(e) })));`;

interface KeyTimes {
  toReport: number[];
  toFrame: number[];
  handled: number[];
}

interface Probe {
  error?: string;
  app: KeyTimes;
  floor: KeyTimes;
  marks: Record<string, number | boolean>;
  idleFrames: number[];
  typed: string;
  floorTyped: string;
}
function print(engine: string, script: Script, probe: Probe): void {
  if (probe.error) throw new Error(probe.error);
  const f = (v: number) => v.toFixed(2);
  const med = (xs: number[]) => percentile(xs, 0.5);
  const p95 = (xs: number[]) => percentile(xs, 0.95);
  const q = (xs: number[]) => `median ${f(med(xs))} ms, 95th percentile ${f(p95(xs))} ms`;
  const { app, floor } = probe;
  console.log(
    `keystroke in ${engine}, whole app${script.label}, ${pages}-page script, ${keystrokes} keys (${JSON.stringify(probe.marks)}): ` +
      `to the painted frame ${q(app.toFrame)} (targets: at most 8 ms median, 16 ms at the 95th percentile); ` +
      `the key's own handlers end after ${q(app.handled)} (target: at most 4 ms median); ` +
      `to the reported document ${q(app.toReport)}; ` +
      `the floor (a plain editable element with the same text) to the painted frame ${q(floor.toFrame)}; ` +
      `the app over the floor: ${f(med(app.toFrame) / med(floor.toFrame))}× median, ${f(p95(app.toFrame) / p95(floor.toFrame))}× at the 95th percentile (target: at most 1.5×); ` +
      `between two frames of the page at rest: median ${f(med(probe.idleFrames))} ms ` +
      `(the line ends "${probe.typed}", the floor's "${probe.floorTyped}")`,
  );
}

async function measureChromium(script: Script): Promise<void> {
  const site = await startAppSite();
  try {
    const context = await site.browser.newContext({ viewport: { width: 1440, height: 900 } });
    await context.addInitScript((items) => {
      for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    }, script.stored);
    const page = await context.newPage();
    const lines: string[] = [];
    let heard: () => void = () => {};
    page.on("console", (m) => {
      lines.push(m.text());
      heard();
    });
    const next = (prefix: string, ms: number) =>
      new Promise<string>((ok, fail) => {
        const timer = setTimeout(() => fail(new Error(`no ${prefix.trim()} from the page`)), ms);
        const look = () => {
          const found = lines.find((l) => l.startsWith(prefix));
          if (found) (clearTimeout(timer), ok(found.slice(prefix.length)));
        };
        heard = look;
        look();
      });
    await page.goto(site.url);
    page.evaluate(pageScript(script)).catch(() => undefined);
    await next("READY", 90_000);
    await page.keyboard.type(typed, { delay: 60 });
    await next("FLOOR", 60_000);
    await page.keyboard.type(typed, { delay: 60 });
    print("Chromium", script, JSON.parse(await next("RESULT ", 60_000)) as Probe);
  } catch (e) {
    console.log(`keystroke in Chromium, whole app${script.label}: no figures (${String(e)})`);
  } finally {
    await site.close();
  }
}

/** Measures in the app; a run whose keys never reach the page (the window not focused) is tried once more. */
async function measureWebKit(script: Script, label: string, extraEnv: Record<string, string>, again = true): Promise<void> {
  const app = await startApp(pageScript(script), { "quillary.tour.done": "1", ...script.stored }, extraEnv);
  if (!app) return;
  let failed = false;
  try {
    const result = app.line("RESULT ", 480_000);
    await Promise.race([app.line("READY", 240_000), result]);
    const floor = app.line("FLOOR", 90_000);
    app.type(typed);
    await Promise.race([floor, result]);
    app.type(typed);
    print(`the app's web view (WebKitGTK${label})`, script, JSON.parse(await result) as Probe);
  } catch (e) {
    failed = again;
    if (!again) console.log(`keystroke in the app's web view${label}, whole app${script.label}: no figures (${String(e)})`);
  } finally {
    await app.close();
  }
  if (failed) await measureWebKit(script, label, extraEnv, false);
}

// The web view as the app sets it up (its hardware-acceleration policy chosen by the renderer), and
// with the other policy forced, on the script with every mark on.
const policies: { label: string; env: Record<string, string> }[] = [
  { label: ", compositing as the app chooses", env: {} },
  { label: ", compositing forced on", env: { FRAMEWICK_COMPOSITING: "on" } },
  { label: ", compositing forced off", env: { FRAMEWICK_COMPOSITING: "off" } },
];
// FRAMEWICK_BENCH_ENGINE=chromium or webkit measures one engine; FRAMEWICK_BENCH_MARKS=1 only the script with every mark on.
const only = process.env.FRAMEWICK_BENCH_ENGINE;
for (const script of process.env.FRAMEWICK_BENCH_MARKS ? scripts.slice(1) : scripts) {
  if (only !== "chromium") {
    for (const { label, env } of script === scripts[0] ? policies.slice(0, 1) : policies) await measureWebKit(script, label, env);
  }
  if (only !== "webkit") await measureChromium(script);
}

describe("script editor in the whole app", () => {
  bench("keystrokes measured above", () => {}, { iterations: 1, time: 0 });
});

// The script editor in Chromium on a 120-page script: keystroke to the reported document and to
// the painted frame, and opening the script in the editor.
import { bench, describe } from "vitest";
import { startEditorSite } from "../frontend/e2e/editorPage";
import { paginate } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { report } from "./model-median";

const doc = generateScript({ blocks: 2500, seed: 7 });
const pages = paginate(doc).pages.length;
const site = await startEditorSite();
const page = await site.open();

/** Milliseconds from handing the script to the editor to the frame that shows it. */
function openOnce(): Promise<number> {
  return page.evaluate(
    (d) =>
      new Promise<number>((done) => {
        const before = document.querySelector(".pm-paper");
        const start = performance.now();
        window.editorDemo!.load(d);
        const check = () => {
          const paper = document.querySelector(".pm-paper");
          if (paper && paper !== before && paper.childElementCount >= d.blocks.length) {
            requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
          } else requestAnimationFrame(check);
        };
        check();
      }),
    doc,
  );
}

const percentile = (values: number[], p: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
};

const opens: number[] = [];
for (let i = 0; i < 8; i++) opens.push(await openOnce());
report(`open a ${pages}-page script in the editor`, percentile(opens.slice(2), 0.5), 400);

// Keystrokes into a dialogue line in the middle of the script.
const target = doc.blocks.findIndex((b, i) => i > doc.blocks.length / 2 && b.type === "dialogue");
await page.evaluate((id) => window.editorDemo!.focus(id), doc.blocks[target].id);
await page.waitForFunction((id) => window.editorDemo!.caret()?.blockId === id, doc.blocks[target].id);
await page.keyboard.press("End");
await page.evaluate(() => {
  const probe = { start: 0, toReport: [] as number[], toFrame: [] as number[] };
  (window as unknown as { probe: typeof probe }).probe = probe;
  const reports = window.editorDemo!.reports();
  const push = reports.push.bind(reports);
  reports.push = (...items) => {
    probe.toReport.push(performance.now() - probe.start);
    return push(...items);
  };
  window.addEventListener(
    "keydown",
    () => {
      probe.start = performance.now();
      const start = probe.start;
      requestAnimationFrame(() => setTimeout(() => probe.toFrame.push(performance.now() - start), 0));
    },
    true,
  );
});
const keystrokes = 200;
for (let i = 0; i < keystrokes; i++) {
  await page.keyboard.type(i % 6 === 5 ? " " : "a");
  await page.waitForFunction((n) => (window as unknown as { probe: { toFrame: number[] } }).probe.toFrame.length >= n, i + 1);
}
const probe = await page.evaluate(() => (window as unknown as { probe: { toReport: number[]; toFrame: number[] } }).probe);
console.log(
  `keystroke on a ${pages}-page script, ${keystrokes} keys: to the reported document median ${percentile(probe.toReport, 0.5).toFixed(2)} ms, ` +
    `95th percentile ${percentile(probe.toReport, 0.95).toFixed(2)} ms; to the painted frame median ${percentile(probe.toFrame, 0.5).toFixed(2)} ms, ` +
    `95th percentile ${percentile(probe.toFrame, 0.95).toFixed(2)} ms (targets: under 8 ms median, under 16 ms at the 95th percentile)`,
);

describe("script editor in the browser", () => {
  bench(`open a ${pages}-page script`, async () => {
    await openOnce();
  }, { iterations: 3, time: 0 });
});

process.on("beforeExit", () => void site.close());

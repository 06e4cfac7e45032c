// The script editor in Chromium on a 120-page script: keystroke to the reported document and to
// the painted frame, and opening the script in the editor.
import { bench, describe } from "vitest";
import { startEditorSite } from "../frontend/e2e/editorPage";
import { paginate } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { measureKeystrokes } from "./editorKeystrokes";
import { percentile, report } from "./model-median";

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

const opens: number[] = [];
for (let i = 0; i < 8; i++) opens.push(await openOnce());
report(`open a ${pages}-page script in the editor`, percentile(opens.slice(2), 0.5), 400);

// Keystrokes into a dialogue line in the middle of the script.
await measureKeystrokes(page, doc, `keystroke on a ${pages}-page script`);

describe("script editor in the browser", () => {
  bench(`open a ${pages}-page script`, async () => {
    await openOnce();
  }, { iterations: 3, time: 0 });
});

process.on("beforeExit", () => void site.close());

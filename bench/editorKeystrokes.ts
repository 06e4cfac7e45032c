// Keystrokes into the editor's try-out page: from each key to the reported document and to the
// next painted frame.
import type { Page } from "playwright-core";
import type { ScriptDocument } from "../frontend/model";
import { percentile } from "./model-median";

/** The dialogue line in the middle of the script that the keys go into. */
export const middleDialogue = (doc: ScriptDocument): number =>
  doc.blocks.findIndex((b, i) => i > doc.blocks.length / 2 && b.type === "dialogue");

/** Types `keystrokes` keys at the end of the middle dialogue line and prints the figures under `label`. */
export async function measureKeystrokes(page: Page, doc: ScriptDocument, label: string, keystrokes = 200): Promise<void> {
  const target = middleDialogue(doc);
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
  for (let i = 0; i < keystrokes; i++) {
    await page.keyboard.type(i % 6 === 5 ? " " : "a");
    await page.waitForFunction((n) => (window as unknown as { probe: { toFrame: number[] } }).probe.toFrame.length >= n, i + 1);
  }
  const probe = await page.evaluate(() => (window as unknown as { probe: { toReport: number[]; toFrame: number[] } }).probe);
  console.log(
    `${label}, ${keystrokes} keys: to the reported document median ${percentile(probe.toReport, 0.5).toFixed(2)} ms, ` +
      `95th percentile ${percentile(probe.toReport, 0.95).toFixed(2)} ms; to the painted frame median ${percentile(probe.toFrame, 0.5).toFixed(2)} ms, ` +
      `95th percentile ${percentile(probe.toFrame, 0.95).toFixed(2)} ms (targets: under 8 ms median, under 16 ms at the 95th percentile)`,
  );
}

type FrameProbe = { frameProbe?: { toFrame: number[] } };

/**
 * Types `keystrokes` keys into whatever holds the caret and answers each key's time from key-down to
 * the next painted frame.
 */
export async function keyToFrameTimes(page: Page, keystrokes: number): Promise<number[]> {
  await page.evaluate(() => {
    const w = window as FrameProbe;
    if (!w.frameProbe) {
      window.addEventListener(
        "keydown",
        () => {
          const start = performance.now();
          requestAnimationFrame(() => setTimeout(() => w.frameProbe!.toFrame.push(performance.now() - start), 0));
        },
        true,
      );
    }
    w.frameProbe = { toFrame: [] };
  });
  for (let i = 0; i < keystrokes; i++) {
    await page.keyboard.type(i % 6 === 5 ? " " : "a");
    await page.waitForFunction((n) => (window as FrameProbe).frameProbe!.toFrame.length >= n, i + 1);
  }
  return page.evaluate(() => (window as FrameProbe).frameProbe!.toFrame);
}

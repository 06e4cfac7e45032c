// Keystroke to painted frame on a 120-page script in Chromium, the editor alone (with the checks,
// page starts and speller the app gives it) against the whole application frame around it (top bar,
// status bar, menus, panels), in the same run: rounds of keys alternate between the two pages so both
// see the same machine.
import type { Page } from "playwright-core";
import { bench, describe } from "vitest";
import { startAppSite } from "../frontend/e2e/appPage";
import { startEditorSite } from "../frontend/e2e/editorPage";
import { paginate } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { openSeededPage } from "./chromium-timing";
import { keyToFrameTimes, middleDialogue } from "./editorKeystrokes";
import { percentile } from "./model-median";

const doc = generateScript({ blocks: 2500, seed: 7 });
const pages = paginate(doc).pages.length;
const target = doc.blocks[middleDialogue(doc)].id;

const editorSite = await startEditorSite();
const editor = await editorSite.open();
await editor.setViewportSize({ width: 1440, height: 900 });
await editor.evaluate((d) => window.editorDemo!.load(d), doc);
await editor.waitForFunction((n) => document.querySelectorAll(".pm-paper .block").length >= n, doc.blocks.length);
// The editor with what the app gives it: checks and page starts from a deferred copy, and the speller.
await editor.evaluate(() => window.editorDemo!.everything(true));
await editor.waitForFunction(() => document.querySelector(".pm-paper .page-start") !== null);
await new Promise((r) => setTimeout(r, 1500));
await editor.evaluate((id) => window.editorDemo!.focus(id), target);
await editor.keyboard.press("End");

const appSite = await startAppSite();
const app = await openSeededPage(appSite, { "quillary.draft": JSON.stringify(doc) });
await app.locator(".paper .block").first().waitFor();
await app.locator(".save-status").waitFor();
// The caret at the end of the same dialogue line, as a click there would put it.
await app.evaluate((id) => {
  const block = document.querySelector<HTMLElement>(`.pm-paper [data-block="${id}"]`)!;
  block.scrollIntoView({ block: "center" });
  (block.closest(".ProseMirror") as HTMLElement).focus();
  const range = document.createRange();
  range.selectNodeContents(block);
  range.collapse(false);
  getSelection()!.removeAllRanges();
  getSelection()!.addRange(range);
}, target);
await new Promise((r) => setTimeout(r, 1500));

const alone: number[] = [];
const framed: number[] = [];
const round = async (page: Page, into: number[]) => into.push(...(await keyToFrameTimes(page, 40)));
for (let i = 0; i < 5; i++) {
  await round(editor, alone);
  await round(app, framed);
}
const p95 = (xs: number[]) => percentile(xs, 0.95);
const med = (xs: number[]) => percentile(xs, 0.5);
console.log(
  `keystroke to painted frame, ${pages} pages, ${alone.length} keys each: editor alone median ${med(alone).toFixed(2)} ms, ` +
    `p95 ${p95(alone).toFixed(2)} ms; whole frame median ${med(framed).toFixed(2)} ms, p95 ${p95(framed).toFixed(2)} ms; ` +
    `p95 difference ${(p95(framed) - p95(alone)).toFixed(2)} ms (target within 2 ms)`,
);

describe("keystrokes with the frame", () => {
  bench("ten keys in the whole frame", async () => {
    await keyToFrameTimes(app, 10);
  }, { iterations: 2, time: 0 });
});

process.on("beforeExit", () => void Promise.all([editorSite.close(), appSite.close()]));

// A long script just opened, whose page builds its first chunks at once and the rest after the first
// frame: before they are built, find in page reaches their text; the keys to the script's ends go
// there; and each chunk shows its marks from the frame it is first drawn in.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { Block, ScriptDocument } from "../model";
import { editorPageForFile } from "./siteFixture";

let page: Page;
editorPageForFile((opened) => (page = opened));

let loads = 0;
/**
 * 1,500 blocks: a scene every ten, each with a cue (every third one voiced over) and its speech;
 * every seventh block revised in blue. Block `i` says "Line i".
 */
function longScript(): ScriptDocument {
  loads++;
  const blocks = Array.from({ length: 1500 }, (_, i): Block => {
    const base = { id: `o${loads}b${i}`, ...(i % 7 === 3 ? { revision: "blue" } : {}) };
    if (i % 10 === 0) return { ...base, type: "scene_heading", text: `INT. ROOM ${i} - DAY` };
    if (i % 10 === 1) return { ...base, type: "character", text: "MARA", ...(i % 3 === 0 ? { extension: "V.O." } : {}) };
    if (i % 10 === 2) return { ...base, type: "dialogue", text: `Line ${i}, said aloud.` };
    return { ...base, type: "action", text: `Line ${i} of the long script.` };
  });
  return { id: `doc_open${loads}`, format: "feature", titlePage: {}, blocks };
}

/** Loads a script and waits until every chunk of its page is built. */
async function loadWhole(doc: ScriptDocument): Promise<void> {
  await page.evaluate((d) => window.editorDemo!.load(d), doc);
  await page.locator(".pm-paper p.block").nth(doc.blocks.length - 1).waitFor({ state: "attached" });
  await expect.poll(() => page.locator(".pm-paper > .chunk.later").count()).toBe(0);
}

describe("a long script just opened", () => {
  it("lets the browser's find in page and the editor's own find reach the chunks not built yet", async () => {
    const doc = longScript();
    const seen = await page.evaluate(
      (d) =>
        new Promise<{ waiting: number; inPage: boolean[]; count: string; marked: string[] }>((done) => {
          // looked at once the first frame is painted, before any chunk after the first is built
          const watch = new MutationObserver(() => {
            const waiting = document.querySelectorAll(".pm-paper > .chunk.later").length;
            if (waiting === 0 || document.querySelector(".script-sheet.opening")) return;
            watch.disconnect();
            const inPage = ["Line 1499 of the long", "Line 802, said aloud"].map((text) => {
              getSelection()!.removeAllRanges();
              return (window as unknown as { find(text: string): boolean }).find(text);
            });
            getSelection()!.removeAllRanges();
            window.dispatchEvent(new CustomEvent("quillary:editor", { detail: { cmd: "find" } }));
            const field = () => document.querySelector<HTMLInputElement>(".find-bar input");
            const typed = new MutationObserver(() => {
              const input = field();
              if (!input || input.value === "Line 1499 ") return;
              input.focus();
              const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
              set.call(input, "Line 1499 ");
              input.dispatchEvent(new Event("input", { bubbles: true }));
            });
            typed.observe(document.body, { childList: true, subtree: true });
            const shown = setInterval(() => {
              const count = document.querySelector(".find-bar .find-count")?.textContent ?? "";
              if (count !== "1 match") return;
              clearInterval(shown);
              typed.disconnect();
              done({ waiting, inPage, count, marked: [...document.querySelectorAll(".pm-paper .find-hit")].map((h) => h.closest("p.block")!.textContent!) });
            }, 20);
          });
          watch.observe(document.body, { childList: true, subtree: true, attributeFilter: ["class"] });
          window.editorDemo!.load(d);
        }),
      doc,
    );
    expect(seen.waiting).toBeGreaterThan(0);
    expect(seen.inPage).toEqual([true, true]);
    expect(seen.count).toBe("1 match");
    expect(seen.marked).toEqual(["Line 1499 of the long script."]);
    await page.keyboard.press("Escape");
  });

  it("takes Ctrl+End and Ctrl+Home to the script's ends, with Shift selecting to them, the caret in view", async () => {
    const doc = longScript();
    const last = doc.blocks.length - 1;
    const inView = (i: number) =>
      page.evaluate((i) => {
        const box = document.querySelectorAll(".pm-paper p.block")[i].getBoundingClientRect();
        return box.bottom > 0 && box.top < innerHeight;
      }, i);
    // at once after opening, and once every chunk is built
    for (const early of [true, false]) {
      if (early) await page.evaluate((d) => window.editorDemo!.load(d), doc);
      else await loadWhole(doc);
      await page.locator(".pm-paper p.block").nth(1).click();
      await page.keyboard.press("Control+End");
      await expect.poll(() => page.evaluate(() => window.editorDemo!.caret())).toEqual({ blockId: doc.blocks[last].id, offset: doc.blocks[last].text.length });
      await expect.poll(() => inView(last)).toBe(true);
      await page.keyboard.press("Control+Shift+Home");
      const selected = await page.evaluate(() => getSelection()!.toString());
      expect(selected.startsWith("INT. ROOM 0 - DAY")).toBe(true);
      expect(selected.endsWith("Line 1499 of the long script.")).toBe(true);
      await expect.poll(() => inView(0)).toBe(true);
      await page.keyboard.press("Control+End");
      await page.keyboard.press("Control+Home");
      expect(await page.evaluate(() => window.editorDemo!.caret())).toEqual({ blockId: doc.blocks[0].id, offset: 0 });
      await page.keyboard.press("Control+Shift+End");
      expect(await page.evaluate(() => getSelection()!.toString().length)).toBe(selected.length);
    }
  });

  it("draws each chunk's revision marks and cue extensions in the frame it is built, and keeps them all", async () => {
    const doc = longScript();
    const revised = doc.blocks.filter((b) => b.revision === "blue").length;
    const voiced = doc.blocks.filter((b) => b.extension).length;
    const builds = await page.evaluate(
      (d) =>
        new Promise<{ blocks: number; wrong: string[] }[]>((done) => {
          const seen = new Map<Element, { blocks: number; wrong: string[] }>();
          const marked = new Map(d.blocks.map((b) => [b.id, { bar: b.revision === "blue", extension: b.extension !== undefined }]));
          // each chunk as it first shows its blocks, in the same task as it is built
          const watch = new MutationObserver(() => {
            for (const chunk of document.querySelectorAll(".pm-paper > .chunk:not(.later)")) {
              if (seen.has(chunk)) continue;
              const blocks = [...chunk.querySelectorAll<HTMLElement>("p.block")];
              const wrong = blocks
                .filter((p) => {
                  const want = marked.get(p.dataset.block!)!;
                  return want.bar !== (p.querySelector(".rev-bar") !== null) || want.extension !== (p.querySelector(".extension") !== null);
                })
                .map((p) => p.dataset.block!);
              seen.set(chunk, { blocks: blocks.length, wrong });
            }
            if (document.querySelectorAll(".pm-paper > .chunk").length > 1 && !document.querySelector(".pm-paper > .chunk.later")) {
              watch.disconnect();
              done([...seen.values()]);
            }
          });
          watch.observe(document.body, { childList: true, subtree: true });
          window.editorDemo!.load(d);
        }),
      doc,
    );
    expect(builds.length).toBeGreaterThan(16);
    expect(builds.reduce((n, b) => n + b.blocks, 0)).toBe(doc.blocks.length);
    expect(builds.flatMap((b) => b.wrong)).toEqual([]);
    // and the page shows them all once it is whole
    expect(await page.locator(".pm-paper .rev-bar").count()).toBe(revised);
    expect(await page.locator(".pm-paper .extension").count()).toBe(voiced);
  });
});

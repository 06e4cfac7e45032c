// The script editor on a long script, whose blocks the page keeps in chunks of a few dozen: keys,
// selections, paste and drag at and across the chunks' edges act as anywhere else, and undo and redo
// bring each change back exactly.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { Block, ScriptDocument } from "../model";
import { editorPageForFile } from "./siteFixture";

let page: Page;
editorPageForFile((opened) => (page = opened));

let loads = 0;
/** 420 blocks, a scene heading every ten ("INT. ROOM 30 - DAY"), action lines between ("Line 31."). */
function longScript(id = "doc_long"): ScriptDocument {
  loads++;
  const blocks = Array.from({ length: 420 }, (_, i): Block => (i % 10 === 0 ? { id: `l${loads}b${i}`, type: "scene_heading", text: `INT. ROOM ${i} - DAY` } : { id: `l${loads}b${i}`, type: "action", text: `Line ${i}.` }));
  return { id, format: "feature", titlePage: {}, blocks };
}

const settle = () => page.evaluate(() => new Promise<void>((done) => requestAnimationFrame(() => setTimeout(done, 0))));
/** Waits until the co-writers' marks of a document are in the page's storage. */
const unseenStored = (page: Page, id: string) =>
  expect.poll(() => page.evaluate((key) => localStorage.getItem(key), `quillary.unseen.${id}`)).not.toBeNull();

async function load(doc: ScriptDocument): Promise<void> {
  await page.evaluate((d) => window.editorDemo!.load(d), doc);
  await page.locator(".pm-paper p.block").nth(doc.blocks.length - 1).waitFor({ state: "attached" });
}

/** Selects from offset `x` of block `a` to offset `y` of block `b` through the page's own selection. */
async function select(a: number, x: number, b = a, y = x): Promise<void> {
  await page.evaluate(
    ([a, x, b, y]) => {
      const blocks = document.querySelectorAll(".pm-paper p.block");
      const at = (i: number, offset: number): [Node, number] => {
        const text = [...blocks[i].childNodes].find((n) => n.nodeType === Node.TEXT_NODE);
        return [text ?? blocks[i], offset];
      };
      blocks[a].scrollIntoView({ block: "center" });
      (document.querySelector(".pm-paper") as HTMLElement).focus();
      getSelection()!.setBaseAndExtent(...at(a, x), ...at(b, y));
    },
    [a, x, b, y],
  );
  await settle();
}

async function copy(): Promise<{ html: string; text: string }> {
  return page.evaluate(() => {
    const data = new DataTransfer();
    document.querySelector(".pm-paper")!.dispatchEvent(new ClipboardEvent("copy", { clipboardData: data, bubbles: true, cancelable: true }));
    return { html: data.getData("text/html"), text: data.getData("text/plain") };
  });
}

async function paste(html: string | null, text: string): Promise<void> {
  await page.evaluate(
    ([html, text]) => {
      const data = new DataTransfer();
      if (html !== null) data.setData("text/html", html);
      data.setData("text/plain", text!);
      document.querySelector(".pm-paper")!.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    },
    [html, text],
  );
}

/** Drags the selection from block `grab` and drops it 20 px into block `drop`. */
async function drag(grab: number, drop: number): Promise<void> {
  await page.evaluate(
    ([grab, drop]) => {
      const blocks = document.querySelectorAll(".pm-paper p.block");
      const data = new DataTransfer();
      const from = blocks[grab].getBoundingClientRect();
      blocks[grab].dispatchEvent(new DragEvent("dragstart", { dataTransfer: data, bubbles: true, cancelable: true, clientX: from.left + 10, clientY: from.top + 5 }));
      blocks[drop].scrollIntoView({ block: "center" });
      const to = blocks[drop].getBoundingClientRect();
      blocks[drop].dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true, clientX: to.left + 20, clientY: to.top + 5 }));
    },
    [grab, drop],
  );
}

/** The script's blocks as the editor reports them, what the page shows, and the page's chunk sizes. */
const seen = () =>
  page.evaluate(() => {
    const blocks = window.editorDemo!.doc().blocks;
    return {
      texts: blocks.map((b) => b.text),
      ids: blocks.map((b) => b.id),
      shown: [...document.querySelectorAll(".pm-paper p.block")].map((p) => p.textContent),
      chunks: [...document.querySelectorAll(".pm-paper > .chunk")].map((c) => c.childElementCount),
    };
  });

const press = (...keys: string[]) => async () => {
  for (const key of keys) await page.keyboard.press(key);
};

// Blocks 0-31 fill the first chunk, 32-63 the second, and so on.
const edits: [string, () => Promise<void>, number, [number, string[]]][] = [
  ["Backspace at the start of a chunk's first block", async () => (await select(32, 0), await press("Backspace")()), 419, [31, ["Line 31.Line 32.", "Line 33."]]],
  ["Delete at the end of a chunk's last block", async () => (await select(31, 8), await press("Delete")()), 419, [31, ["Line 31.Line 32.", "Line 33."]]],
  ["Backspace at the start of the third chunk", async () => (await select(64, 0), await press("Backspace")()), 419, [63, ["Line 63.Line 64.", "Line 65."]]],
  ["Enter at the end of a chunk's last block", async () => (await select(31, 8), await press("Enter")()), 421, [31, ["Line 31.", "", "Line 32."]]],
  ["Enter inside a chunk's first block", async () => (await select(32, 4), await press("Enter")()), 421, [32, ["Line", " 32.", "Line 33."]]],
  ["Shift+Enter at the end of a chunk's last block", async () => (await select(31, 8), await press("Shift+Enter")()), 420, [31, ["Line 31.\n", "Line 32."]]],
  ["Backspace over a selection across an edge", async () => (await select(30, 3, 34, 3), await press("Backspace")()), 416, [30, ["INTe 34.", "Line 35."]]],
  ["typing over a selection across an edge", async () => (await select(30, 3, 34, 3), await page.keyboard.type("Q")), 416, [30, ["INTQe 34.", "Line 35."]]],
  ["Enter over a selection across an edge", async () => (await select(30, 3, 34, 3), await press("Enter")()), 417, [30, ["INT", "e 34.", "Line 35."]]],
  ["typing over six chunks' blocks", async () => (await select(10, 3, 200, 3), await page.keyboard.type("Q")), 230, [10, ["INTQ. ROOM 200 - DAY", "Line 201."]]],
  ["Delete over six chunks' blocks", async () => (await select(10, 3, 200, 3), await press("Delete")()), 230, [9, ["Line 9.", "INT. ROOM 200 - DAY"]]],
  ["select all, then typing", async () => (await select(5, 0), await press("Control+a")(), await page.keyboard.type("Q")), 1, [0, ["Q"]]],
  ["select all, then Backspace", async () => (await select(5, 0), await press("Control+a")(), await press("Backspace")()), 1, [0, [""]]],
  [
    "blocks copied across an edge, pasted inside a block further on",
    async () => {
      await select(30, 5, 34, 4);
      const copied = await copy();
      await select(100, 2);
      await paste(copied.html, copied.text);
    },
    424,
    [100, ["INROOM 30 - DAY", "Line 31.", "Line 32.", "Line 33.", "LineT. ROOM 100 - DAY", "Line 101."]],
  ],
  [
    "paragraphs from another program pasted over a selection across an edge",
    async () => (await select(30, 4, 33, 2), await paste("<meta charset=utf-8><p>One</p><p>Two</p><p>Three</p>", "One\n\nTwo\n\nThree")),
    419,
    [30, ["INT.One", "Two", "Threene 33.", "Line 34."]],
  ],
  ["plain lines pasted into a chunk's last block", async () => (await select(31, 4), await paste(null, "One\nTwo\n\nThree")), 422, [31, ["LineOne", "Two", "Three 31.", "Line 32."]]],
  [
    "words dragged from across an edge into the next chunk",
    async () => (await select(30, 3, 33, 4), await drag(32, 40)),
    420,
    [30, ["INT 33.", "Line 34.", "Line 35.", "Line 36.", "Line 37.", "Line 38.", "Line 39.", "IN. ROOM 30 - DAY", "Line 31.", "Line 32.", "LineT. ROOM 40 - DAY"]],
  ],
];

describe("a long script's chunk edges", () => {
  it.each(edits)("%s: the blocks change as between any two blocks, and undo and redo bring them back", async (_name, act, count, [from, around]) => {
    const doc = longScript();
    await load(doc);
    const before = await seen();
    await act();
    await settle();
    const after = await seen();
    expect(after.texts).toHaveLength(count);
    expect(after.texts.slice(from, from + around.length)).toEqual(around);
    expect(after.shown).toEqual(after.texts);
    expect(new Set(after.ids).size).toBe(count);
    expect(after.chunks.every((n) => n >= 1 && n <= 64)).toBe(true);
    // the chunks may fall otherwise: the blocks are what come back
    const blocks = ({ texts, ids, shown }: typeof after) => ({ texts, ids, shown });
    await press("Control+z")();
    await settle();
    expect(blocks(await seen())).toEqual(blocks(before));
    await press("Control+Shift+z")();
    await settle();
    expect(blocks(await seen())).toEqual(blocks(after));
  });

  it("removes an empty block at a chunk's edge with Backspace or Delete, the neighbour kept whole", async () => {
    for (const [blank, at, key, caretIn] of [
      [31, [32, 0], "Backspace", 31],
      [32, [31, 8], "Delete", 31],
      [31, [31, 0], "Delete", 31],
    ] as const) {
      const doc = longScript();
      doc.blocks[blank] = { ...doc.blocks[blank], text: "" };
      await load(doc);
      await select(at[0], at[1]);
      await press(key)();
      await settle();
      const after = await seen();
      expect(after.ids).toEqual(doc.blocks.filter((_, i) => i !== blank).map((b) => b.id));
      expect(after.texts).toEqual(doc.blocks.filter((_, i) => i !== blank).map((b) => b.text));
      expect(await page.evaluate(() => window.editorDemo!.caret()?.blockId)).toBe(after.ids[caretIn]);
    }
  });

  it("counts a co-writer's change across a chunk's edge as one place, also after a reload", async () => {
    const doc = longScript("doc_long_unseen");
    await load(doc);
    const added = Array.from({ length: 40 }, (_, i): Block => ({ id: `new${i}`, type: "action", text: `Added ${i}.` }));
    const changed = [...doc.blocks.slice(0, 31), { ...doc.blocks[31], text: "Line 31, changed!" }, ...added, ...doc.blocks.slice(32)];
    await page.evaluate((blocks) => window.editorDemo!.remote({ ...window.editorDemo!.doc(), blocks }, "Ana"), changed);
    await page.getByText("Ana changed 1 place").waitFor();
    // stored 500 ms later, a mark per block
    await unseenStored(page, doc.id);
    const now = await page.evaluate(() => window.editorDemo!.doc());
    await page.reload();
    await page.locator(".pm-paper").waitFor();
    await load(now);
    await expect.poll(() => page.locator(".unseen-bar .unseen-summary").textContent()).toBe("Ana changed 1 place");
    expect(await page.locator(".pm-paper .unseen").allTextContents()).toEqual([", changed!", ...added.map((b) => b.text)]);
    await page.getByRole("button", { name: "All seen" }).click();
  });

  it("keeps a co-writer's deletion of a chunk's last block marked after a reload", async () => {
    const doc = longScript("doc_long_deleted");
    await load(doc);
    const rest = doc.blocks.filter((_, i) => i !== 31);
    await page.evaluate((blocks) => window.editorDemo!.remote({ ...window.editorDemo!.doc(), blocks }, "Ana"), rest);
    await page.getByText("Ana changed 1 place").waitFor();
    expect(await page.locator(".pm-paper .unseen-del").count()).toBe(1);
    await unseenStored(page, doc.id);
    const now = await page.evaluate(() => window.editorDemo!.doc());
    await page.reload();
    await page.locator(".pm-paper").waitFor();
    await load(now);
    await expect.poll(() => page.locator(".pm-paper .unseen-del").count()).toBe(1);
    expect(await page.locator(".pm-paper .unseen-del").evaluate((el) => el.closest("[data-block]")?.getAttribute("data-block"))).toBe(doc.blocks[32].id);
    await page.getByRole("button", { name: "All seen" }).click();
  });
});

// The script editor in headless Chromium: real keys, paste, documents handed in from outside,
// the find bar, and the identity of unchanged blocks on a long script.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { paginate, type Block, type BlockType, type ScriptDocument } from "../model";
import { generateScript } from "../model/generated-scripts";
import { editorPageForFile } from "./siteFixture";

let page: Page;
editorPageForFile((opened) => (page = opened));

type Line = [BlockType, string, Partial<Block>?];
let loads = 0;
/** A script whose block ids are new for every load, so that waiting for the caret means something. */
const script = (lines: Line[]): ScriptDocument => {
  loads++;
  return {
    id: "doc_e2e",
    format: "feature",
    titlePage: {},
    blocks: lines.map(([type, text, extra], i) => ({ id: `l${loads}b${i}`, type, text, ...extra })),
  };
};

async function load(doc: ScriptDocument, focusIndex: number, atEnd = true): Promise<void> {
  await page.evaluate((d) => window.editorDemo!.load(d), doc);
  await page.evaluate((id) => window.editorDemo!.focus(id), doc.blocks[focusIndex].id);
  await page.waitForFunction((id) => window.editorDemo!.caret()?.blockId === id, doc.blocks[focusIndex].id);
  if (atEnd && doc.blocks[focusIndex].text !== "") {
    await play(["End"]);
    // The End key's caret reaches the editor with the selection's own event, which a busy page may
    // deliver after the frame play waits.
    await page.waitForFunction(() => (window.editorDemo!.caret()?.offset ?? 0) > 0);
  }
}

const shown = () => page.evaluate(() => window.editorDemo!.doc().blocks.map((b) => [b.type, b.text]));
/** The caret as the block's position and offsets. */
const caret = () =>
  page.evaluate(() => {
    const c = window.editorDemo!.caret();
    if (!c) return null;
    const index = window.editorDemo!.doc().blocks.findIndex((b) => b.id === c.blockId);
    return c.end === undefined ? [index, c.offset] : [index, c.offset, c.end];
  });

/** Waits a frame, so that a caret the browser moved by itself has reached the editor. */
const settle = () => page.evaluate(() => new Promise<void>((done) => requestAnimationFrame(() => setTimeout(done, 0))));
const moves = /^(Home|End|Arrow\w+|Control\+End|Control\+Home)$/;

type Step = string | { type: string };
async function play(steps: Step[]): Promise<void> {
  for (const step of steps) {
    if (typeof step === "string") {
      await page.keyboard.press(step);
      if (moves.test(step)) await settle();
    } else await page.keyboard.type(step.type);
  }
}

const flows: [string, Line[], number, Step[], [string, string][], number[]][] = [
  [
    "a speech written from an empty action line, the second cue prefilled and accepted",
    [["scene_heading", "INT. CAR - NIGHT"], ["action", ""]],
    1,
    ["Tab", { type: "marcus" }, "Enter", { type: "Turn back." }, "Enter", { type: "LENA" }, "Enter", { type: "No." }, "Enter"],
    [["scene_heading", "INT. CAR - NIGHT"], ["character", "marcus"], ["dialogue", "Turn back."], ["character", "LENA"], ["dialogue", "No."], ["character", "MARCUS"]],
    [5, 0, 6],
  ],
  [
    "typing over the prefilled name",
    [["character", "ANNA"], ["dialogue", "One."], ["character", "BEN"], ["dialogue", "Two."]],
    3,
    ["Enter", { type: "SAM" }, "Enter"],
    [["character", "ANNA"], ["dialogue", "One."], ["character", "BEN"], ["dialogue", "Two."], ["character", "SAM"], ["dialogue", ""]],
    [5, 0],
  ],
  [
    "NAME: line in an action line",
    [["action", "Rain."], ["action", ""]],
    1,
    [{ type: "LENA: Over here" }, "Enter"],
    [["action", "Rain."], ["character", "LENA"], ["dialogue", "Over here"], ["action", ""]],
    [3, 0],
  ],
  [
    "Enter in an empty cue makes it action",
    [["action", "Rain."], ["character", ""]],
    1,
    ["Enter"],
    [["action", "Rain."], ["action", ""]],
    [1, 0],
  ],
  [
    "a parenthetical by Tab, typed to its close and stepped over",
    [["character", "LENA"], ["dialogue", ""]],
    1,
    ["Tab", { type: "quietly)" }, "Enter", { type: "Go." }],
    [["character", "LENA"], ["parenthetical", "(quietly)"], ["dialogue", "Go."]],
    [2, 3],
  ],
  [
    "Tab, Tab, Shift-Tab, Shift-Tab on a new line",
    [["action", "Rain."], ["action", ""]],
    1,
    ["Tab", "Tab", "Shift+Tab", "Shift+Tab"],
    [["action", "Rain."], ["action", ""]],
    [1, 0],
  ],
  [
    "completion of a cue from the sorted names",
    [["character", "MAYA"], ["dialogue", "Hi."], ["character", "MARCUS"], ["dialogue", "Yo."], ["character", ""]],
    4,
    [{ type: "ma" }, "Enter", { type: "Well." }],
    [["character", "MAYA"], ["dialogue", "Hi."], ["character", "MARCUS"], ["dialogue", "Yo."], ["character", "MARCUS"], ["dialogue", "Well."]],
    [5, 5],
  ],
  [
    "Enter at the start of a heading pushes it down whole",
    [["action", "Rain."], ["scene_heading", "INT. HOUSE - DAY"]],
    1,
    ["Home", "Enter"],
    [["action", "Rain."], ["action", ""], ["scene_heading", "INT. HOUSE - DAY"]],
    [2, 0],
  ],
  [
    "Shift-Enter breaks the line inside the block",
    [["action", "One"]],
    0,
    ["Shift+Enter", { type: "two" }],
    [["action", "One\ntwo"]],
    [0, 7],
  ],
  [
    "Ctrl with a number gives the palette type",
    [["action", "Night falls"]],
    0,
    ["Control+1"],
    [["scene_heading", "Night falls"]],
    [0, 11],
  ],
];

describe("the script editor in a browser", () => {
  it.each(flows)("%s", async (_name, lines, focus, steps, blocks, at) => {
    await load(script(lines), focus);
    await play(steps);
    expect(await shown()).toEqual(blocks);
    expect(await caret()).toEqual(at);
  }, 120_000);

  it("shows the completion ghost and the element bar's current type", async () => {
    await load(script([["character", "MARCUS"], ["dialogue", "Yo."], ["character", ""]]), 2);
    await page.keyboard.type("ma");
    expect(await page.locator(".ghost").textContent()).toBe("Enter: MARCUS");
    expect(await page.getByRole("toolbar", { name: "Element type" }).locator(".active").textContent()).toBe("Character");
    expect(await page.locator(".element-hint").textContent()).toBe("Character Tab for Parenthetical · Enter for Dialogue · Ctrl+D dual dialogue");
    // A bar button gives the block its type and leaves the focus on the page.
    await page.getByRole("button", { name: "Transition" }).click();
    expect((await shown())[2]).toEqual(["transition", "ma"]);
    expect(await page.evaluate(() => document.activeElement?.classList.contains("pm-paper"))).toBe(true);
  });

  it("switches dual dialogue on the second speaker with Ctrl+D, and not on the first", async () => {
    await load(script([["action", "x"], ["character", "ANNA"], ["dialogue", "One."], ["character", "BEN"], ["dialogue", "Two."]]), 4);
    await page.keyboard.press("Control+d");
    expect(await page.evaluate(() => window.editorDemo!.doc().blocks[3].dual)).toBe(true);
    expect(await page.locator(".in-dual").count()).toBe(2);
    expect(await caret()).toEqual([4, 4]);
    await page.evaluate(() => window.editorDemo!.focus(window.editorDemo!.doc().blocks[2].id));
    await page.waitForFunction(() => window.editorDemo!.caret()?.blockId === window.editorDemo!.doc().blocks[2].id);
    await page.keyboard.press("Control+d");
    expect(await page.evaluate(() => window.editorDemo!.doc().blocks[1].dual)).toBeUndefined();
    // where it switches nothing, the key is still kept from the browser, which would bookmark the page
    await page.evaluate(() => {
      const w = window as unknown as { kept?: boolean };
      window.addEventListener("keydown", (e) => void (e.key === "d" && (w.kept = e.defaultPrevented)));
    });
    await page.keyboard.press("Control+d");
    expect(await page.evaluate(() => (window as unknown as { kept?: boolean }).kept)).toBe(true);
  });

  it("carries bold typed with Ctrl+B, and moves styles with the text on Enter", async () => {
    await load(script([["action", ""]]), 0);
    await page.keyboard.type("Run ");
    await page.keyboard.press("Control+b");
    await page.keyboard.type("now");
    await page.keyboard.press("Control+b");
    await page.keyboard.type(" fast");
    expect(await page.evaluate(() => window.editorDemo!.doc().blocks.map((b) => [b.text, b.styles]))).toEqual([
      ["Run now fast", [{ start: 4, end: 7, bold: true }]],
    ]);
    await load(script([["action", "Run now", { styles: [{ start: 0, end: 2, italic: true }, { start: 4, end: 7, bold: true }] }]]), 0, false);
    await play(["ArrowRight", "ArrowRight", "ArrowRight", "ArrowRight", "Enter"]);
    expect(await page.evaluate(() => window.editorDemo!.doc().blocks.map((b) => [b.text, b.styles]))).toEqual([
      ["Run ", [{ start: 0, end: 2, italic: true }]],
      ["now", [{ start: 0, end: 3, bold: true }]],
    ]);
  });

  it("reports one new document per letter on a 120-page script, with only the typed block new", async () => {
    const long = generateScript({ blocks: 2500, seed: 7 });
    expect(paginate(long).pages.length).toBeGreaterThanOrEqual(120);
    const target = long.blocks.findIndex((b, i) => i > 1000 && b.type === "action" && b.text.length < 50);
    await load(long, target);
    const before = await page.evaluateHandle(() => window.editorDemo!.doc());
    await page.keyboard.type("x");
    const result = await page.evaluate((old) => {
      const hooks = window.editorDemo!;
      const now = hooks.doc();
      const changed = now.blocks.flatMap((b, i) => (b === old.blocks[i] ? [] : [i]));
      return { reports: hooks.reports().length, changed, same: now.blocks.length === old.blocks.length };
    }, before);
    expect(result).toEqual({ reports: 1, changed: [target], same: true });
  }, 120_000);

  it("gives pasted paragraphs fresh ids and drops their scene numbers and revision marks", async () => {
    const doc = script([["scene_heading", "INT. BARN - DAY", { sceneNumber: "4", revision: "blue" }], ["action", "Hay.", { revision: "blue" }], ["action", ""]]);
    await load(doc, 2);
    await page.evaluate(() => {
      const blocks = document.querySelectorAll(".pm-paper p");
      // the text itself, past the revision bars drawn at the blocks' start
      const text = (p: Element) => [...p.childNodes].find((n) => n.nodeType === Node.TEXT_NODE)!;
      const range = document.createRange();
      range.setStart(text(blocks[0]), 0);
      range.setEnd(text(blocks[1]), 4);
      getSelection()!.removeAllRanges();
      getSelection()!.addRange(range);
    });
    await page.waitForFunction(() => window.editorDemo!.caret()?.blockId === undefined);
    // Copy the first two blocks through the editor's own clipboard handling.
    const ids = await page.evaluate(() => {
      const paper = document.querySelector(".pm-paper") as HTMLElement;
      const data = new DataTransfer();
      paper.dispatchEvent(new ClipboardEvent("copy", { clipboardData: data, bubbles: true, cancelable: true }));
      return data.getData("text/html");
    });
    expect(ids).toContain("data-type");
    await page.evaluate((id) => window.editorDemo!.focus(id), doc.blocks[2].id);
    await page.waitForFunction((id) => window.editorDemo!.caret()?.blockId === id, doc.blocks[2].id);
    await page.evaluate((html) => {
      const paper = document.querySelector(".pm-paper") as HTMLElement;
      const data = new DataTransfer();
      data.setData("text/html", html);
      data.setData("text/plain", "INT. BARN - DAY\n\nHay.");
      paper.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    }, ids);
    const blocks = await page.evaluate(() => window.editorDemo!.doc().blocks);
    expect(blocks.slice(0, 2)).toEqual(doc.blocks.slice(0, 2));
    const pasted = blocks.slice(2);
    expect(pasted.map((b) => [b.type, b.text])).toEqual([["scene_heading", "INT. BARN - DAY"], ["action", "Hay."]]);
    for (const b of pasted) {
      expect(doc.blocks.map((d) => d.id)).not.toContain(b.id);
      expect(b.sceneNumber).toBeUndefined();
      expect(b.revision).toBeUndefined();
    }
    expect(new Set(blocks.map((b) => b.id)).size).toBe(blocks.length);
  });

  it("applies an undo handed back by the application as a minimal change without echoing it", async () => {
    const doc = script([["action", "Rain falls."], ["action", "Wind."]]);
    await load(doc, 0);
    await page.keyboard.type("!");
    await page.evaluate((id) => window.editorDemo!.focus(id), doc.blocks[1].id);
    await page.waitForFunction((id) => window.editorDemo!.caret()?.blockId === id, doc.blocks[1].id);
    await play(["End"]);
    const beforeUndo = await page.evaluate(() => {
      const paper = document.querySelector(".pm-paper")!;
      (window as unknown as { second: Element }).second = paper.querySelectorAll("p")[1];
      return window.editorDemo!.reports().length;
    });
    await page.keyboard.press("Control+z");
    const after = await page.evaluate(() => ({
      reports: window.editorDemo!.reports().length,
      text: document.querySelector(".pm-paper")!.textContent,
      sameNode: document.querySelector(".pm-paper")!.querySelectorAll("p")[1] === (window as unknown as { second: Element }).second,
    }));
    expect(after).toEqual({ reports: beforeUndo, text: "Rain falls.Wind.", sameNode: true });
    expect(await shown()).toEqual([["action", "Rain falls."], ["action", "Wind."]]);
    expect(await caret()).toEqual([1, 5]);
    await page.keyboard.press("Control+Shift+z");
    expect(await shown()).toEqual([["action", "Rain falls.!"], ["action", "Wind."]]);
    expect(await page.evaluate(() => window.editorDemo!.reports().length)).toBe(beforeUndo);
    // The browser's own undo never runs inside the page.
    const prevented = await page.evaluate(() =>
      ["historyUndo", "historyRedo"].map((inputType) => {
        const event = new InputEvent("beforeinput", { inputType, bubbles: true, cancelable: true });
        document.querySelector(".pm-paper")!.dispatchEvent(event);
        return event.defaultPrevented;
      }),
    );
    expect(prevented).toEqual([true, true]);
  });

  it("refuses typing past a block's limit with a notice", async () => {
    await load(script([["action", "x".repeat(99_999)]]), 0, false);
    await play(["Control+End"]);
    await page.keyboard.insertText("yz");
    expect(await page.evaluate(() => window.editorDemo!.doc().blocks[0].text.length)).toBe(99_999);
    expect(await page.getByRole("alert").locator("span").textContent()).toBe("A block can hold at most 100,000 characters.");
  });
});

describe("the find and replace bar", () => {
  const lines: Line[] = [["character", "ANNA"], ["dialogue", "Anna? Annabel? anna."], ["action", "Anna waits."]];

  it("counts, steps round and closes back to the page", async () => {
    await load(script(lines), 0);
    await page.keyboard.press("Control+f");
    const find = page.getByRole("textbox", { name: "Find" });
    await find.waitFor();
    await page.waitForFunction(() => document.activeElement?.getAttribute("aria-label") === "Find");
    await page.keyboard.type("anna");
    const count = page.locator(".find-count");
    expect(await count.textContent()).toBe("5 matches");
    expect(await page.locator(".find-hit").count()).toBe(5);
    await page.getByLabel("Whole words").check();
    expect(await count.textContent()).toBe("4 matches");
    await page.getByLabel("Aa").check();
    expect(await count.textContent()).toBe("1 match");
    await page.getByLabel("Aa").uncheck();
    await find.press("Enter");
    expect(await caret()).toEqual([1, 0, 4]);
    expect(await page.locator(".find-current").textContent()).toBe("Anna");
    await find.press("Shift+Enter");
    expect(await caret()).toEqual([0, 0, 4]);
    await find.press("Shift+Enter");
    expect(await caret()).toEqual([2, 0, 4]);
    await page.getByRole("button", { name: "Next match" }).click();
    expect(await caret()).toEqual([0, 0, 4]);
    await find.press("Escape");
    expect(await find.count()).toBe(0);
    expect(await page.evaluate(() => document.activeElement?.classList.contains("pm-paper"))).toBe(true);
  });

  it("replaces the selected match, then all, as one change with its notice", async () => {
    await load(script(lines), 0, false);
    await page.evaluate(() => window.dispatchEvent(new CustomEvent("quillary:editor", { detail: { cmd: "find", replace: true } })));
    await page.getByRole("textbox", { name: "Find" }).fill("anna");
    await page.getByLabel("Whole words").check();
    await page.getByRole("textbox", { name: "Replace with" }).fill("Theo");
    // Not on a match yet: Replace only moves to the next one.
    const replace = page.getByRole("button", { name: "Replace", exact: true }).last();
    await replace.click();
    expect(await caret()).toEqual([0, 0, 4]);
    expect(await shown()).toEqual(lines.map(([type, text]) => [type, text]));
    await replace.click();
    expect(await shown()).toEqual([["character", "Theo"], ["dialogue", "Anna? Annabel? anna."], ["action", "Anna waits."]]);
    expect(await caret()).toEqual([1, 0, 4]);
    const reports = await page.evaluate(() => window.editorDemo!.reports().length);
    await page.getByRole("button", { name: "Replace all" }).click();
    expect(await shown()).toEqual([["character", "Theo"], ["dialogue", "Theo? Annabel? Theo."], ["action", "Theo waits."]]);
    expect(await page.evaluate(() => window.editorDemo!.reports().length)).toBe(reports + 1);
    expect(await page.getByRole("alert").locator("span").textContent()).toBe("Replaced 3 matches.");
    expect(await page.getByRole("button", { name: "Replace all" }).isDisabled()).toBe(true);
  });
});

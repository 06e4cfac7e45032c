// The editor's decorations and co-writers' unseen changes in headless Chromium, through the harness.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { Block, BlockType, ScriptDocument } from "../model";
import type { DemoProps } from "../editor/EditorDemo";
import { editorPageForFile } from "./siteFixture";

let page: Page;
editorPageForFile((opened) => (page = opened));

type Line = [BlockType, string, Partial<Block>?];
const script = (id: string, lines: Line[]): ScriptDocument => ({
  id,
  format: "feature",
  titlePage: {},
  blocks: lines.map(([type, text, extra], i) => ({ id: `b${i}`, type, text, ...extra })),
});

const lines: Line[] = [
  ["scene_heading", "int barn - day"],
  ["action", "Hay falls from the loft.", { revision: "pink" }],
  ["character", "ANA", { dual: true }],
  ["dialogue", "Look out!"],
];

async function load(doc: ScriptDocument, props: DemoProps = {}): Promise<void> {
  await page.evaluate((d) => window.editorDemo!.load(d), doc);
  await page.evaluate((p) => window.editorDemo!.setProps(p), props as never);
  await page.locator(".pm-paper .block").first().waitFor();
}

const attr = (selector: string, name: string) => page.locator(selector).first().getAttribute(name);

describe("decorations", { timeout: 120_000 }, () => {
  it("draws what the properties give, block by block", async () => {
    // a block whose id is a name every object has: lookups must not find Object's own
    await load(script("doc_marks", [...lines, ["action", "Quiet.", { id: "constructor" }]]), {
      issuesByBlock: {
        b0: [
          { severity: "warning" as const, message: "Add a time of day." },
          { severity: "error" as const, message: "Scene heading needs INT. or EXT." },
        ],
      },
      pageStarts: { b0: "1.", b3: "2." },
      markRanges: { b1: [{ kind: "tag", start: 0, end: 3, color: "#43a047", label: "Props" }, { kind: "note", start: 4, end: 9, noteId: "n1", active: true }] },
      cowriters: [{ id: "dev1", name: "<b>Bo</b>", color: "#e53935", blockId: "b1", offset: 10, end: 14 }],
      readingBlock: "b3",
    });
    const cases: [string, string, string | null][] = [
      ['[data-block="b0"] .marker', "class", "marker error ProseMirror-widget"],
      ['[data-block="b0"] .marker', "title", "Add a time of day.\nScene heading needs INT. or EXT."],
      [".page-start", "data-label", "2."],
      [".page-start", "title", "Page 2 starts here"],
      ['[data-block="b1"] .rev-bar', "title", "Pink revision"],
      [".bd-tag", "title", "Props"],
      [".bd-tag", "style", "--tag: #43a047;"],
      [".note-mark", "class", "note-mark on"],
      [".note-mark", "data-note", "n1"],
      [".cowriter-sel", "style", "background: rgba(229, 57, 53, 0.2);"],
      [".dual-badge", "title", "Dual dialogue (Ctrl+D)"],
      ['[data-block="b3"]', "class", "block block-dialogue in-dual block-reading"],
    ];
    for (const [selector, name, value] of cases) expect([selector, name, await attr(`.pm-paper ${selector}`, name)]).toEqual([selector, name, value]);
    expect(await page.locator(".pm-paper .page-start").count()).toBe(1);
    expect(await page.locator(".pm-paper .marker").count()).toBe(1);
    expect(await page.locator(".pm-paper .cowriter-name").textContent()).toBe("<b>Bo</b>");
    expect(await page.locator(".pm-paper .cowriter-name b").count()).toBe(0);
    await page.screenshot({ path: "/tmp/decorations.png" });

    // new but equal inputs keep the drawn widgets; a changed one redraws only its block
    const before = await page.locator('[data-block="b1"] .rev-bar').elementHandle();
    await page.evaluate(() => window.editorDemo!.setProps({ pageStarts: { b0: "1.", b3: "2." }, issuesByBlock: { b0: [{ severity: "warning", message: "Other." }] } }));
    await page.waitForFunction(() => document.querySelector('[data-block="b0"] .marker')?.getAttribute("title") === "Other.");
    expect(await before!.evaluate((el) => el.isConnected)).toBe(true);

    // the badge switches dual dialogue off
    await page.locator(".pm-paper .dual-badge").click();
    await page.waitForFunction(() => window.editorDemo!.doc().blocks[2].dual !== true);
  });

  it("marks a co-writer's changes until seen, counts places per author, and keeps them across a reload", async () => {
    const base = script("doc_unseen", lines);
    await load(base);
    const remote = (blocks: Block[], by: string) => page.evaluate(([b, who]) => {
      const d = window.editorDemo!.doc();
      window.editorDemo!.remote({ ...d, blocks: b as Block[] }, who as string);
    }, [blocks, by] as const);
    await remote(base.blocks.map((b) => (b.id === "b1" ? { ...b, text: "Hay falls slowly from the loft." } : b)), "Ana");
    await page.getByText("Ana changed 1 place").waitFor();
    expect(await page.locator(".pm-paper .unseen").allTextContents()).toEqual(["slowly "]);
    expect(await attr(".pm-paper .unseen", "title")).toMatch(/^Ana · /);
    const now = await page.evaluate(() => window.editorDemo!.doc().blocks);
    await remote(now.map((b) => (b.id === "b3" ? { ...b, type: "action" as const } : b)), "Bo");
    await page.getByText("2 co-writers changed 2 places").waitFor();
    expect(await page.locator(".pm-paper .unseen").allTextContents()).toEqual(["slowly ", "Look out!"]);

    // typing inside a mark clears only what was typed over
    await page.locator('.pm-paper [data-block="b1"] .unseen').click();
    await page.keyboard.press("Home");
    const at = await page.evaluate(() => {
      const text = document.querySelector('[data-block="b1"]')!.textContent!;
      return text.indexOf("slowly");
    });
    for (let i = 0; i < at + 2; i++) await page.keyboard.press("ArrowRight");
    await page.keyboard.type("O");
    expect(await page.locator('.pm-paper [data-block="b1"] .unseen').allTextContents()).toEqual(["sl", "owly "]);

    // saved 500 ms later; a reload brings the marks back for the same document
    const stored = () => page.evaluate(() => localStorage.getItem("quillary.unseen.doc_unseen"));
    await expect
      .poll(async () => ((s) => s && JSON.parse(s).map((m: { id: string }) => m.id))(await stored()))
      .toEqual(["b1", "b1", "b3"]);
    const doc = await page.evaluate(() => window.editorDemo!.doc());
    await page.reload();
    await page.locator(".pm-paper").waitFor();
    await load(doc);
    // the two pieces are a letter apart: still one place
    await page.getByText("2 co-writers changed 2 places").waitFor();
    expect(await page.locator(".pm-paper .unseen").allTextContents()).toEqual(["sl", "owly ", "Look out!"]);

    // the bar's buttons keep the focus on the page
    await page.locator(".pm-paper .block").first().click();
    await page.getByRole("button", { name: "All seen" }).click();
    expect(await page.locator(".pm-paper .unseen").count()).toBe(0);
    await expect.poll(stored).toBeNull();
    expect(await page.evaluate(() => document.activeElement?.classList.contains("pm-paper"))).toBe(true);
  });

  it("does not carry one script's marks to another opened in the same page", async () => {
    await page.evaluate(() => localStorage.setItem("quillary.unseen.doc_a", JSON.stringify([{ id: "b1", start: 0, end: 3, by: "Ana", at: 1 }])));
    await load(script("doc_a", lines));
    await page.getByText("Ana changed 1 place").waitFor();
    await load(script("doc_b", lines));
    expect(await page.locator(".pm-paper .unseen").count()).toBe(0);
    expect(await page.locator(".unseen-bar").count()).toBe(0);
  });
});

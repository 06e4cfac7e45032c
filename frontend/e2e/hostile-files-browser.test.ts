// Hostile and awkward files opened through the built app's picker in Chromium: each opens or gives
// its reader's sentence with the file's name, within a bound, and the page keeps answering.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { strToU8, zipSync } from "fflate";
import type { Page } from "playwright-core";
import { oneBlockDeflate, zipOf } from "../formats/hostileFixtures";
import { printedPdf, type PrintedRow } from "../formats/printedScripts";
import { wordDocumentXml, wordPackage, wordParagraph } from "../formats/wordFixtures";
import { placeTitles } from "../app/places";
import { startAppSite, type AppSite } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

async function openPage(init?: () => void): Promise<Page & { errors: string[] }> {
  const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = (await context.newPage()) as Page & { errors: string[] };
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(String(e)));
  if (init) await page.addInitScript(init);
  await page.goto(site.url);
  await page.locator(".app").waitFor();
  return page;
}

/**
 * Picks the file and answers the toast it ends with and the seconds that took. The file is handed
 * over from disk: a buffer would go to the page as text through the protocol, which for tens of
 * megabytes takes longer on a busy machine than the reading under test.
 */
async function open(page: Page, name: string, bytes: Uint8Array): Promise<{ toast: string; seconds: number }> {
  const folder = mkdtempSync(join(tmpdir(), "framewick-picked-"));
  try {
    const path = join(folder, name);
    writeFileSync(path, bytes);
    const start = Date.now();
    await page.locator('input[data-picker="open-script"]').setInputFiles(path, { timeout: 120_000 });
    // A script that opened says so in a toast; one that did not, in the notice banner.
    const toast = page.getByText(/^(Opened|Could not open)/).first();
    await toast.waitFor({ timeout: 120_000 });
    return { toast: (await toast.textContent()) ?? "", seconds: (Date.now() - start) / 1000 };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const texts = (page: Page, type: string) => page.locator(`.pm-paper [data-type="${type}"]`).allTextContents();
const types = (page: Page) => page.locator(".pm-paper [data-type]").evaluateAll((els) => els.map((e) => `${e.getAttribute("data-type")}: ${e.textContent}`));

const run = 300_000;
const damaged = "That file looks damaged: it couldn't be unpacked.";
const tooLarge = "That file is too large to be a script.";
/** The hostile file is `shrink` times the size of a reference of the same shape. */
const shrink = 8;
/** Its time over the reference's: at most `shrink` when the reading is linear, `shrink`² when quadratic. */
const linearRatio = 3 * shrink;

describe("hostile files through the picker", { timeout: 240_000 }, () => {
  // A run of white space longer than a block may hold is read in linear time and then refused whole.
  // Each file is made at its size `n` and, for the reference, at n / shrink.
  it.each<[string, number, (n: number) => Uint8Array, RegExp | string]>([
    ["spaces.fountain", run, (n) => strToU8(`INT. HOUSE - DAY${" ".repeat(n)}#12#\n\nRain${" ".repeat(n)}falls.${" ".repeat(n)}\n`), "Could not open spaces.fountain: Block 2 text is missing or too long"],
    ["wide.docx", run, (n) => wordPackage(wordParagraph({ text: `12 INT. HOUSE${"\u3000".repeat(n)}x` }) + wordParagraph({ text: `Rain${"\u3000".repeat(n)}x*` })), "Could not open wide.docx: Block 1 text is missing or too long"],
    ["wide.rtf", run, (n) => strToU8(`{\\rtf1 12 INT. HOUSE${"\\u12288?".repeat(n / 3)}x\\par Rain${"\\u12288?".repeat(n / 3)}x*\\par}`), "Could not open wide.rtf: Block 1 text is missing or too long"],
    ["declared.docx", 500_000, (n) => zipSync({ "word/document.xml": strToU8(`<?xml version="1.0"?>${"<!x>".repeat(n)}${wordDocumentXml("<w:p><w:r><w:t>INT. HOUSE - DAY</w:t></w:r></w:p>").slice(21)}`) }), /^Opened declared\.docx \(Word, 1 scene\)/],
    ["tabs.docx", run, (n) => zipSync({ "word/document.xml": strToU8(wordDocumentXml(`<w:p><w:r>${"<w:tab/>".repeat(n)}<w:t>Rain.</w:t></w:r></w:p><w:p><w:r><w:t>INT. HOUSE - DAY</w:t></w:r></w:p>`)) }), /^Opened tabs\.docx \(Word, 1 scene\)/],
    ["wide.osf", run, (n) => strToU8(`<document type="Open Screenplay Format"><titlepage>${"<para><text>A</text></para>".repeat(n)}</titlepage><paragraphs><para><style baseStyleName="Scene Heading"/><text>INT. HOUSE - DAY</text></para></paragraphs></document>`), /^Opened wide\.osf \(Open Screenplay Format, 1 scene\)/],
    ["bomb.docx", 48 * 1024 * 1024, (n) => zipOf("word/document.xml", new Uint8Array(0), { declared: 1000, packed: oneBlockDeflate(0x3c, n) }), `Could not open bomb.docx: ${damaged}`],
    ["listed.docx", 1000, (n) => zipOf("word/document.xml", strToU8(wordDocumentXml(`<w:p><w:r><w:t>INT. HOUSE - DAY</w:t></w:r></w:p><!--${" ".repeat(4 * 1024 * 1024)}-->`)), { listed: n }), /^Opened listed\.docx \(Word, 1 scene\)/],
    ["paragraphs.docx", (60 * 1024 * 1024) / 6, (n) => zipSync({ "word/document.xml": strToU8(wordDocumentXml("<w:p/>".repeat(n))) }, { level: 1 }), `Could not open paragraphs.docx: ${tooLarge}`],
    ["flipped.docx", 1, () => {
      const xml = strToU8(wordDocumentXml("<w:p><w:r><w:t>INT. HOUSE - DAY</w:t></w:r></w:p>"));
      const bytes = zipOf("word/document.xml", xml, { stored: true });
      bytes[30 + "word/document.xml".length + xml.indexOf(0x48)] ^= 0x01;
      return bytes;
    }, `Could not open flipped.docx: ${damaged}`],
    ["braces.rtf", 50_000_000, (n) => strToU8(`{\\rtf1 INT. HOUSE - DAY\\par ${"{".repeat(n)}`), /^Opened braces\.rtf \(RTF, 1 scene\)/],
  ])("%s", async (name, n, make, toast) => {
    const reference = await openPage();
    const small = await open(reference, name, make(Math.max(1, Math.round(n / shrink))));
    await reference.context().close();
    const page = await openPage();
    const got = await open(page, name, make(n));
    console.log(`${name}: ${got.seconds.toFixed(1)} s against ${small.seconds.toFixed(1)} s at 1/${shrink} the size: ${got.toast}`);
    if (typeof toast === "string") expect(got.toast).toBe(toast);
    else expect(got.toast).toMatch(toast);
    expect(got.seconds / Math.max(small.seconds, 0.001)).toBeLessThan(linearRatio);
    // The page still answers: the title field takes typing.
    await page.getByLabel("Title").fill("Still here");
    expect(page.errors).toEqual([]);
    await page.context().close();
  });
});

describe("other programs' layouts through the picker", { timeout: 120_000 }, () => {
  it("reads a printed title block, a centred ending, a wrapped parenthetical and a two-line heading as laid out", async () => {
    const rows: PrintedRow[] = [
      { text: "THE LONG TIDE", at: "centre" },
      { text: "A SHORT FILM", at: "centre", gap: 1 },
      { text: "INT. HARBOUR MASTER'S OFFICE ON THE NORTH QUAY OF THE OLD", at: 1.5, gap: 2 },
      { text: "TOWN - NIGHT", at: 1.5 },
      { text: "Rain on the window.", at: 1.5, gap: 1 },
      { text: "ANN", at: 3.7, gap: 1 },
      { text: "Here it is.", at: 2.5 },
      { text: "(quietly, and without", at: 3.1 },
      { text: "looking up)", at: 3.1 },
      { text: "Take it.", at: 2.5 },
      { text: "THE END", at: "centre", gap: 1 },
    ];
    const page = await openPage();
    const got = await open(page, "tide.pdf", await printedPdf([rows]));
    expect(got.toast).toMatch(/^Opened tide\.pdf \(PDF, 1 scene\)/);
    // The centred block above the heading is the title page.
    expect(await page.getByLabel("Title").inputValue()).toBe("THE LONG TIDE");
    expect(await types(page)).toEqual([
      "scene_heading: INT. HARBOUR MASTER'S OFFICE ON THE NORTH QUAY OF THE OLD TOWN - NIGHT",
      "action: Rain on the window.",
      "character: ANN",
      "dialogue: Here it is.",
      "parenthetical: (quietly, and without looking up)",
      "dialogue: Take it.",
      "centered: THE END",
    ]);
    await page.context().close();
  });

  it("reads a forced heading as a heading where the margins carry scene numbers, and as action where they do not", async () => {
    const rows = (numbered: boolean): PrintedRow[] => [
      { text: "INT. HOUSE - DAY", at: 1.5, number: numbered ? "1" : undefined },
      { text: "Rain on the window. The kettle", at: 1.5, gap: 1 },
      { text: "boils.", at: 1.5 },
      { text: "THE BEACH", at: 1.5, gap: 1, number: numbered ? "2" : undefined },
      { text: "Waves break on the rocks and", at: 1.5, gap: 1 },
      { text: "the gulls go quiet.", at: 1.5 },
    ];
    const page = await openPage();
    await open(page, "numbered.pdf", await printedPdf([rows(true)]));
    const rain = "action: Rain on the window. The kettle boils.";
    const waves = "action: Waves break on the rocks and the gulls go quiet.";
    expect(await types(page)).toEqual(["scene_heading: INT. HOUSE - DAY", rain, "scene_heading: THE BEACH", waves]);
    await open(page, "plain.pdf", await printedPdf([rows(false)]));
    expect(await types(page)).toEqual(["scene_heading: INT. HOUSE - DAY", rain, "action: THE BEACH", waves]);
    await page.context().close();
  });

  it("reads a Fade In file's centred action as centred and a Celtx paragraph without a class as action", async () => {
    const osf =
      '<?xml version="1.0"?><document type="Open Screenplay Format document" version="30"><paragraphs>' +
      '<para><style baseStyleName="Scene Heading"/><text>INT. DOCK - NIGHT</text></para><para><style baseStyleName="Action" align="center"/><text>THE END.</text></para>' +
      "</paragraphs></document>";
    const celtx = '<html><body><p class=sceneheading>INT. DOCK - NIGHT</p><p>SUPER: Cornwall, 1971</p><p class="">Fog.</p></body></html>';
    const page = await openPage();
    expect((await open(page, "dock.fadein", zipSync({ "document.xml": strToU8(osf) }))).toast).toMatch(/^Opened dock\.fadein/);
    expect(await texts(page, "centered")).toEqual(["THE END."]);
    expect((await open(page, "dock.celtx", zipSync({ "project.rdf": strToU8("<rdf/>"), "script-1.html": strToU8(celtx) }))).toast).toMatch(/^Opened dock\.celtx/);
    expect(await texts(page, "action")).toEqual(["SUPER: Cornwall, 1971", "Fog."]);
    await page.context().close();
  });
});

describe("blocked storage", { timeout: 180_000 }, () => {
  it("starts the app, opens a script and draws every place when the page may not read its storage", async () => {
    const page = await openPage(() => {
      const deny = () => {
        throw new DOMException("The operation is insecure.", "SecurityError");
      };
      for (const name of ["localStorage", "sessionStorage", "indexedDB"]) Object.defineProperty(window, name, { get: deny, configurable: true });
    });
    await page.locator(".pm-paper").waitFor();
    expect((await open(page, "dock.fountain", strToU8("INT. DOCK - NIGHT\n\nFog.\n"))).toast).toMatch(/^Opened dock\.fountain/);
    expect(await texts(page, "scene_heading")).toEqual(["INT. DOCK - NIGHT"]);
    // Every place draws without its storage.
    const current = page.locator(".sidebar .side-link[aria-current=page]");
    for (const place of Object.values(placeTitles)) {
      await page.getByRole("button", { name: place, exact: true }).first().click();
      // The place is the current one and its effects have run (they follow the frame it is drawn in).
      await expect.poll(() => current.textContent()).toContain(place);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
      expect(await page.locator(".place-failed").allTextContents(), place).toEqual([]);
    }
    expect(page.errors).toEqual([]);
    await page.context().close();
  });
});

import { describe, expect, it } from "vitest";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { paginate, type Block, type ScriptDocument } from "../model";
import { fillers, scriptOf } from "../model/script-notation";
import { makeSpotDocument } from "../script-logic/spotTiming";
import { parseFountain } from "./fountain";
import { winAnsiText } from "./pdfWriter";
import { exportScriptPdf, exportScriptPdfInSlices, exportScriptPdfReport, printableText, type ScriptPdfOptions } from "./scriptPdf";

const dir = mkdtempSync(join(tmpdir(), "script-pdf-"));
let fileCount = 0;
const now = new Date("2025-03-14T12:00:00Z");

async function pdfFile(doc: ScriptDocument, options: ScriptPdfOptions = {}): Promise<string> {
  const file = join(dir, `out-${++fileCount}.pdf`);
  writeFileSync(file, await exportScriptPdf(doc, { now, ...options }));
  return file;
}

const run = (tool: string, ...args: string[]) => execFileSync(tool, args, { encoding: "utf8" });

function info(file: string): Record<string, string> {
  const out: Record<string, string> = {};
  for (const line of run("pdfinfo", file).split("\n")) {
    const m = /^([^:]+):\s*(.*)$/.exec(line);
    if (m) out[m[1]] = m[2];
  }
  return out;
}

function fonts(file: string): { name: string; embedded: string }[] {
  return run("pdffonts", file)
    .split("\n")
    .slice(2)
    .filter((l) => l.trim() !== "")
    .map((l) => {
      const cols = l.trim().split(/\s+/);
      return { name: cols[0], embedded: cols[cols.length - 5] };
    });
}

interface Word {
  text: string;
  /** Inches from the paper's left edge. */
  x: number;
  /** Right edge, in inches. */
  right: number;
  /** The top of the text line, in inches from the paper's top edge. */
  y: number;
}

/** The words of each page with their places, as poppler reads them. */
function words(file: string): Word[][] {
  const html = run("pdftotext", "-bbox", file, "-");
  return html
    .split("<page ")
    .slice(1)
    .map((page) =>
      [...page.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)<\/word>/g)].map((m) => ({
        text: m[4].replace(/&amp;/g, "&").replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&quot;/g, '"').replace(/&apos;/g, "'"),
        x: Number(m[1]) / 72,
        right: Number(m[3]) / 72,
        // poppler's box starts 0.171 pt times the size below the line's top for these fonts
        y: (Number(m[2]) - 2.052) / 72,
      }))
      .sort((a, b) => (Math.abs(a.y - b.y) < 0.01 ? a.x - b.x : a.y - b.y)),
    );
}

const find = (page: Word[], text: string): Word => {
  const word = page.find((w) => w.text === text);
  if (!word) throw new Error(`no word ${text} in ${page.map((w) => w.text).join(" ")}`);
  return word;
};

const close = (a: number, b: number) => expect(Math.abs(a - b)).toBeLessThan(0.01);
const row = (i: number) => 1 + i / 6;

describe("exportScriptPdf", () => {
  it("makes letter pages in the standard fonts only, with its own metadata", async () => {
    const doc = { ...scriptOf("feature", "H:INT. HOUSE - DAY", "A:Text with **bold**.", "C:BOB", "D:Hi."), titlePage: { title: "Low Water", authors: ["Ann", "Bo"] } };
    doc.blocks[1] = { ...doc.blocks[1], text: "Text bold italic", styles: [{ start: 5, end: 9, bold: true }, { start: 10, end: 16, italic: true, bold: true }] };
    const file = await pdfFile(doc);
    const meta = info(file);
    expect(meta.Pages).toBe("2");
    expect(meta["Page size"]).toMatch(/^612 x 792 pts/);
    expect([meta.Title, meta.Author, meta.Creator, meta.Producer]).toEqual(["Low Water", "Ann, Bo", "Framewick Studio", "Framewick Studio"]);
    expect(meta.CreationDate).toMatch(/2025/);
    const used = fonts(file);
    expect(used.map((f) => f.name).sort()).toEqual(["Courier", "Courier-Bold", "Courier-BoldOblique"]);
    expect(used.every((f) => f.embedded === "no")).toBe(true);
    expect(info(await pdfFile({ ...doc, titlePage: {} })).Title).toBe("Untitled");
  });

  it("places labels, scene numbers on both sides, (MORE) and (CONT'D)", async () => {
    const long = Array.from({ length: 40 }, (_, i) => `Sentence number ${i + 1} goes on.`).join(" ");
    const doc = scriptOf("feature", ...fillers(20), "H:INT. HOUSE - DAY", "C:BOB", `D:${long}`, "H:EXT. A VERY LONG HEADING THAT RUNS ON AND ON PAST THE WIDTH OF ONE LINE");
    doc.blocks[20] = { ...doc.blocks[20], sceneNumber: "12" };
    doc.blocks[23] = { ...doc.blocks[23], sceneNumber: "13A" };
    const pagination = paginate(doc);
    const pages = words(await pdfFile(doc, { pagination }));
    expect(pages.length).toBe(pagination.pages.length);

    const first = pages[0];
    const heading = find(first, "INT.");
    const twelves = first.filter((w) => w.text === "12" && Math.abs(w.y - heading.y) < 0.01);
    expect(twelves.map((w) => w.x).sort((a, b) => a - b).map((x) => Math.round(x * 100) / 100)).toEqual([0.75, 7.4]);
    for (const w of twelves) close(w.y, heading.y);

    const moreAt = pagination.pages[0].lines.findIndex((l) => l.kind === "more");
    const more = find(first, "(MORE)");
    close(more.x, 3.7);
    close(more.y, row(moreAt));

    const second = pages[1];
    const label = find(second, "2.");
    close(label.right, 7.5);
    close(label.y, 0.5);
    const contd = find(second, "(CONT'D)");
    close(contd.y, row(0));
    close(find(second, "BOB").x, 3.7);

    // The two-line heading prints its number once on each side.
    const last = pages[pages.length - 1];
    expect(last.filter((w) => w.text === "13A").length).toBe(2);
  });

  it("aligns right, centres and marks revised lines with an asterisk, also for the right-hand column", async () => {
    const doc: ScriptDocument = {
      ...scriptOf("feature", "T:CUT TO:", "CE:THE END", "C:ANN", "D:Left.", "C*:BOB", "D:Right."),
      revisions: [{ color: "blue", date: "2025-03-04" }],
    };
    doc.blocks[5] = { ...doc.blocks[5], revision: "blue" };
    const [page] = words(await pdfFile(doc));
    close(find(page, "TO:").right, 7.5);
    const the = find(page, "THE");
    const end = find(page, "END");
    close((the.x + end.right) / 2, 4.5);
    close(find(page, "BLUE").x, 1.5);
    close(find(page, "BLUE").y, 0.5);
    const right = find(page, "Right.");
    const star = page.find((w) => w.text === "*" && Math.abs(w.y - right.y) < 0.01);
    expect(star).toBeDefined();
    close((star as Word).x, 7.75);
    expect(page.filter((w) => w.text === "*")).toHaveLength(1);
  });

  it("prints characters outside the fonts' set as one ? each and nothing breaks", async () => {
    expect(winAnsiText("Café ☕ 😀 Ελλάδα\tx \ud800 \u2014€\x7f")).toBe("Caf\xe9 ? ? ???????x ? \x97\x80?");
    expect(["plain (text) \\", "tab\there", "del\x7f"].map(winAnsiText)).toEqual(["plain (text) \\", "tab?here", "del?"]);
    const doc = { ...scriptOf("feature", "H:INT. ΣΠΙΤΙ - DAY", "A:Café ☕ and 😀 in Ελλάδα", "C:ΓΙΑΝΝΗΣ", "D:Γεια σου 👋"), titlePage: { title: "Ελλάδα 😀", extra: { Copyright: "© 2025 Ω" } } };
    doc.blocks[0] = { ...doc.blocks[0], sceneNumber: "1Ω" };
    doc.blocks[1] = { ...doc.blocks[1], styles: [{ start: 0, end: 6, bold: true }] };
    const pages = words(await pdfFile(doc));
    expect(words(await pdfFile(doc, { watermark: "ΠΡΟΧΕΙΡΟ 😀", sides: { sceneIds: [doc.blocks[0].id], header: "Σ" } }))).toHaveLength(1);
    const text = pages.map((p) => p.map((w) => w.text).join(" "));
    expect(text[0]).toContain("?????? ?");
    expect(text[0]).toContain("© 2025 ?");
    expect(text[1]).toContain("Café ? and ? in ??????");
    expect(text[1]).toContain("??????? ???? ??? ?");
    expect(text[1]).toContain("1?");
  });

  it("composes an accent typed apart before printing, in plain and in styled text", async () => {
    expect(winAnsiText("Cafe\u0301 Zoe\u0308 q\u0303")).toBe("Caf\xe9 Zo\xeb q?");
    expect(printableText("Cafe\u0301 q\u0303", new Set([..."Cafq "].map((c) => c.codePointAt(0) as number).concat(0xe9)))).toBe("Café q?");
    const doc = { ...scriptOf("feature", "H:INT. CAFE\u0301 - DAY", "A:Rene\u0301e orders a cre\u0300me bru\u0302le\u0301e."), titlePage: { title: "Le Cafe\u0301" } };
    // bold stops on the "e", before its accent
    doc.blocks[1] = { ...doc.blocks[1], styles: [{ start: 0, end: 4, bold: true }] };
    const text = words(await pdfFile(doc)).map((p) => p.map((w) => w.text).join(" "));
    expect(text[0]).toContain("LE CAFÉ");
    expect(text[1]).toContain("INT. CAFÉ - DAY");
    expect(text[1]).toContain("Renée orders a crème brûlée.");
  });

  it.each<[string, ScriptDocument, ScriptPdfOptions, number, string]>([
    ["nothing missing", scriptOf("feature", "A:Cafe\u0301 \u2014 \u20ac5"), {}, 0, "Courier"],
    ["emoji and Greek", scriptOf("feature", "A:Café ☕ and 😀 in Ελλάδα"), {}, 8, "Courier"],
    ["a mark with no composed letter", scriptOf("feature", "C:BOB", "D:q\u0303"), {}, 1, "Courier"],
    ["the title page and a styled line", { ...scriptOf("feature", "A:Ω one"), titlePage: { title: "Ω", contact: "☎ 5", extra: { Copyright: "© Ω" } } }, {}, 4, "Courier"],
    ["the novel", scriptOf("novel", "CH:Ω", "PA:ψ"), {}, 2, "Times"],
    ["a watermark on every page, once", scriptOf("feature", "A:a", "PB:", "A:b"), { watermark: "Ω DRAFT" }, 1, "Courier"],
  ])("counts what prints as ?: %s", async (_, doc, options, count, fontName) => {
    const report = await exportScriptPdfReport(doc, { now, ...options });
    expect(report.unprintable).toBe(count);
    expect(report.fontName).toBe(fontName);
    expect(Buffer.from(report.bytes).equals(Buffer.from(await exportScriptPdf(doc, { now, ...options })))).toBe(true);
  });

  it("prints only the pages of the current revision's colour, without a title page", async () => {
    const blocks: Block[] = [];
    for (let p = 0; p < 4; p++) {
      blocks.push({ id: `pb${p}`, type: "page_break", text: "" }, { id: `a${p}`, type: "action", text: `Page ${p + 1} text.` });
    }
    const base: ScriptDocument = { id: "d", format: "feature", titlePage: { title: "T" }, blocks };
    const marked: ScriptDocument = {
      ...base,
      revisions: [{ color: "blue", date: "2025-01-01" }, { color: "pink", date: "2025-02-01" }],
      blocks: blocks.map((b) => (b.id === "a1" ? { ...b, revision: "blue" } : b.id === "a2" || b.id === "a3" ? { ...b, revision: "pink" } : b)),
    };
    const revised = words(await pdfFile(marked, { pages: "revised" }));
    expect(revised.map((p) => p.map((w) => w.text).join(" "))).toEqual(["PINK REVISIONS 2/1/25 3. Page 3 text. *", "PINK REVISIONS 2/1/25 4. Page 4 text. *"]);
    expect(words(await pdfFile(marked, { pages: "all" }))).toHaveLength(5);
    for (const doc of [base, { ...marked, revisions: [...(marked.revisions ?? []), { color: "yellow", date: "2025-03-01" }] }]) {
      const pages = words(await pdfFile(doc, { pages: "revised" }));
      expect(pages.map((p) => p.map((w) => w.text).join(" "))).toEqual(["No pages in this revision."]);
      close(pages[0][0].x, 1.5);
      close(pages[0][0].y, 1);
    }
  });

  it("prints sides: pages of the chosen scenes under the header, the rest crossed out", async () => {
    const doc = scriptOf("feature", "H:INT. ONE", ...fillers(20, "One"), "H:INT. TWO", ...fillers(4, "Two"), "PB:", "H:INT. THREE", "A:Three.");
    const two = doc.blocks[21].id;
    const file = await pdfFile(doc, { sides: { sceneIds: [two], header: "SIDES - DAY 3" } });
    const pages = words(file);
    expect(pages).toHaveLength(1);
    const header = pages[0].filter((w) => w.y < 0.6).map((w) => w.text).join(" ");
    expect(header).toBe("SIDES - DAY 3");
    close(find(pages[0], "SIDES").x, 1.5);
    // The crossed-out lines are still there under the mask; the chosen scene is not covered.
    const gray = execFileSync("pdftoppm", ["-gray", "-r", "18", file], { maxBuffer: 1 << 24 });
    const m = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(gray.toString("latin1")) as RegExpExecArray;
    const width = Number(m[1]);
    const pixels = gray.subarray(m[0].length);
    const lines = paginate(doc).pages[0].lines;
    const twoAt = lines.findIndex((l) => l.blockId === two);
    const shade = (y: number, x: number) => pixels[Math.round(y * 18) * width + Math.round(x * 18)];
    // The mask's border is grey at its left edge over the crossed-out lines and absent over scene two.
    expect(shade(row(2) + 0.05, 1.4)).toBeLessThan(200);
    expect(shade(row(twoAt + 2) + 0.05, 1.4)).toBe(255);
  });

  it("draws the title page", async () => {
    const doc: ScriptDocument = {
      ...scriptOf("feature", "H:INT. A"),
      titlePage: {
        title: "Low Water",
        credit: "Screenplay by",
        authors: ["Nora Quill"],
        source: "Based on the story",
        contact: "Quill & Hale\n12 Harbour Row",
        draftDate: "Blue draft",
        extra: { Copyright: "(c) 2025\nAll rights" },
      },
    };
    const [page] = words(await pdfFile(doc));
    const at = (text: string) => find(page, text);
    close(at("LOW").y, 3.85);
    close((at("LOW").x + at("WATER").right) / 2, 4.25);
    close(at("Screenplay").y, 3.85 + 4 / 6);
    close(at("Nora").y, 3.85 + 6 / 6);
    close(at("Based").y, 3.85 + 8 / 6);
    const foot = 11 - 1 - 1 / 6;
    close(at("Blue").y, foot);
    close(at("Blue").x, 1.5);
    close(at("Hale").y, foot - 3 / 6);
    close(at("rights").right, 7.5);
    close(at("rights").y, foot);
    close(at("(c)").y, foot - 1 / 6);
  });

  it("prints a title page value of several lines one line each, centred", async () => {
    const doc = parseFountain("Title:\n   The Last\n   Ferry\nCredit:\n   Written\n   by\nAuthor: Nora Quill\n\nINT. A\n\nText.");
    const [page] = words(await pdfFile(doc));
    const line = (y: number) => page.filter((w) => Math.abs(w.y - y) < 0.01);
    const centre = (ws: Word[]) => (ws[0].x + ws[ws.length - 1].right) / 2;
    const rows = [3.85, 3.85 + 1 / 6, 3.85 + 5 / 6, 3.85 + 6 / 6, 3.85 + 8 / 6].map(line);
    expect(rows.map((ws) => ws.map((w) => w.text).join(" "))).toEqual(["THE LAST", "FERRY", "Written", "by", "Nora Quill"]);
    for (const ws of rows) close(centre(ws), 4.25);
    expect(page.map((w) => w.text).join(" ")).not.toMatch(/[*_?]/);
    expect(info(await pdfFile(doc)).Title).toBe("The Last Ferry");
  });

  it("makes the same bytes in slices, pausing between them", async () => {
    const doc = parseFountain(readFileSync(new URL("../../testdata/feature.fountain", import.meta.url), "utf8"));
    const pagination = paginate(doc);
    const options: ScriptPdfOptions = { now, pagination, watermark: "DRAFT" };
    const whole = await exportScriptPdf(doc, options);
    // A clock that moves 1 ms on every reading: a slice of 3 ms pauses after every third page.
    let t = 0;
    let pauses = 0;
    const sliced = await exportScriptPdfInSlices(doc, options, { sliceMs: 3, clock: () => t++, pause: async () => void pauses++ });
    expect(Buffer.from(sliced).equals(Buffer.from(whole))).toBe(true);
    expect(pauses).toBeGreaterThanOrEqual(Math.floor(pagination.pages.length / 3));
    expect(Buffer.from(await exportScriptPdfInSlices(doc, options)).equals(Buffer.from(whole))).toBe(true);
  });

  it.each<[string, ScriptDocument, ScriptPdfOptions, number]>([
    ["no title, no title page", scriptOf("feature", "A:x"), {}, 1],
    ["titlePage false", { ...scriptOf("feature", "A:x"), titlePage: { title: "T" } }, { titlePage: false }, 1],
    ["a commercial with a client", makeSpotDocument({ length: 30, client: "Acme" }, undefined, ""), {}, 2],
  ])("%s", async (_, doc, options, count) => {
    const spot = doc.format === "commercial" ? { ...doc, titlePage: {} } : doc;
    const pages = words(await pdfFile(spot, options));
    expect(pages).toHaveLength(count);
    if (doc.format === "commercial") expect(pages[0].map((w) => w.text).join(" ")).toBe("Client: Acme Length: :30");
  });

  it("prints the novel in Times, 27 lines a page, a third of an inch apart", async () => {
    const doc = scriptOf("novel", "CH:One", ...Array.from({ length: 40 }, (_, i) => `PA:Para ${i + 1}.`));
    const file = await pdfFile(doc);
    expect(fonts(file).map((f) => f.name)).toEqual(["Times-Roman"]);
    const pages = words(file);
    const first = pages[0].filter((w) => w.text === "Para");
    expect(first).toHaveLength(26);
    close(first[1].y - first[0].y, 1 / 3);
  });

  it("tints revised pages and prints a watermark", async () => {
    const doc: ScriptDocument = { ...scriptOf("feature", "A:x"), revisions: [{ color: "blue", date: "2025-01-01" }] };
    doc.blocks[0] = { ...doc.blocks[0], revision: "blue" };
    const file = await pdfFile(doc, { tint: true, watermark: "  DRAFT  " });
    const ppm = execFileSync("pdftoppm", ["-r", "9", "-f", "1", "-l", "1", file], { maxBuffer: 1 << 24 });
    const m = /^P6\s+\d+\s+\d+\s+255\s/.exec(ppm.toString("latin1")) as RegExpExecArray;
    const [r, g, b] = ppm.subarray(m[0].length, m[0].length + 3);
    expect([r, g, b]).toEqual([0xcf, 0xe3, 0xff]);
    expect(run("pdftotext", file, "-")).toMatch(/D\s*R\s*A\s*F\s*T/);
  });

  it("prints the feature fixture", async () => {
    const doc = parseFountain(readFileSync(new URL("../../testdata/feature.fountain", import.meta.url), "utf8"));
    const meta = info(await pdfFile(doc));
    expect(Number(meta.Pages)).toBe(paginate(doc).pages.length + 1);
  });
});

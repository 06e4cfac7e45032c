import { describe, expect, it } from "vitest";
import { makeBlock, makeDocument } from "../model";
import { emptyBudget } from "../production/budget";
import { emptyProduction } from "../production/production";
import type { PdfPage } from "../formats/pdfLines";
import type { ToastSpec } from "../ui/Toast";
import { checkOpenSize, importedToast, openFailureNotice, readImportedScript, readOpenedProject, readScriptCancellably, scanProgressMessage } from "./openFile";
import { emptyPrevis, maxOpenBytes, maxProjectOpenBytes, projectFileText } from "./projectFile";

const text = projectFileText({
  document: makeDocument("feature", [makeBlock("action", "Rain.")], { title: "Wet" }),
  previs: emptyPrevis(),
  production: emptyProduction(),
  budget: emptyBudget(),
  later: [],
});

async function attempt(name: string, body: string | Blob): Promise<string> {
  const file = new File([body], name);
  try {
    const parts = await readOpenedProject(file, () => []);
    return `opened ${parts.document.titlePage.title}`;
  } catch (e) {
    return openFailureNotice(name, e);
  }
}

describe("opening a project file", () => {
  // 64 MiB read and parsed takes a minute and more on a busy machine: a ceiling of its own.
  it("opens a file as large as the host saves one, 64 MiB, and refuses one byte more", { timeout: 300_000 }, async () => {
    // The project's text padded with spaces to the limit, made as bytes: no 64 MiB string to encode.
    const bytes = new Uint8Array(maxProjectOpenBytes).fill(0x20);
    bytes.set(new TextEncoder().encode(text));
    const largest = new Blob([bytes]);
    expect(await attempt("big.quillary", largest)).toBe("opened Wet");
    expect(await attempt("big.quillary", new Blob([largest, " "]))).toBe("That project file is too large to open.");
  });

  // A project saved near the host's limit (40 location photos, 56 MB) opens again; scripts keep theirs.
  it.each([
    ["Location scout.quillary", 56_000_000, null],
    ["Location scout.QUILLARY", 67_108_864, null],
    ["Location scout.quillary", 67_108_865, "That project file is too large to open."],
    ["Pilot.fountain", 52_428_800, null],
    ["Pilot.fountain", 52_428_801, "That file is too large to be a script."],
    ["Pilot.pdf", 56_000_000, "That file is too large to be a script."],
  ])("%s of %i bytes: %s", (name, size, refused) => {
    let said: string | null = null;
    try {
      checkOpenSize({ name, size } as Blob & { name: string });
    } catch (e) {
      said = openFailureNotice(name, e);
    }
    expect(said).toBe(refused);
  });

  it.each([
    ["another app", text.replace('"app":"quillary"', '"app":"other"'), "Could not open x.quillary: Not a Framewick Studio project file."],
    ["a damaged document", text.replace('"type":"action"', '"type":"mist"'), "Could not open x.quillary: Block 1 has an unknown type"],
    ["previs without frames", text.replace('"frames":[]', '"framez":[]'), "Could not open x.quillary. If it's a script, try exporting it as PDF, Final Draft or Word."],
    ["text that is not JSON", "{", "Could not open x.quillary. If it's a script, try exporting it as PDF, Final Draft or Word."],
  ])("names the file and the rule for %s", async (_name, body, notice) => {
    expect(await attempt("x.quillary", body)).toBe(notice);
  });
});

describe("opening a script file", () => {
  const scenes = (n: number) => makeDocument("feature", Array.from({ length: n }, () => makeBlock("scene_heading", "INT. ROOM - DAY")));
  it.each([
    [0, false, "Opened a.fdx (Final Draft, 0 scenes). Undo puts back what you had."],
    [1, false, "Opened a.fdx (Final Draft, 1 scene). Undo puts back what you had."],
    [2, true, "Opened a.fdx (Final Draft, 2 scenes). Elements were read from the page layout, so give it a quick look. Undo puts back what you had."],
  ])("counts %i scenes in the toast", (n, inferred, toast) => {
    expect(importedToast("a.fdx", { doc: scenes(n), kind: "Final Draft", inferred })).toBe(toast);
  });

  it("cuts the name to 60 characters and refuses a file over the size limit by name", async () => {
    const long = "x".repeat(70) + ".fountain";
    expect(importedToast(long, { doc: scenes(1), kind: "Fountain", inferred: false })).toBe(`Opened ${"x".repeat(60)} (Fountain, 1 scene). Undo puts back what you had.`);
    const big = new File([new Uint8Array(maxOpenBytes + 1)], "big.fountain");
    const notice = await readImportedScript(big, scenes(0)).catch((e) => openFailureNotice(big.name, e));
    expect(notice).toBe("That file is too large to be a script.");
  });
});

describe("the opened project's id", () => {
  it("gives a document whose id cannot name keychain entries a fresh one, and keeps a good one", async () => {
    const doc = makeDocument("feature", [makeBlock("action", "Rain.")]);
    const open = async (id: string) => {
      const body = projectFileText({ document: { ...doc, id }, previs: emptyPrevis(), production: emptyProduction(), budget: emptyBudget(), later: [] });
      return (await readOpenedProject(new File([body], "a.quillary"), () => [])).document.id;
    };
    expect(await open("doc_fine-1")).toBe("doc_fine-1");
    expect(await open("doc.1")).toMatch(/^doc_[a-z0-9]+$/);
  });
});

describe("reading scanned pages", () => {
  it.each([
    [0, 3, "This PDF is scanned pages. Reading them on this computer: page 1 of 3\u2026"],
    [2, 3, "This PDF is scanned pages. Reading them on this computer: page 3 of 3\u2026"],
    [3, 3, "Read the scanned pages. Laying out the script\u2026"],
  ])("after %i of %i pages says so", (done, total, message) => {
    expect(scanProgressMessage(done, total)).toBe(message);
  });

  it("hands the PDF reader, its progress and the signal to the import", async () => {
    const seen: unknown[] = [];
    const signal = new AbortController().signal;
    const progress = () => undefined;
    const file = new File([new TextEncoder().encode("%PDF-1.4")], "a.pdf");
    const readPdf = async (_b: Uint8Array, p?: unknown, s?: unknown) => {
      seen.push(p, s);
      return [];
    };
    await readImportedScript(file, makeDocument("feature"), { readPdf, progress, signal }).catch(() => undefined);
    expect(seen).toEqual([progress, signal]);
  });
});

describe("reading a script with its toast", () => {
  const pdf = new File([new TextEncoder().encode("%PDF-1.4")], "scan.pdf");
  const item = (str: string, y: number) => ({ str, x: 108, y, width: str.length * 7.2, height: 12 });
  const pages: PdfPage[] = [{ width: 612, height: 792, items: [item("INT. DOCK - NIGHT", 700), item("Fog rolls in.", 676), item("It is cold.", 652)] }];

  it("shows the reading toast and each progress step with Cancel, then hands back the script", async () => {
    const shown: (string | null)[] = [];
    const show = (t: ToastSpec | null) => shown.push(t === null ? null : `${t.message} [${t.action?.label}]`);
    const readPdf = async (_b: Uint8Array, progress?: (d: number, t: number) => void) => {
      progress?.(0, 1);
      progress?.(1, 1);
      return pages;
    };
    const result = await readScriptCancellably(pdf, makeDocument("feature"), readPdf, show);
    expect(result?.kind).toBe("PDF");
    expect(shown).toEqual([
      "Reading scan.pdf\u2026 [Cancel]",
      "This PDF is scanned pages. Reading them on this computer: page 1 of 1\u2026 [Cancel]",
      "Read the scanned pages. Laying out the script\u2026 [Cancel]",
    ]);
  });

  it("answers nothing after Cancel, whether the reader stops or finishes, and closes the toast", async () => {
    for (const stops of [true, false]) {
      const shown: (ToastSpec | null)[] = [];
      const readPdf = async (_b: Uint8Array, progress?: (d: number, t: number) => void, signal?: AbortSignal) => {
        progress?.(0, 2);
        shown[shown.length - 1]?.action?.run();
        progress?.(1, 2);
        if (stops && signal?.aborted) throw new DOMException("Aborted", "AbortError");
        return pages;
      };
      expect(await readScriptCancellably(pdf, makeDocument("feature"), readPdf, (t) => shown.push(t))).toBeNull();
      expect(shown.map((t) => t?.message ?? null)).toEqual(["Reading scan.pdf\u2026", "This PDF is scanned pages. Reading them on this computer: page 1 of 2\u2026", null]);
    }
  });

  it("passes a reader's failure on", async () => {
    const readPdf = async () => {
      throw new Error("bad xref");
    };
    await expect(readScriptCancellably(pdf, makeDocument("feature"), readPdf, () => undefined)).rejects.toThrow("bad xref");
  });
});

import { describe, expect, it } from "vitest";
import { pdfTextLines, type PdfPage, type PdfTextItem } from "./pdfLines";

const item = (str: string, x: number, y: number, width = str.length * 7.2): PdfTextItem => ({ str, x, y, width, height: 12 });
const page = (...items: PdfTextItem[]): PdfPage => ({ width: 612, height: 792, items });

describe("pdfTextLines", () => {
  it("joins items within 2.5 points into one row, spaced by their gap", () => {
    const lines = pdfTextLines([page(item("INT.", 108, 700, 28.8), item("HOUSE", 139.8, 701))]);
    expect(lines).toEqual([{ text: "INT. HOUSE", indent: 1.5, page: 1, gapBefore: true }]);
  });

  it("puts an item in the first row within 2.5 points, not the nearest", () => {
    // C at 702.2 is nearer B's row at 704, but A's row at 700 came first.
    const lines = pdfTextLines([page(item("A", 108, 700), item("B", 300, 704), item("C", 200, 702.2))]);
    expect(lines.map((l) => l.text)).toEqual(["B", "A C"]);
  });

  it("starts a cell after more than 18 points and keeps cells only when two hold text", () => {
    const [row] = pdfTextLines([page(item("VIDEO", 72, 700, 36), item("AUDIO", 133, 700, 36), item("x", 300, 650))]);
    expect(row.cells).toEqual([
      { x: 1, text: "VIDEO" },
      { x: 133 / 72, text: "AUDIO" },
    ]);
    const [one] = pdfTextLines([page(item("VIDEO", 72, 700, 36), item("AUDIO", 120, 700, 36))]);
    expect(one.text).toBe("VIDEO AUDIO");
    expect(one.cells).toBeUndefined();
  });

  it("lets a blank item across a wide gap space the text but not join the cells", () => {
    // Side-by-side cues as the PDF reader gives them: the gap comes as one wide " " item.
    const blank = { str: " ", x: 216, y: 700, width: 180, height: 0 };
    const [row] = pdfTextLines([page(item("MAREN", 180, 700), blank, item("ELIAS", 396, 700))]);
    expect(row).toEqual({
      text: "MAREN ELIAS",
      indent: 2.5,
      page: 1,
      gapBefore: true,
      cells: [
        { x: 2.5, text: "MAREN" },
        { x: 5.5, text: "ELIAS" },
      ],
    });
  });

  it("adds 6 points of indent per leading space and drops rows left blank", () => {
    const lines = pdfTextLines([page(item("  Hi", 72, 700), item("   ", 72, 680))]);
    expect(lines).toEqual([{ text: "Hi", indent: 84 / 72, page: 1, gapBefore: true }]);
  });

  it("marks gaps by the lower-quartile line distance", () => {
    const ys = [700, 688, 676, 664, 640, 628];
    const lines = pdfTextLines([page(...ys.map((y, k) => item(`line ${k}`, 108, y)))]);
    expect(lines.map((l) => l.gapBefore === true)).toEqual([true, false, false, false, true, false]);
  });

  it("flags right-aligned lines and lines centred on the page or on the text column, capitals too", () => {
    const centred = (text: string, y: number, middle = 306) => item(text, middle - (text.length * 7.2) / 2, y);
    const cut = item("CUT TO:", 540 - 50.4, 600);
    const pages = [
      page(centred("THE LAST FERRY", 500), centred("Written by", 480)),
      page(item("INT. DOCK - NIGHT", 108, 700), item("ELIAS", 266.4, 680), cut),
      page(centred("THE END", 400), centred("Fade to grey", 380), centred("THE END OF THE BEGINNING", 360, 324), centred("THE START", 340, 340)),
    ];
    const lines = pdfTextLines(pages);
    const flags = (text: string) => {
      const l = lines.find((x) => x.text === text);
      return [l?.centered === true, l?.right === true];
    };
    expect(flags("THE LAST FERRY")).toEqual([true, false]);
    expect(flags("Written by")).toEqual([true, false]);
    expect(flags("CUT TO:")).toEqual([false, true]);
    expect(flags("ELIAS")).toEqual([false, false]);
    expect(flags("THE END")).toEqual([true, false]);
    expect(flags("Fade to grey")).toEqual([true, false]);
    expect(flags("THE END OF THE BEGINNING")).toEqual([true, false]);
    expect(flags("THE START")).toEqual([false, false]);
    expect(lines.map((l) => l.page)).toEqual([1, 1, 2, 2, 2, 3, 3, 3, 3]);
  });
});

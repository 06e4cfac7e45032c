// A PDF's positioned text items, read into the laid-out lines the classifier takes.
import type { LayoutLine } from "./layoutLines";

/** One piece of text on a PDF page; points, y growing upwards from the page's bottom. */
export interface PdfTextItem {
  str: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

/** One page: its size in points and its text items. */
export interface PdfPage {
  width: number;
  height: number;
  items: PdfTextItem[];
}

const pointsPerInch = 72;
const rowTolerance = 2.5;
const spaceGap = 1.5;
const cellGap = 18;
const gapFactor = 1.5;
const defaultLineDistance = 12;
const bindingMargin = 108;

interface Row {
  y: number;
  items: PdfTextItem[];
}

function rowsOf(items: readonly PdfTextItem[]): Row[] {
  const rows: Row[] = [];
  // Rows by bands of the tolerance's height: a band holds at most one row, and an item can join
  // only a row of its own band or the two beside it, the first made of those within the tolerance.
  const bands = new Map<number, number>();
  for (const item of items) {
    if (item.str === "") continue;
    let found = -1;
    const band = Math.floor(item.y / rowTolerance);
    if (Number.isFinite(band)) {
      for (let b = band - 1; b <= band + 1; b++) {
        const k = bands.get(b);
        if (k !== undefined && (found < 0 || k < found) && Math.abs(rows[k].y - item.y) < rowTolerance) found = k;
      }
    }
    if (found >= 0) rows[found].items.push(item);
    else {
      if (Number.isFinite(band)) bands.set(band, rows.length);
      rows.push({ y: item.y, items: [item] });
    }
  }
  return rows.sort((a, b) => b.y - a.y);
}

function lineDistance(rows: readonly Row[]): number {
  const distances: number[] = [];
  for (let k = 1; k < rows.length; k++) {
    const d = rows[k - 1].y - rows[k].y;
    if (d > 4) distances.push(d);
  }
  if (distances.length === 0) return defaultLineDistance;
  distances.sort((a, b) => a - b);
  return distances[Math.floor(distances.length / 4)];
}

const joinWithSpace = (text: string, next: string, gap: number): string =>
  gap > spaceGap && !text.endsWith(" ") && !next.startsWith(" ") ? `${text} ${next}` : text + next;

/** The lines of the pages, page by page and top to bottom. */
export function pdfTextLines(pages: readonly PdfPage[]): LayoutLine[] {
  const lines: LayoutLine[] = [];
  pages.forEach((page, p) => {
    const rows = rowsOf(page.items);
    const distance = lineDistance(rows);
    const middle = page.width / 2;
    // Script programs centre on the page or on the text column between the usual margins.
    const columnMiddle = (bindingMargin + page.width - pointsPerInch) / 2;
    let first = true;
    rows.forEach((row, r) => {
      const items = row.items.slice().sort((a, b) => a.x - b.x);
      let text = "";
      const cells: { x: number; text: string }[] = [];
      // The end of the last item with ink: a blank item (the reader's stand-in for a wide gap
      // between two pieces of text on one row) spaces the text but spans no cell gap.
      let end = items[0].x;
      for (const item of items) {
        const blank = item.str.trim() === "";
        if (cells.length === 0) {
          text = item.str;
          cells.push({ x: item.x / pointsPerInch, text: item.str });
        } else {
          const gap = item.x - end;
          text = joinWithSpace(text, item.str, gap);
          const cell = cells[cells.length - 1];
          if (gap > cellGap && !blank) cells.push({ x: item.x / pointsPerInch, text: item.str });
          else cell.text = joinWithSpace(cell.text, item.str, gap);
        }
        if (!blank) end = item.x + item.width;
      }
      text = text.trimEnd();
      if (text.trim() === "") return;
      const leading = text.length - text.trimStart().length;
      const start = items[0].x + 6 * leading;
      const trimmed = text.trim();
      const gapBefore = first || rows[r - 1].y - row.y > gapFactor * distance;
      first = false;
      const line: LayoutLine = { text: trimmed, indent: start / pointsPerInch, page: p + 1 };
      if (gapBefore) line.gapBefore = true;
      const filled = cells.filter((c) => c.text.trim() !== "");
      const mid = (start + end) / 2;
      if ((Math.abs(mid - middle) <= 10 || Math.abs(mid - columnMiddle) <= 10) && start > 160 && filled.length < 2) line.centered = true;
      if (Math.abs(end - (page.width - pointsPerInch)) <= 20 && start > middle) line.right = true;
      if (filled.length >= 2) line.cells = filled.map((c) => ({ x: c.x, text: c.text.trim() }));
      lines.push(line);
    });
  });
  return lines;
}

// Breakdown sheets: one page per scene, its facts in boxes and its tags by category.
import { formatEighths } from "../../model";
import { formatSeconds } from "../../script-logic/spotTiming";
import { castNumbers, listCategories } from "../breakdown";
import { sceneFlagLabels } from "../enumerations";
import type { Production, Tag } from "../production";
import type { SceneSummary } from "../sceneSummary";
import { sceneFlags } from "../suggestions";
import { gray, Layout, letter, mixWhite, PdfWriter, titleOf } from "./layout";
import { rgb } from "pdf-lib";

export interface BreakdownSheetsPdfInput {
  scenes: readonly SceneSummary[];
  production: Production;
  projectTitle?: string;
  sceneIds?: readonly string[];
  /** Rows of a two-column spot: their length in place of pages. */
  commercial?: boolean;
}

const muted = gray(0.42);
const ruleGray = gray(0.78);
const brown = rgb(0.55, 0.36, 0.1);
const white = rgb(1, 1, 1);
const boxCap = 792 - 112;
const rowHeight = 11;
const bandHeight = 15;

interface BoxRow {
  text: string;
  note: boolean;
}

export async function breakdownSheetsPdf(input: BreakdownSheetsPdfInput): Promise<Uint8Array> {
  const { scenes, production } = input;
  const title = titleOf(input.projectTitle);
  const w = await PdfWriter.create(`${title} breakdown sheets`);
  const l = new Layout(w, letter, 36, () => undefined, muted, ruleGray);
  const m = l.margin;
  const chosen = input.sceneIds ? new Set(input.sceneIds) : undefined;
  const categories = listCategories(production, { includeHidden: true });
  const numbers = castNumbers(production, scenes);
  const breakdowns = new Map(production.sceneBreakdowns.map((b) => [b.sceneId, b]));
  const places = new Map(production.locations.map((p) => [p.id, p]));
  const byScene = new Map<string, Tag[]>();
  for (const t of production.tags) {
    const list = byScene.get(t.sceneId);
    if (list) list.push(t);
    else byScene.set(t.sceneId, [t]);
  }
  const footer = (n: number) =>
    l.draw(`Sheet ${n} of ${scenes.length}`, l.right, l.height - 20, { size: 7, color: muted }, "right");

  const value = (label: string, text: string, x: number, width: number, y: number) => {
    l.draw(w.fit(label.toUpperCase(), width - 6, 6.5, true), x, y, { size: 6.5, bold: true, color: muted });
    const first = w.cell(text.trim() === "" ? "-" : text, width - 6, 10, true)[0] ?? "-";
    l.draw(first, x, y + 12, { size: 10, bold: true });
  };
  const sheetLabel = "BREAKDOWN SHEET";
  const titleRoom = l.textWidth - w.width(sheetLabel, 9, true) - 12;

  scenes.forEach((scene, index) => {
    if (chosen && !chosen.has(scene.id)) return;
    const sheet = index + 1;
    const number = scene.number ?? String(sheet);
    const b = breakdowns.get(scene.id);
    l.newPage();
    l.draw(w.fit(title, titleRoom, 13, true), m, m + 13, { size: 13, bold: true });
    l.draw(sheetLabel, l.right, m + 13, { size: 9, bold: true, color: muted }, "right");
    let y = m + 35;
    const length =
      scene.seconds !== undefined ? formatSeconds(scene.seconds) : input.commercial ? (scene.time ?? "") : formatEighths(scene.eighths);
    value("Sheet", String(sheet), 36, 70, y);
    value("Scene", number, 106, 70, y);
    value("Int / Ext", scene.setting === "UNKNOWN" ? "" : scene.setting, 176, 90, y);
    // A commercial row's time is its running time, printed as its length.
    value("Day / Night", b?.timeOfDay ?? (input.commercial ? "" : scene.time) ?? "", 266, 80, y);
    value(scene.seconds !== undefined || input.commercial ? "Length" : "Pages", length, 346, 90, y);
    value("Script day", b?.scriptDay ?? "", 436, 140, y);
    y += 30;
    value("Set", scene.location ?? scene.heading, 36, 300, y);
    value("Location", b?.locationId ? (places.get(b.locationId)?.name ?? "") : "", 346, 150, y);
    value("Shoot time", b?.estimate ?? "", 506, 70, y);
    if (b?.episode || b?.unit || b?.sequence || b?.prep || b?.screenTime) {
      y += 24;
      value("Episode", b.episode ?? "", 36, 70, y);
      value("Unit", b.unit ?? "", 106, 90, y);
      value("Sequence", b.sequence ?? "", 196, 150, y);
      value("Prep", b.prep ?? "", 346, 80, y);
      value("Screen time", b.screenTime ?? "", 436, 140, y);
    }
    y += 34;
    const flags = sceneFlags(production, scene.id);
    if (flags.length > 0) {
      l.draw("FLAGS", m, y, { size: 6.5, bold: true, color: muted });
      const lines = w.cell(flags.map((f) => sceneFlagLabels[f]).join("  ·  "), l.textWidth - 40, 9.5, true);
      lines.forEach((line, k) => l.draw(line, m + 40, y + k * 12, { size: 9.5, bold: true, color: brown }));
      y += 12 * Math.max(1, lines.length) + 6;
    }
    l.draw("SYNOPSIS", m, y, { size: 6.5, bold: true, color: muted });
    y += 12;
    const synopsis = w.cell(b?.synopsis?.trim() ? b.synopsis : "-", l.textWidth, 10).slice(0, 4);
    synopsis.forEach((line, k) => l.draw(line, m, y + k * 13, { size: 10 }));
    y += synopsis.length * 13;
    l.rule(m, l.right, y - 6, 0.5, ruleGray);
    y += 8;

    // The notes sit just above the bottom margin of the scene's first page.
    const notes = b?.notes?.trim() ? w.cell(b.notes, l.textWidth, 9).slice(0, 6) : [];
    const notesTop = l.bottom - (notes.length > 0 ? 14 + notes.length * 11 : 0);
    if (notes.length > 0) {
      l.draw("NOTES", m, notesTop + 6, { size: 6.5, bold: true, color: muted });
      notes.forEach((line, k) => l.draw(line, m, notesTop + 18 + k * 11, { size: 9 }));
    }
    footer(sheet);

    const tags = byScene.get(scene.id) ?? [];
    const boxes = categories
      .map((c) => ({ c, tags: tags.filter((t) => t.category === c.id) }))
      .filter((x) => x.tags.length > 0)
      .map(({ c, tags: list }) => {
        const sorted = list.slice().sort((a, b2) => {
          if (c.id === "cast") {
            const x = Number(numbers.get(a.name.toLowerCase()) ?? Infinity);
            const z = Number(numbers.get(b2.name.toLowerCase()) ?? Infinity);
            if (x !== z) return x < z ? -1 : 1;
          }
          return a.name < b2.name ? -1 : a.name > b2.name ? 1 : 0;
        });
        const rows: BoxRow[] = [];
        for (const t of sorted) {
          const n = c.id === "cast" ? numbers.get(t.name.toLowerCase()) : undefined;
          rows.push({ text: `${n ? `${n}. ` : ""}${t.name}${t.quantity !== undefined ? `  x${t.quantity}` : ""}`, note: false });
          if (t.note) rows.push({ text: t.note, note: true });
        }
        return { c, rows };
      });
    if (boxes.length === 0) {
      l.draw("Nothing tagged in this scene yet.", m, y + 10, { size: 10, color: muted });
      return;
    }
    const colWidth = (l.textWidth - 12) / 2;
    const xs = [m, m + colWidth + 12];
    let col = 0;
    let top = y;
    let bottom = notesTop - 8;
    const nextColumn = () => {
      col += 1;
      if (col > 1) {
        l.newPage();
        l.draw(w.fit(`${title} · Scene ${number} continued`, l.textWidth, 9, true), m, m + 9, { size: 9, bold: true, color: muted });
        footer(sheet);
        col = 0;
        y = m + 24;
        bottom = l.bottom - 8;
      }
      top = y;
    };
    for (const { c, rows } of boxes) {
      let i = 0;
      let first = true;
      while (i < rows.length) {
        const room = Math.min(bottom - top, boxCap);
        const fits = Math.floor((room - bandHeight - 8) / rowHeight);
        if (fits < 1) {
          nextColumn();
          continue;
        }
        // A box too long for its column goes on in the next column or page, marked as continued.
        const piece = rows.slice(i, i + fits);
        const height = bandHeight + 8 + piece.length * rowHeight;
        const x = xs[col];
        l.rect(x, top, colWidth, height, mixWhite(c.color, 0.08), mixWhite(c.color, 0.5), 0.6);
        l.rect(x, top, colWidth, bandHeight, mixWhite(c.color, 0.85));
        l.draw(w.fit(`${c.label.toUpperCase()}${first ? "" : " (continued)"}`, colWidth - 12, 7.5, true), x + 6, top + 10.5, { size: 7.5, bold: true, color: white });
        piece.forEach((row, k) => {
          const baseline = top + bandHeight + 12 + k * rowHeight;
          if (row.note) l.draw(w.fit(row.text, colWidth - 24, 8), x + 18, baseline, { size: 8, color: muted });
          else l.draw(w.fit(row.text, colWidth - 12, 9), x + 6, baseline, { size: 9 });
        });
        top += height + 10;
        i += piece.length;
        first = false;
      }
    }
  });
  if (l.pages === 0) l.newPage();
  return w.save();
}

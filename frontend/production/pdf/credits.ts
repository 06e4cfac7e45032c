// The end credits, centred on the page.
import type { CreditBlock } from "../production";
import { gray, Layout, letter, PdfWriter, titleOf } from "./layout";

export interface CreditsPdfInput {
  sections: readonly CreditBlock[];
  projectTitle?: string;
}

const muted = gray(0.45);

export async function creditsPdf({ sections, projectTitle }: CreditsPdfInput): Promise<Uint8Array> {
  const title = titleOf(projectTitle);
  const w = await PdfWriter.create(`${title} credits`);
  const l = new Layout(w, letter, 40);
  l.newPage();
  const centre = l.width / 2;
  l.y += 20;
  l.draw(w.fit(title, l.textWidth, 18, true), centre, l.y + 18, { size: 18, bold: true }, "center");
  l.y += 44;
  for (const block of sections) {
    l.ensure(50);
    l.draw(w.fit(block.heading.toUpperCase(), l.textWidth, 10, true), centre, l.y + 10, { size: 10, bold: true, color: muted }, "center");
    l.y += 20;
    for (const entry of block.entries) {
      const names = entry.names.length > 0 ? entry.names : [""];
      l.ensure(14);
      if (entry.role !== "") l.draw(w.fit(entry.role, centre - 12 - l.margin, 10), centre - 12, l.y + 10, { size: 10, color: muted }, "right");
      for (const name of names) {
        l.ensure(14);
        if (entry.role !== "") l.draw(w.fit(name, l.right - centre - 12, 10, true), centre + 12, l.y + 10, { size: 10, bold: true });
        else l.draw(w.fit(name, l.textWidth, 10, true), centre, l.y + 10, { size: 10, bold: true }, "center");
        l.y += 14;
      }
      l.y += 4;
    }
    l.y += 24;
  }
  return w.save();
}

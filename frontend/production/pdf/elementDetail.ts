// Element detail: every element with its facts, scenes and first picture.
import { formatEighths } from "../../model";
import { elementKey, elementLinks, listCategories, summarizeElements } from "../breakdown";
import { elementStatusLabels, sceneFlagLabels } from "../enumerations";
import type { Production } from "../production";
import type { SceneSummary } from "../sceneSummary";
import { gray, Layout, letter, mixWhite, PdfWriter, titleOf } from "./layout";
import { rgb, type PDFImage } from "pdf-lib";

export interface ElementDetailPdfInput {
  scenes: readonly SceneSummary[];
  production: Production;
  projectTitle?: string;
  category?: string;
}

const muted = gray(0.42);
const ruleGray = gray(0.78);
const white = rgb(1, 1, 1);
const costFormat = new Intl.NumberFormat("en-US", { maximumFractionDigits: 2 });

/** The picture's bytes when it is a PNG or JPEG data URL; WebP and anything else are left out. */
function pictureBytes(src: string): { kind: "png" | "jpg"; bytes: Uint8Array } | null {
  const m = /^data:image\/(png|jpeg);base64,([A-Za-z0-9+/=]+)$/.exec(src);
  if (!m) return null;
  try {
    const raw = atob(m[2]);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
    return { kind: m[1] === "png" ? "png" : "jpg", bytes };
  } catch {
    return null;
  }
}

export async function elementDetailPdf(input: ElementDetailPdfInput): Promise<Uint8Array> {
  const { scenes, production } = input;
  const title = titleOf(input.projectTitle);
  const w = await PdfWriter.create(`${title} element detail`);
  const label = "ELEMENT DETAIL";
  const head = (layout: Layout) => {
    const room = layout.textWidth - w.width(label, 9, true) - 12;
    layout.draw(w.fit(title, room, 13, true), layout.margin, layout.margin + 13, { size: 13, bold: true });
    layout.draw(label, layout.right, layout.margin + 13, { size: 9, bold: true, color: muted }, "right");
    layout.y = layout.margin + 30;
  };
  const l = new Layout(w, letter, 36, head, muted, ruleGray);
  const m = l.margin;
  l.newPage();
  const categories = new Map(listCategories(production, { includeHidden: true }).map((c) => [c.id, c]));
  const entries = summarizeElements(production, scenes, input.category).filter((e) => e.scenes.length > 0 || e.record);
  if (entries.length === 0) {
    l.draw("Nothing in the breakdown yet.", m, l.y + 10, { size: 10, color: muted });
    return w.save();
  }
  const index = new Map<string, number>();
  scenes.forEach((s, i) => index.has(s.id) || index.set(s.id, i));
  const numberOf = (id: string) => {
    const i = index.get(id);
    return i === undefined ? "?" : (scenes[i].number ?? String(i + 1));
  };
  let category: string | undefined;
  for (const e of entries) {
    if (e.category !== category) {
      category = e.category;
      const c = categories.get(e.category);
      l.ensure(40);
      l.rect(m, l.y, l.textWidth, 16, mixWhite(c?.color ?? "#78909C", 0.85));
      l.draw(w.fit((c?.label ?? e.category).toUpperCase(), l.textWidth - 12, 8, true), m + 6, l.y + 11, { size: 8, bold: true, color: white });
      l.y += 24;
    }
    const r = e.record;
    let image: PDFImage | null = null;
    const picture = r?.images?.[0] ? pictureBytes(r.images[0].src) : null;
    if (picture) {
      try {
        image = picture.kind === "png" ? await w.pdf.embedPng(picture.bytes) : await w.pdf.embedJpg(picture.bytes);
      } catch {
        image = null;
      }
    }
    const width = l.textWidth - (image ? 110 : 0);
    const facts = [
      r?.status ? `Status: ${elementStatusLabels[r.status]}` : "",
      r?.cost !== undefined ? `Cost: ${costFormat.format(r.cost)}` : "",
      r?.vendor ? `Vendor: ${r.vendor}` : "",
      e.scenes.length > 0 ? `${e.scenes.length} ${e.scenes.length === 1 ? "scene" : "scenes"}, ${formatEighths(e.eighths)} pages` : "",
      e.quantity !== undefined ? `Up to ${e.quantity} in a scene` : "",
    ].filter((x) => x !== "");
    const links = elementLinks(production, e.category, e.name);
    const key = elementKey(e.category, e.name);
    const sceneParts = e.scenes.map((s) => {
      const tag = production.tags.find((t) => t.sceneId === s.id && elementKey(t.category, t.name) === key && (t.quantity !== undefined || t.note));
      const extra = [tag?.quantity !== undefined ? `x${tag.quantity}` : "", tag?.note ?? ""].filter((x) => x !== "").join(" ");
      return extra === "" ? numberOf(s.id) : `${numberOf(s.id)} (${extra})`;
    });
    const info = [
      facts.join("   ·   "),
      r?.aliases?.length ? `Also called: ${r.aliases.join(", ")}` : "",
      r?.description ?? "",
      r?.notes ? `Notes: ${r.notes}` : "",
      links.to.length ? `Comes with: ${links.to.map((x) => x.name).join(", ")}` : "",
      links.from.length ? `Goes with: ${links.from.map((x) => x.name).join(", ")}` : "",
      r?.flags?.length ? `Flags: ${r.flags.map((f) => sceneFlagLabels[f]).join(", ")}` : "",
      sceneParts.length ? `Scenes: ${sceneParts.join(", ")}` : "",
    ].filter((x) => x !== "");
    const lines = info.flatMap((text) => w.cell(text, width - 8, 8.5));
    const textHeight = 16 + lines.length * 11;
    l.ensure(Math.min(Math.max(textHeight, image ? 100 : 0), l.bottom - l.margin - 30) + 8);
    const top = l.y;
    l.draw(w.fit(`${e.number ? `${e.number}. ` : ""}${e.name}`, width, 11, true), m, top + 11, { size: 11, bold: true });
    if (image) {
      const scale = Math.min(100 / image.width, 96 / image.height);
      const iw = image.width * scale;
      const ih = image.height * scale;
      l.page.drawImage(image, { x: l.right - iw, y: l.height - top - ih, width: iw, height: ih });
    }
    l.y = top + 16;
    for (const line of lines) {
      l.ensure(11);
      l.draw(line, m + 8, l.y + 8.5, { size: 8.5 });
      l.y += 11;
    }
    if (image) l.y = Math.max(l.y, top + 100);
    l.y += 4;
    l.rule(m, l.right, l.y, 0.4, ruleGray);
    l.y += 8;
  }
  return w.save();
}

// A deal memo for one person: who, what, when, the terms and the signatures.
import { dealUnitLabels, type Deal } from "../budget";
import type { Contact } from "../production";
import { gray, Layout, letter, PdfWriter, titleOf } from "./layout";

export interface DealMemoPdfInput {
  contact: Contact;
  deal?: Deal;
  projectTitle?: string;
  company?: string;
  producer?: string;
  shootDates: readonly string[];
}

const muted = gray(0.42);
const dollars = new Intl.NumberFormat("en-US", { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const amount = (cents: number) => {
  const n = Math.round(cents) || 0;
  return `${n < 0 ? "-" : ""}$${dollars.format(Math.abs(n) / 100)}`;
};

export async function dealMemoPdf(input: DealMemoPdfInput): Promise<Uint8Array> {
  const { contact, deal } = input;
  const title = titleOf(input.projectTitle);
  const w = await PdfWriter.create(`${title} - Deal memo - ${contact.name}`, { titleOnly: true });
  // The memo prints its values in plain ASCII; its own separators keep their dots.
  const a = (text: string) => w.ascii(text);
  const l = new Layout(w, letter, 56, () => undefined, muted);
  l.newPage();
  l.draw("DEAL MEMO", 56, 52, { size: 20, bold: true });
  l.draw(w.fit(`${a(title)}${input.company ? ` · ${a(input.company)}` : ""}`, l.textWidth, 11), 56, 70, { size: 11, color: muted });
  const cast = contact.character !== undefined && contact.character.trim() !== "";
  const available = input.shootDates.filter((d) => !(contact.unavailable ?? []).includes(d));
  const rows: [string, string][] = [
    ["Name", a(contact.name)],
    cast ? ["Role", `${a(contact.character!)} (cast)`] : ["Position", a(contact.role)],
    ["Department", a(contact.department ?? "")],
    ["Contact", [contact.email, contact.phone].filter((x) => x && x.trim() !== "").map((x) => a(x!)).join(" · ")],
  ];
  if (deal) {
    const kit = deal.kitFee ? `, plus ${amount(deal.kitFee)} kit/box rental a day` : "";
    rows.push(["Rate", `${amount(deal.rate)} ${dealUnitLabels[deal.unit]}${kit}`]);
  }
  if (available.length > 0)
    rows.push(["Shoot dates", `${available.length} ${available.length === 1 ? "day" : "days"}: ${available.join(", ")}`]);
  if (deal?.notes) rows.push(["Terms", a(deal.notes)]);
  if (contact.minor) rows.push(["Minor", "Works under the hours and rest rules for minors, with a parent or guardian on set."]);
  l.y = 100;
  const signatures = 2 * 70;
  for (const [label, value] of rows) {
    if (value.trim() === "" && label !== "Name" && label !== "Role" && label !== "Position") continue;
    const lines = w.cell(value, 360, 11);
    l.draw(label, 56, l.y, { size: 10, bold: true, color: muted });
    for (const line of lines) {
      // Long terms go on to a further page, so the signatures always come last and whole.
      if (l.y > l.bottom - 10) {
        l.newPage();
        l.y = 70;
      }
      l.draw(line, 200, l.y, { size: 11 });
      l.y += 15;
    }
    l.y += 6;
  }
  // Signature lines from at most 230 points above the page's foot, 70 apart.
  let top = l.height - 230;
  if (l.y + 20 > top) {
    if (l.y + 20 + signatures > l.bottom + 40) {
      l.newPage();
      l.y = 70;
    }
    top = Math.max(top, l.y + 30);
  }
  const labels = ["Agreed", `For the production${input.producer ? ` (${a(input.producer)})` : ""}`];
  labels.forEach((label, k) => {
    const y = top + k * 70;
    l.rule(56, 300, y, 0.6, gray(0.3));
    // The label stays under its own line, clear of "Date".
    w.cell(label, 244, 9).slice(0, 4).forEach((line, n) => l.draw(line, 56, y + 12 + n * 11, { size: 9, color: muted }));
    l.rule(340, 540, y, 0.6, gray(0.3));
    l.draw("Date", 340, y + 12, { size: 9, color: muted });
  });
  return w.save();
}

// The top bar's own three menus (File, Revisions, Export), in the app and in a browser: records
// drawn by `TopBarMenus`, run by the same handlers as the menu bar.
import { getFormat, nextRevisionColor, revisionColor, scriptFormats, scriptTemplates, type FormatId, type PageLock, type RevisionEntry, type ScriptTemplate } from "../model";
import type { MenuHandlers } from "../app/appMenus";
import { localDateText } from "../production/clock";

export type BarEntry =
  | { kind: "button"; label: string; run: () => void; hint?: string; enabled?: boolean; checked?: boolean; swatch?: string }
  | { kind: "group"; label: string; note?: string; entries: BarEntry[] }
  | { kind: "text"; text: string; className?: string }
  /** A control the host draws in its place ("watermark", "signoff"). */
  | { kind: "slot"; id: string; label: string }
  | { kind: "separator" };

export interface BarMenu {
  label: string;
  /** The menu button's text and swatch, when they are not the label. */
  button?: { text: string; swatch?: string };
  entries: BarEntry[];
}

export interface TopBarState {
  native: boolean;
  format: FormatId;
  revision: RevisionEntry | undefined;
  pageLock: PageLock | undefined;
  hasRevisionMarks: boolean;
  /** Earlier versions' file names, newest first; null while they load. */
  versions: readonly string[] | null;
  versionLabel(file: string): string;
  templates?: readonly ScriptTemplate[];
}

export const topBarTexts = {
  notLocked: "Pages are not locked. Lock when the shooting script goes out.",
  noRevision: "No revision open.",
  noVersions: "None yet. A version is kept every ten minutes while you write.",
  projectHint: "Everything in this project as one .quillary file",
  fdxHint: "Final Draft, with scene numbers and revision marks",
  avHint: "Two-column AV scripts start from New > Commercial",
  formatHint: "Change the format",
} as const;

/** Shown versions in the top bar; the menu bar shows more. */
export const topBarVersionCount = 12;

const formatOrder = Object.keys(scriptFormats) as FormatId[];

/** A lock's local date as year, month and day (the moment is kept in UTC). */
const lockDate = (lock: PageLock) => {
  const at = new Date(lock.lockedAt);
  return Number.isNaN(at.getTime()) ? lock.lockedAt.slice(0, 10) : localDateText(at);
};

const button = (label: string, run: (() => void) | undefined, extra: Omit<Extract<BarEntry, { kind: "button" }>, "kind" | "label" | "run"> = {}): BarEntry | null =>
  run ? { kind: "button", label, run, ...extra } : null;

const present = (entries: readonly (BarEntry | null)[]): BarEntry[] => entries.filter((e): e is BarEntry => e !== null);

export function topBarMenus(s: TopBarState, h: MenuHandlers): BarMenu[] {
  const d = h.dialogs ?? {};
  const commercial = getFormat(s.format)?.kind === "av";
  const screen = (getFormat(s.format)?.kind ?? "screen") === "screen";
  const family = commercial ? (["commercial"] as FormatId[]) : formatOrder.filter((f) => f !== "commercial");
  const colour = s.revision ? revisionColor(s.revision.color) : null;
  const next = revisionColor(nextRevisionColor(s.revision?.color ?? "white"));
  const exportAs = (kind: Parameters<NonNullable<MenuHandlers["exportAs"]>>[0]) => h.exportAs && (() => h.exportAs!(kind));

  const versions: BarEntry[] =
    s.versions === null
      ? [{ kind: "text", text: "Loading…" }]
      : s.versions.length === 0
        ? [{ kind: "text", text: topBarTexts.noVersions }]
        : present(s.versions.slice(0, topBarVersionCount).map((file) => button(s.versionLabel(file), h.restoreVersion && (() => h.restoreVersion!(file)))));

  const file: BarMenu = {
    label: "File",
    entries: present([
      { kind: "group", label: "New", entries: present(formatOrder.map((f) => button(scriptFormats[f].name, h.newDocument && (() => h.newDocument!(f))))) },
      {
        kind: "group",
        label: "From a template",
        entries: present((s.templates ?? scriptTemplates).map((t) => button(t.name, h.newFromTemplate && (() => h.newFromTemplate!(t)), { hint: t.hint }))),
      },
      button("The sample script", h.openSample),
      { kind: "separator" },
      {
        kind: "group",
        label: "Format",
        note: commercial ? topBarTexts.avHint : topBarTexts.formatHint,
        entries: present(family.map((f) => button(scriptFormats[f].name, h.setFormat && (() => h.setFormat!(f)), { checked: f === s.format }))),
      },
      { kind: "separator" },
      button("Open or import…", h.openFile),
      button("Compare with another draft…", h.compareFile),
      { kind: "separator" },
      button("Title page…", d.title),
      button("Save a copy of the project", exportAs("project"), { hint: topBarTexts.projectHint }),
      button("Backups…", d.backups),
      button("People and devices…", d.devices),
      ...(s.native && h.restoreVersion ? [{ kind: "separator" } as const, { kind: "group", label: "Earlier versions", entries: versions } as const] : []),
    ]),
  };

  const revisions: BarMenu = {
    label: "Revisions",
    button: colour ? { text: `${colour.name} rev`, swatch: colour.hex } : s.pageLock ? { text: "Locked" } : undefined,
    entries: present([
      { kind: "text", className: "menu-status", text: s.pageLock ? `Pages locked ${lockDate(s.pageLock)}` : topBarTexts.notLocked },
      {
        kind: "text",
        className: "menu-status",
        text: colour && s.revision ? `Writing ${colour.name} revisions (${s.revision.date}). Changes are marked automatically.` : topBarTexts.noRevision,
      },
      { kind: "separator" },
      s.pageLock ? button("Unlock pages", h.unlockPages) : button("Lock pages and scene numbers", h.lockPages, { enabled: screen }),
      button(`Start ${next.name} revision`, h.startRevision, { swatch: next.hex }),
      button("Clear revision marks", h.clearRevisionMarks, { enabled: s.hasRevisionMarks }),
      { kind: "separator" },
      { kind: "slot", id: "signoff", label: "Script draft sign-off" },
    ]),
  };

  const exports: BarMenu = {
    label: "Export",
    entries: present([
      button("Share a read-only link…", d.share, { hint: "A read-only link to the script, for one person or many" }),
      { kind: "separator" },
      button("PDF", exportAs("pdf")),
      button(colour ? `PDF, ${colour.name} pages only` : "PDF, revised pages only", exportAs("revised-pdf"), {
        enabled: s.revision !== undefined,
        hint: "Only the pages carrying the current revision color",
      }),
      { kind: "slot", id: "watermark", label: "Watermark" },
      button("Final Draft (.fdx)", exportAs("fdx"), { enabled: screen, hint: topBarTexts.fdxHint }),
      button("Fountain", exportAs("fountain"), { hint: "Fountain plain-text screenplay" }),
    ]),
  };

  return [file, revisions, exports];
}

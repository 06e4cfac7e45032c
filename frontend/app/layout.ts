// The window's layout: which side panels show for the preferences, the place and focus mode, which
// of them give way to the page in a narrow window, and how large an inch of paper is drawn.
import type { ThemeId } from "./prefs";
import { stages, type PlaceId } from "./places";

/** The title of the stage that holds a place. */
export function stageOfPlace(place: PlaceId): string {
  return stages.find((s) => s.places.includes(place))?.name ?? "";
}

/** The day/night switch of the sidebar. */
export const lightSwitch: readonly { theme: ThemeId; label: string }[] = [
  { theme: "linen", label: "Day" },
  { theme: "dusk", label: "Night" },
  { theme: "auto", label: "Auto" },
];

export interface LayoutPrefs {
  showChecks: boolean;
  showNavigator: boolean;
  quietChecks: boolean;
}

export interface LayoutSwitches {
  checks: boolean;
  cards: boolean;
  inspector: boolean;
  quiet: boolean;
}

/** The panels the preferences and the place ask for. */
export function layoutSwitches(prefs: LayoutPrefs, focus: boolean, place: PlaceId): LayoutSwitches {
  const checks = prefs.showChecks && !focus && (place === "script" || place === "dialogue" || place === "pages");
  return {
    checks,
    cards: prefs.showNavigator && !focus && place === "script",
    inspector: !focus && place === "script" && !checks,
    quiet: prefs.quietChecks && !prefs.showChecks,
  };
}

/** Widths of the frame's columns, in CSS pixels. */
export const frameSizes = {
  sidebar: 228,
  cards: 236,
  details: 290,
  checks: 340,
  /** The editor column's padding either side of the paper. */
  pagePadding: 48,
  /** Room kept for the work area's scroll bar. */
  gutter: 16,
  /** Paper width in inches. */
  paper: 8.5,
} as const;

/** Narrowest inch the page shrinks to in focus mode before the work area scrolls instead. */
export const smallestInch = 48;

export interface FrameLayout {
  sidebar: boolean;
  cards: boolean;
  checks: boolean;
  inspector: boolean;
  quiet: boolean;
  focus: boolean;
  /** One inch of paper at zoom 1, in CSS pixels. */
  inch: number;
}

/**
 * The frame for a window `width` pixels wide. Up to 860 px the sidebar and the cards go, up to
 * 1,100 px the details panel and the cards; wider windows show every panel asked for. The inch is
 * 84 px, or 76 px while sidebar and cards both show below 1,600 px; a page wider than its work area
 * scrolls sideways there. Focus mode sets the script's 12-point type at a 5.4th of an inch, the
 * whole page growing so lines break as printed, and shrinks it only where the window cannot hold it.
 */
export function frameLayout(switches: LayoutSwitches, focus: boolean, width: number, zoom = 1): FrameLayout {
  const s = frameSizes;
  const sidebar = !focus && width > 860;
  const cards = switches.cards && sidebar && width > 1100;
  const inspector = switches.inspector && width > 1100;
  const checks = switches.checks;
  let inch = focus ? (84 * 6) / 5.4 : sidebar && cards && width < 1600 ? 76 : 84;
  if (focus) {
    const scale = Math.min(zoom, 1);
    const room = width - s.pagePadding - s.gutter;
    if (room < s.paper * inch * scale) inch = Math.max(smallestInch, Math.floor(room / (s.paper * scale)));
  }
  return { sidebar, cards, checks, inspector, quiet: switches.quiet, focus, inch };
}

/** The window root's classes for a layout. */
export function frameClass(layout: FrameLayout): string {
  const names = ["app"];
  if (!layout.cards) names.push("no-cards");
  if (!layout.checks && !layout.inspector) names.push("no-side");
  if (!layout.sidebar) names.push("no-sidebar");
  if (layout.focus) names.push("focus");
  if (layout.quiet) names.push("quiet");
  return names.join(" ");
}

/** The scene a block belongs to: the nearest scene heading at or before it. */
export function sceneIdOf(blocks: readonly { id: string; type: string }[], blockId: string): string | null {
  const at = blocks.findIndex((b) => b.id === blockId);
  for (let i = at; i >= 0; i--) if (blocks[i].type === "scene_heading") return blocks[i].id;
  return null;
}

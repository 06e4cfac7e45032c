// The eight script formats: page geometry, element styles, palettes and the Enter and Tab flows.
import type { BlockType, FormatId } from "./document";

export interface PageSpec {
  widthIn: number;
  heightIn: number;
  marginTop: number;
  marginBottom: number;
  font: string;
  fontSizePt: number;
  linesPerInch: number;
  charsPerInch: number;
}

export interface ElementStyle {
  left: number;
  width: number;
  align?: "left" | "center" | "right";
  uppercase?: boolean;
  underline?: boolean;
  spaceBefore: number;
  lineSpacing?: number;
  firstLineIndent?: number;
  hidden?: boolean;
  newPage?: boolean;
}

export type FormatKind = "screen" | "prose" | "av";

export interface ScriptFormat {
  id: FormatId;
  name: string;
  kind: FormatKind;
  page: PageSpec;
  elements: Partial<Record<BlockType, ElementStyle>>;
  avColumns?: { video: ElementStyle; audio: ElementStyle };
  palette: BlockType[];
  enterFlow: Partial<Record<BlockType, BlockType>>;
  tabFlow: Partial<Record<BlockType, BlockType>>;
  length?: { min: number; max: number; unit: "pages" | "words" };
  disabledRules?: string[];
}

export const letterPage: PageSpec = {
  widthIn: 8.5,
  heightIn: 11,
  marginTop: 1,
  marginBottom: 1,
  font: "Courier Prime",
  fontSizePt: 12,
  linesPerInch: 6,
  charsPerInch: 10,
};

export const novelPage: PageSpec = {
  widthIn: 8.5,
  heightIn: 11,
  marginTop: 1,
  marginBottom: 1,
  font: "Times New Roman",
  fontSizePt: 12,
  linesPerInch: 3,
  charsPerInch: 12,
};

const screenPalette: BlockType[] = [
  "scene_heading",
  "action",
  "character",
  "parenthetical",
  "dialogue",
  "transition",
  "shot",
  "centered",
  "lyric",
  "note",
  "section",
  "synopsis",
];

const tvPalette: BlockType[] = [...screenPalette.slice(0, 9), "act_break", "act_end", "note", "section", "synopsis"];

const novelPalette: BlockType[] = ["chapter_heading", "paragraph", "scene_break", "note", "section", "synopsis"];

const screenEnter: Partial<Record<BlockType, BlockType>> = {
  scene_heading: "action",
  action: "action",
  character: "dialogue",
  parenthetical: "dialogue",
  dialogue: "character",
  transition: "scene_heading",
  shot: "action",
  act_break: "scene_heading",
};

const screenTab: Partial<Record<BlockType, BlockType>> = {
  action: "character",
  character: "transition",
  transition: "scene_heading",
  scene_heading: "action",
  dialogue: "parenthetical",
  parenthetical: "dialogue",
};

const screenStyles: Partial<Record<BlockType, ElementStyle>> = {
  scene_heading: { left: 1.5, width: 6, align: "left", uppercase: true, spaceBefore: 1 },
  action: { left: 1.5, width: 6, align: "left", spaceBefore: 1 },
  character: { left: 3.7, width: 3.3, align: "left", uppercase: true, spaceBefore: 1 },
  parenthetical: { left: 3.1, width: 2.4, align: "left", spaceBefore: 0 },
  dialogue: { left: 2.5, width: 3.5, align: "left", spaceBefore: 0 },
  transition: { left: 6, width: 1.5, align: "right", uppercase: true, spaceBefore: 1 },
  shot: { left: 1.5, width: 6, align: "left", uppercase: true, spaceBefore: 1 },
  centered: { left: 1.5, width: 6, align: "center", spaceBefore: 1 },
  lyric: { left: 2.5, width: 3.5, align: "left", spaceBefore: 0 },
  page_break: { left: 1.5, width: 6, align: "left", spaceBefore: 0, hidden: true, newPage: true },
  act_break: { left: 1.5, width: 6, align: "center", uppercase: true, underline: true, spaceBefore: 0, newPage: true },
  act_end: { left: 1.5, width: 6, align: "center", uppercase: true, underline: true, spaceBefore: 2 },
  section: { left: 1.5, width: 6, align: "left", spaceBefore: 1, hidden: true },
  synopsis: { left: 1.5, width: 6, align: "left", spaceBefore: 1, hidden: true },
  note: { left: 1.5, width: 6, align: "left", spaceBefore: 0, hidden: true },
};

const multiCamStyles: Partial<Record<BlockType, ElementStyle>> = {
  ...screenStyles,
  scene_heading: { left: 1.5, width: 6, align: "left", uppercase: true, underline: true, spaceBefore: 0, newPage: true },
  action: { left: 1.5, width: 6, align: "left", uppercase: true, spaceBefore: 1 },
  character: { left: 4.2, width: 3.3, align: "left", uppercase: true, spaceBefore: 1 },
  parenthetical: { left: 3.5, width: 2, align: "left", spaceBefore: 0 },
  dialogue: { left: 3, width: 3.5, align: "left", spaceBefore: 0, lineSpacing: 2 },
};

const stageStyles: Partial<Record<BlockType, ElementStyle>> = {
  ...screenStyles,
  scene_heading: { left: 1.5, width: 6, align: "center", uppercase: true, underline: true, spaceBefore: 1 },
  action: { left: 3.5, width: 4, align: "left", spaceBefore: 1 },
  character: { left: 4, width: 3, align: "left", uppercase: true, spaceBefore: 1 },
  dialogue: { left: 1.5, width: 6, align: "left", spaceBefore: 0 },
};

const audioStyles: Partial<Record<BlockType, ElementStyle>> = {
  ...screenStyles,
  scene_heading: { left: 1.5, width: 6, align: "left", uppercase: true, underline: true, spaceBefore: 2 },
  action: { left: 1.5, width: 6, align: "left", uppercase: true, spaceBefore: 1 },
  character: { left: 1.5, width: 3, align: "left", uppercase: true, spaceBefore: 1 },
  parenthetical: { left: 2.5, width: 4, align: "left", spaceBefore: 0 },
  dialogue: { left: 2.5, width: 5, align: "left", spaceBefore: 0 },
  transition: { left: 1.5, width: 6, align: "left", uppercase: true, underline: true, spaceBefore: 1 },
};

const novelStyles: Partial<Record<BlockType, ElementStyle>> = {
  chapter_heading: { left: 1, width: 6.5, align: "center", spaceBefore: 0, newPage: true },
  paragraph: { left: 1, width: 6.5, align: "left", spaceBefore: 0, lineSpacing: 1, firstLineIndent: 0.5 },
  scene_break: { left: 1, width: 6.5, align: "center", spaceBefore: 0 },
  section: { left: 1, width: 6.5, align: "left", spaceBefore: 0, hidden: true },
  synopsis: { left: 1, width: 6.5, align: "left", spaceBefore: 0, hidden: true },
  note: { left: 1, width: 6.5, align: "left", spaceBefore: 0, hidden: true },
};

const commercialStyles: Partial<Record<BlockType, ElementStyle>> = {
  av_row: { left: 1, width: 3.1, spaceBefore: 1 },
  note: { left: 1, width: 6.5, spaceBefore: 0, hidden: true },
  section: { left: 1, width: 6.5, spaceBefore: 1, hidden: true },
};

function screenFormat(
  id: FormatId,
  name: string,
  elements: Partial<Record<BlockType, ElementStyle>>,
  palette: BlockType[],
  length: [number, number],
  disabledRules: string[],
): ScriptFormat {
  return {
    id,
    name,
    kind: "screen",
    page: letterPage,
    elements,
    palette,
    enterFlow: screenEnter,
    tabFlow: screenTab,
    length: { min: length[0], max: length[1], unit: "pages" },
    disabledRules,
  };
}

const noActs = ["tv/act-structure"];
const noPrefixOrActs = ["screen/scene-heading-prefix", "tv/act-structure"];

export const scriptFormats: Readonly<Record<FormatId, ScriptFormat>> = {
  feature: screenFormat("feature", "Feature screenplay", screenStyles, screenPalette, [85, 125], noActs),
  short: screenFormat("short", "Short film", screenStyles, screenPalette, [1, 40], noActs),
  "tv-single-cam": screenFormat("tv-single-cam", "TV: single camera", screenStyles, tvPalette, [25, 65], []),
  "tv-multi-cam": screenFormat("tv-multi-cam", "TV: multi camera", multiCamStyles, tvPalette, [40, 60], []),
  "stage-play": screenFormat("stage-play", "Stage play", stageStyles, screenPalette, [10, 140], noPrefixOrActs),
  "audio-drama": screenFormat("audio-drama", "Audio drama", audioStyles, screenPalette, [10, 70], noPrefixOrActs),
  novel: {
    id: "novel",
    name: "Novel manuscript",
    kind: "prose",
    page: novelPage,
    elements: novelStyles,
    palette: novelPalette,
    enterFlow: { chapter_heading: "paragraph", paragraph: "paragraph", scene_break: "paragraph" },
    tabFlow: {},
    length: { min: 50_000, max: 120_000, unit: "words" },
  },
  commercial: {
    id: "commercial",
    name: "Commercial (AV two-column)",
    kind: "av",
    page: letterPage,
    elements: commercialStyles,
    avColumns: {
      video: { left: 1, width: 3.1, spaceBefore: 1 },
      audio: { left: 4.4, width: 3.1, spaceBefore: 1 },
    },
    palette: ["av_row"],
    enterFlow: { av_row: "av_row" },
    tabFlow: {},
  },
};

const formatIds = new Set<string>(Object.keys(scriptFormats));

export function isFormatId(id: unknown): id is FormatId {
  return typeof id === "string" && formatIds.has(id);
}

/** The format of an id, or undefined for an unknown id. */
export function getFormat(id: string): ScriptFormat | undefined {
  return isFormatId(id) ? scriptFormats[id] : undefined;
}

const fallbackStyle: ElementStyle = { left: 1.5, width: 6, spaceBefore: 1 };

/** The style a format lays a type out with: its own, else its action style, else a plain default. */
export function elementStyle(format: ScriptFormat, type: BlockType): ElementStyle {
  return format.elements[type] ?? format.elements.action ?? fallbackStyle;
}

/** The type of the block that Enter makes after a block of `type`. */
export function enterElementType(format: ScriptFormat, type: BlockType): BlockType {
  return format.enterFlow[type] ?? type;
}

export function linesPerPage(format: ScriptFormat): number {
  const { heightIn, marginTop, marginBottom, linesPerInch } = format.page;
  return Math.floor((heightIn - marginTop - marginBottom) * linesPerInch);
}

export function charsPerLine(format: ScriptFormat, style: ElementStyle): number {
  return Math.max(1, Math.floor(style.width * format.page.charsPerInch + 1e-9));
}

/** The type that Tab gives a block of `type`. */
export function nextElementType(format: ScriptFormat, type: BlockType, empty: boolean, again: boolean): BlockType {
  const palette = format.palette;
  if (palette.length === 0) return type;
  const flow = format.tabFlow[type];
  if (empty && !again && flow !== undefined && palette.includes(flow)) return flow;
  const i = palette.indexOf(type);
  if (i < 0) return palette[0];
  return palette[(i + 1) % palette.length];
}

/** The type that Shift-Tab gives when there is no earlier Tab to walk back. */
export function previousElementType(format: ScriptFormat, type: BlockType): BlockType {
  const palette = format.palette;
  if (palette.length === 0) return type;
  const i = palette.indexOf(type);
  if (i < 0) return palette[0];
  return palette[(i - 1 + palette.length) % palette.length];
}

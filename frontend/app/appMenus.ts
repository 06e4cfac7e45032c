// The application's menus: one tree of `MenuSpec` built on every render from the state the menus
// show and the handlers that run them. A row whose handler is not given (its feature is not in
// this build) is left out rather than greyed, with the separators it would strand.
import { getFormat, scriptFormats, scriptTemplates, revisionColor, nextRevisionColor, type BlockType, type FormatId, type RevisionEntry, type ScriptTemplate } from "../model";
import { platformWords } from "../model/platformWords";
import type { EditorCommand } from "./editorCommand";
import type { ScriptExport } from "../formats/fileNames";
import { predefined, separator, submenu, type MenuSpec } from "./menus";
import { placeTitles, type PlaceId } from "./places";
import { stepZoom, type ThemeId } from "./prefs";
import type { DialogName } from "./openPanel";

const here = platformWords();

export const elementLabels: Readonly<Partial<Record<BlockType, string>>> = {
  scene_heading: "Scene Heading",
  action: "Action",
  character: "Character",
  parenthetical: "Parenthetical",
  dialogue: "Dialogue",
  transition: "Transition",
  shot: "Shot",
  act_break: "Act Break",
  act_end: "End of Act",
  chapter_heading: "Chapter",
  paragraph: "Paragraph",
  scene_break: "Scene Break",
  centered: "Centered",
  lyric: "Lyric",
  section: "Section",
  synopsis: "Synopsis",
  note: "Hidden Note",
  av_row: "Shot Row",
};

export const insertableElements: readonly { type: BlockType; label: string }[] = [
  { type: "page_break", label: "Page Break" },
  { type: "act_break", label: "Act Break" },
  { type: "act_end", label: "End of Act" },
  { type: "shot", label: "Shot" },
  { type: "centered", label: "Centered Text" },
  { type: "lyric", label: "Lyric" },
  { type: "section", label: "Outline Section" },
  { type: "synopsis", label: "Synopsis" },
  { type: "note", label: "Note" },
];

/** Labels the palette leaves out of the menu commands (compared without case, after the ellipsis). */
export const paletteHiddenLabels: readonly string[] = [
  "Take a Breath", "Focus Mode", "Open or Import", "Share a Read-Only Link", "Title Page", "People and Devices",
  "Park an Idea for Later", "Jump to Anything", "Go to Scene",
];

export type { DialogName };

/** What runs the entries. An absent handler leaves its rows out. */
export interface MenuHandlers {
  dialogs?: Partial<Record<DialogName, () => void>>;
  newDocument?: (format: FormatId) => void;
  newFromTemplate?: (template: ScriptTemplate) => void;
  openSample?: () => void;
  openWelcome?: () => void;
  openFile?: () => void;
  restoreVersion?: (file: string) => void;
  compareFile?: () => void;
  compareVersion?: (file: string) => void;
  save?: () => void;
  exportAs?: (kind: ScriptExport) => void;
  backUpNow?: () => void;
  setFormat?: (format: FormatId) => void;
  undo?: () => void;
  redo?: () => void;
  editor?: (command: EditorCommand) => void;
  showNotes?: () => void;
  toggleSpellingWhileTyping?: () => void;
  openPalette?: () => void;
  togglePalette?: () => void;
  go?: (place: PlaceId) => void;
  tableRead?: (from: "caret" | "top") => void;
  stopTableRead?: () => void;
  toggleFocus?: () => void;
  toggleTypewriter?: () => void;
  toggleSceneList?: () => void;
  toggleChecks?: () => void;
  toggleQuietChecks?: () => void;
  setTheme?: (theme: ThemeId) => void;
  setZoom?: (zoom: number) => void;
  numberScenes?: (keepLocked: boolean) => void;
  omitScene?: () => void;
  fixAll?: () => void;
  showChecks?: () => void;
  startSprint?: () => void;
  toggleLater?: () => void;
  breathe?: () => void;
  unlockPages?: () => void;
  lockPages?: () => void;
  startRevision?: () => void;
  clearRevisionMarks?: () => void;
  startTour?: () => void;
  checkForUpdates?: () => void;
}

/** One set of handlers from the features' own sets; a later feature's handler wins. */
export function composeHandlers(...sets: readonly MenuHandlers[]): MenuHandlers {
  const out: MenuHandlers = {};
  for (const set of sets) Object.assign(out, set, { dialogs: { ...out.dialogs, ...set.dialogs } });
  return out;
}

/** The state the menus show. */
export interface MenuState {
  native: boolean;
  format: FormatId;
  place: PlaceId;
  /** The places the format offers. */
  offered: readonly PlaceId[];
  revision: RevisionEntry | undefined;
  hasRevisionMarks: boolean;
  pagesLocked: boolean;
  /** Earlier versions' file names, newest first; null while unknown. */
  versions: readonly string[] | null;
  versionLabel: (file: string) => string;
  hasCue: boolean;
  caretInScene: boolean;
  issueCount: number;
  productionEmpty: boolean;
  backupFolderSet: boolean;
  backupRunning: boolean;
  feedbackConfigured: boolean;
  spellingWhileTyping: boolean;
  tableReadOpen: boolean;
  theme: ThemeId;
  zoom: number;
  focus: boolean;
  typewriter: boolean;
  showNavigator: boolean;
  showChecks: boolean;
  quietChecks: boolean;
  sprintMinutes: number;
  templates?: readonly ScriptTemplate[];
  /** The places whose screens are in this build; absent means all. */
  built?: ReadonlySet<PlaceId>;
}

/** An entry, or nothing when its action is missing. */
type Row = MenuSpec | null | undefined | false;

const item = (label: string, run: (() => void) | undefined, extra: Omit<MenuSpec, "label" | "run"> = {}): Row =>
  run ? { label, run, ...extra } : null;

/** Leaves out missing rows and empty submenus, then separators at either end or next to another. */
export function tidyMenu(rows: readonly Row[]): MenuSpec[] {
  const kept: MenuSpec[] = [];
  for (const row of rows) {
    if (!row) continue;
    if (row.kind === "submenu" && (row.items ?? []).length === 0) continue;
    const isSep = row.kind === "separator" || (row.kind === "predefined" && row.item === "Separator");
    if (isSep && (kept.length === 0 || isSeparator(kept[kept.length - 1]))) continue;
    kept.push(row);
  }
  while (kept.length > 0 && isSeparator(kept[kept.length - 1])) kept.pop();
  return kept;
}

const isSeparator = (m: MenuSpec) => m.kind === "separator" || (m.kind === "predefined" && m.item === "Separator");

const sub = (label: string, rows: readonly Row[], enabled = true): Row => {
  const items = tidyMenu(rows);
  return items.length === 0 ? null : submenu(label, items, enabled);
};

const top = (label: string, rows: readonly Row[], macOnly = false): MenuSpec | null => {
  const items = tidyMenu(rows);
  if (items.length === 0) return null;
  return macOnly ? { label, items, macOnly } : { label, items };
};

const formatOrder = Object.keys(scriptFormats) as FormatId[];
const screenPlaces: readonly PlaceId[] = ["script", "outline", "dialogue", "pages"];
const productionGroups: readonly (readonly PlaceId[])[] = [
  ["breakdown", "stripboard", "shots", "casting", "locations", "storyboards", "previs", "gear", "budget"],
  ["callsheets", "onset", "people", "paperwork"],
  ["post"],
];

/** The whole menu tree. */
export function appMenus(s: MenuState, h: MenuHandlers): MenuSpec[] {
  const kind = getFormat(s.format)?.kind ?? "screen";
  const commercial = kind === "av";
  const screen = kind === "screen";
  const scriptPlace = s.place === "script" && !commercial;
  const d = h.dialogs ?? {};
  const ed = h.editor;
  const editor = (command: EditorCommand) => (ed ? () => ed(command) : undefined);
  const revisionName = s.revision ? revisionColor(s.revision.color).name : null;
  const offered = new Set(s.offered);

  const appMenu = top(
    "Framewick Studio",
    [
      predefined("Services"),
      separator,
      item("Settings…", d.view, { keys: "CmdOrCtrl+," }),
      separator,
      predefined("Hide", "Hide Framewick Studio"),
      predefined("HideOthers"),
      predefined("ShowAll"),
      separator,
      predefined("Quit", "Quit Framewick Studio"),
    ],
    true,
  );

  const versionRows: Row[] =
    s.versions && s.versions.length > 0
      ? s.versions.slice(0, 15).map((file) => item(s.versionLabel(file), h.restoreVersion && (() => h.restoreVersion!(file))))
      : [{ label: !s.native ? `In the ${here.desktopApp}` : s.versions === null ? "Loading…" : "None yet: one is kept every ten minutes", enabled: false }];
  const compareRows: Row[] = [
    item("With a File…", h.compareFile, { hint: "Another draft as PDF, Final Draft, Fountain…" }),
    ...(s.versions && s.versions.length > 0 && h.compareVersion
      ? [separator, ...s.versions.slice(0, 15).map((file) => item(`With ${s.versionLabel(file)}`, () => h.compareVersion!(file)))]
      : []),
  ];
  const exportRow = (label: string, kind: ScriptExport, extra: Omit<MenuSpec, "label" | "run"> = {}) =>
    item(label, h.exportAs && (() => h.exportAs!(kind)), extra);
  const family = commercial ? (["commercial"] as FormatId[]) : formatOrder.filter((f) => f !== "commercial");
  const templates = s.templates ?? scriptTemplates;

  const file = top("File", [
    sub(
      "New",
      formatOrder.map((f, i) => item(scriptFormats[f].name, h.newDocument && (() => h.newDocument!(f)), i === 0 ? { keys: "CmdOrCtrl+N" } : {})),
    ),
    sub("New from Template", [
      ...templates.map((t) => item(t.name, h.newFromTemplate && (() => h.newFromTemplate!(t)), { hint: t.hint })),
      separator,
      item("The Sample Script", h.openSample, { hint: "A short scene to try things on" }),
      item("The Welcome Project", h.openWelcome, {
        hint: s.productionEmpty ? "The sample with a schedule, call sheet and budget" : "For a project with no production work yet",
        enabled: s.productionEmpty,
      }),
    ]),
    item("Open or Import…", h.openFile, { keys: "CmdOrCtrl+O", hint: "PDF, Final Draft, Word, Fountain…" }),
    h.restoreVersion ? sub("Earlier Versions", versionRows, s.native) : null,
    sub("Compare Drafts", compareRows),
    separator,
    item("Save", h.save, { keys: "CmdOrCtrl+S", hint: "Framewick Studio also saves as you write" }),
    exportRow("Save a Copy of the Project…", "project", { keys: "CmdOrCtrl+Shift+S" }),
    item("Backups…", d.backups),
    item("Back Up Now", h.backUpNow, { enabled: s.backupFolderSet && !s.backupRunning }),
    separator,
    sub("Export", [
      exportRow("PDF…", "pdf", { keys: "CmdOrCtrl+P" }),
      exportRow(revisionName ? `PDF, ${revisionName} Pages Only…` : "PDF, Revised Pages Only…", "revised-pdf", { enabled: s.revision !== undefined }),
      separator,
      exportRow("Final Draft (.fdx)…", "fdx", { enabled: screen }),
      exportRow("Fountain…", "fountain"),
      exportRow("Framewick Studio Project…", "project"),
    ]),
    item("Share a Read-Only Link…", d.share),
    item("People and Devices…", d.devices, { hint: "Pair phones, write together" }),
    separator,
    item("Title Page…", d.title, { keys: "CmdOrCtrl+Shift+T" }),
    sub(
      "Script Format",
      family.map((f) => item(scriptFormats[f].name, h.setFormat && (() => h.setFormat!(f)), { checked: f === s.format })),
    ),
    ...(s.native ? [separator, predefined("CloseWindow")] : []),
  ]);

  const format = getFormat(s.format);
  const palette = format?.palette ?? [];
  const edit = top("Edit", [
    item("Undo", h.undo, { keys: "CmdOrCtrl+Z" }),
    item("Redo", h.redo, { keys: "CmdOrCtrl+Shift+Z" }),
    separator,
    predefined("Cut"),
    predefined("Copy"),
    predefined("Paste"),
    predefined("SelectAll"),
    separator,
    sub("Find", [
      item("Find…", editor({ cmd: "find" }), { keys: "CmdOrCtrl+F", enabled: !commercial }),
      item("Find and Replace…", editor({ cmd: "find", replace: true }), { keys: "CmdOrCtrl+Alt+F", enabled: !commercial }),
      item("Find Next", editor({ cmd: "find-next" }), { keys: "CmdOrCtrl+G", enabled: scriptPlace }),
      item("Find Previous", editor({ cmd: "find-next", back: true }), { keys: "CmdOrCtrl+Shift+G", enabled: scriptPlace }),
      item("Use Selection for Find", editor({ cmd: "find-selection" }), { keys: "CmdOrCtrl+E", enabled: scriptPlace }),
    ]),
    item("Add Note", editor({ cmd: "note" }), { keys: "CmdOrCtrl+Alt+M", enabled: scriptPlace }),
    item("Show Notes", h.showNotes, { enabled: !commercial }),
    sub("Spelling", [
      item("Check Spelling…", d.spelling, { keys: "CmdOrCtrl+;" }),
      item("Check Spelling While Typing", h.toggleSpellingWhileTyping, { checked: s.spellingWhileTyping }),
    ]),
    item("Go to Scene…", h.openPalette, { keys: "CmdOrCtrl+J" }),
    item("Jump to Anything…", h.togglePalette, { keys: "CmdOrCtrl+K" }),
    separator,
    item("Rename Character…", d.rename, { enabled: !commercial && s.hasCue }),
  ]);

  const formatMenu = top("Format", [
    sub(
      "Element",
      palette.map((type, i) => item(elementLabels[type] ?? type, editor({ cmd: "type", type }), i < 9 ? { keys: `CmdOrCtrl+${i + 1}` } : {})),
      !commercial,
    ),
    sub(
      "Style",
      [
        item("Bold", editor({ cmd: "style", mark: "strong" }), { keys: "CmdOrCtrl+B" }),
        item("Italic", editor({ cmd: "style", mark: "em" }), { keys: "CmdOrCtrl+I" }),
        item("Underline", editor({ cmd: "style", mark: "underline" }), { keys: "CmdOrCtrl+U" }),
      ],
      scriptPlace,
    ),
    item("Next Element Type", editor({ cmd: "cycle" }), { hint: "Tab", enabled: scriptPlace }),
    item("Previous Element Type", editor({ cmd: "cycle", back: true }), { hint: "Shift+Tab", enabled: scriptPlace }),
    separator,
    item("Dual Dialogue", editor({ cmd: "dual" }), { keys: "CmdOrCtrl+D", enabled: scriptPlace && screen }),
    sub(
      "Insert",
      insertableElements
        .filter((e) => e.type === "page_break" || (format?.elements[e.type] !== undefined))
        .map((e) => item(e.label, editor({ cmd: "insert", type: e.type }), e.type === "page_break" ? { keys: "CmdOrCtrl+Enter" } : {})),
      !commercial,
    ),
    sub(
      "Change Case",
      [
        item("UPPERCASE", editor({ cmd: "case", to: "upper" }), { keys: "CmdOrCtrl+Shift+U" }),
        item("lowercase", editor({ cmd: "case", to: "lower" })),
        item("Title Case", editor({ cmd: "case", to: "title" })),
      ],
      scriptPlace,
    ),
    separator,
    item("Title Page…", d.title),
  ]);

  const go = h.go;
  const isBuilt = (place: PlaceId) => s.built === undefined || s.built.has(place);
  const placeRow = (place: PlaceId, extra: Omit<MenuSpec, "label" | "run"> = {}) =>
    isBuilt(place) && item(placeTitles[place], go && (() => go(place)), { checked: s.place === place, enabled: offered.has(place), ...extra });
  const themeRow = (label: string, theme: ThemeId) => item(label, h.setTheme && (() => h.setTheme!(theme)), { checked: s.theme === theme });
  const zoomRow = (label: string, to: number, keys: string) => item(label, h.setZoom && (() => h.setZoom!(to)), { keys });

  const view = top("View", [
    ...screenPlaces.map((p, i) => placeRow(p, { keys: `CmdOrCtrl+Alt+${i + 1}` })),
    separator,
    s.tableReadOpen
      ? item("Stop Table Read", h.stopTableRead, { keys: "CmdOrCtrl+Shift+R" })
      : item("Table Read", h.tableRead && (() => h.tableRead!("caret")), { keys: "CmdOrCtrl+Shift+R" }),
    item("Table Read From the Top", h.tableRead && (() => h.tableRead!("top"))),
    separator,
    item("Focus Mode", h.toggleFocus, { keys: "CmdOrCtrl+Shift+F", checked: s.focus }),
    item("Typewriter Scrolling", h.toggleTypewriter, { checked: s.typewriter }),
    item("Scene List", h.toggleSceneList, { checked: s.showNavigator }),
    item("Format Checks", h.toggleChecks, { checked: s.showChecks }),
    item("Quiet Checks While Writing", h.toggleQuietChecks, { checked: s.quietChecks }),
    separator,
    sub("Light", [themeRow("Day", "linen"), themeRow("Night", "dusk"), themeRow(`Follow the ${here.desktop}`, "auto")]),
    sub("Zoom", [
      zoomRow("Zoom In", stepZoom(s.zoom, 0.1), "CmdOrCtrl+="),
      zoomRow("Zoom Out", stepZoom(s.zoom, -0.1), "CmdOrCtrl+-"),
      zoomRow("Actual Size", 1, "CmdOrCtrl+0"),
    ]),
    ...(s.native ? [separator, predefined("Fullscreen")] : []),
    separator,
    item("View Options…", d.view),
  ]);

  const n = s.issueCount;
  const script = top("Script", [
    sub(
      "Scene Numbers",
      [
        item("Number Scenes", h.numberScenes && (() => h.numberScenes!(false))),
        item("Renumber, Keeping Locked Numbers", h.numberScenes && (() => h.numberScenes!(true)), { enabled: s.pagesLocked }),
        item("Omit Current Scene", h.omitScene, { enabled: s.caretInScene && !commercial }),
      ],
      screen,
    ),
    isBuilt("dialogue") && item("Characters and Dialogue", go && (() => go("dialogue")), { enabled: offered.has("dialogue") }),
    isBuilt("pages") && item("Page View", go && (() => go("pages"))),
    separator,
    item(n === 0 ? "Fix Formatting Problems" : `Fix ${n} Formatting ${n === 1 ? "Problem" : "Problems"}`, h.fixAll, { enabled: n > 0 }),
    item("Show Format Checks", h.showChecks),
    separator,
    item(`Start a ${s.sprintMinutes} Minute Sprint`, h.startSprint),
    item("Writing Goal and Sound…", d.session),
    item("Park an Idea for Later…", h.toggleLater, { keys: "CmdOrCtrl+Shift+L" }),
    item("Take a Breath", h.breathe, { hint: "One minute of slow breathing" }),
  ]);

  const revisions = top("Revisions", [
    s.pagesLocked
      ? item("Unlock Pages", h.unlockPages)
      : item("Lock Pages and Scene Numbers", h.lockPages, { enabled: screen }),
    // The colour that follows the current revision's, or white's when none is open: the first is Blue.
    item(`Start ${revisionColor(nextRevisionColor(s.revision?.color ?? "white")).name} Revision`, h.startRevision),
    item("Clear Revision Marks", h.clearRevisionMarks, { enabled: s.hasRevisionMarks }),
    separator,
    exportRow(revisionName ? `Export ${revisionName} Pages…` : "Export Revised Pages…", "revised-pdf", { enabled: s.revision !== undefined }),
  ]);

  const production = top(
    "Production",
    productionGroups.flatMap((group, i) => [...(i > 0 ? [separator] : []), ...group.map((p) => placeRow(p))]),
  );

  const windowMenu = top(
    "Window",
    [predefined("Minimize"), predefined("Maximize", "Zoom"), separator, predefined("BringAllToFront")],
    true,
  );

  const help = top("Help", [
    item("Show the Tour", h.startTour),
    item("Keyboard Shortcuts", d.keys, { keys: "CmdOrCtrl+/" }),
    item("Jump to Anything…", h.openPalette),
    separator,
    item("What's New", d.whatsnew),
    item("Tester Checklist", d.checklist),
    item("Send Feedback…", d.feedback, { enabled: s.feedbackConfigured }),
    separator,
    item("Check for Updates…", h.checkForUpdates, { enabled: s.native }),
  ]);

  return [appMenu, file, edit, formatMenu, view, script, revisions, production, windowMenu, help].filter((m): m is MenuSpec => m !== null);
}

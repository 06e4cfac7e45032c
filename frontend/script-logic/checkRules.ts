// The script checks' rules, in the order they run.
import {
  countLinesUpTo,
  makeBlock,
  replaceBlockText,
  splitSentences,
  wrapText,
  type Block,
  type Edit,
  type ScriptDocument,
  type TextStyle,
} from "../model";
import { headingLocation } from "../production/sceneSummary";
import { scriptWords } from "./scriptWords";
import { makeIssue, type CheckRule, type Issue, type IssueFix } from "./checkIssue";
import { formatSeconds, spokenWords, spotTimeline, wordsPerSecond } from "./spotTiming";

// ---- fix builders ----

function setText(block: Block, text: string, label: string): IssueFix {
  const next = replaceBlockText(block, text);
  const changes: Partial<Block> = { text: next.text };
  if (next.styles !== block.styles) changes.styles = next.styles;
  return { label, edits: [{ kind: "update", blockId: block.id, changes }] };
}

const setType = (block: Block, type: Block["type"], label: string): IssueFix => ({
  label,
  edits: [{ kind: "update", blockId: block.id, changes: { type } }],
});

const review = (fix: IssueFix): IssueFix => ({ ...fix, review: true });

const makeAction = (block: Block): IssueFix => setType(block, "action", "Make it action");

// ---- shared readings ----

const hiddenTypes = new Set(["note", "synopsis", "section"]);
const visibleCache = new WeakMap<ScriptDocument, Block[]>();

/** The blocks the page shows, in order: neighbours are read across notes, synopses and sections. */
function visibleBlocks(doc: ScriptDocument): Block[] {
  let blocks = visibleCache.get(doc);
  if (!blocks) {
    blocks = doc.blocks.filter((b) => !hiddenTypes.has(b.type));
    visibleCache.set(doc, blocks);
  }
  return blocks;
}

const upper = (b: Block): string => b.text.trim().toUpperCase();
const onlyAlnum = (s: string): string => s.replace(/[^A-Z0-9]/g, "");

function escapeRegExp(s: string): string {
  return s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** A pattern for a phrase as a whole word (no letter or digit next to it). */
function wholeWord(phrase: string, flags = "u"): RegExp {
  return new RegExp(`(?<![\\p{L}\\p{N}])${escapeRegExp(phrase)}(?![\\p{L}\\p{N}])`, flags);
}

function levenshteinOne(a: string, b: string): boolean {
  if (a === b || Math.abs(a.length - b.length) > 1) return false;
  let i = 0;
  while (i < a.length && i < b.length && a[i] === b[i]) i++;
  if (a.length === b.length) return a.slice(i + 1) === b.slice(i + 1);
  return a.length > b.length ? a.slice(i + 1) === b.slice(i) : a.slice(i) === b.slice(i + 1);
}

const blocksOf = (doc: ScriptDocument, type: Block["type"]): Block[] => doc.blocks.filter((b) => b.type === type);

/** Styles of `text.slice(from)`, shifted to start at 0. */
function stylesFrom(styles: readonly TextStyle[] | undefined, from: number, to: number): TextStyle[] | undefined {
  if (!styles) return undefined;
  const out: TextStyle[] = [];
  for (const s of styles) {
    const start = Math.max(s.start, from);
    const end = Math.min(s.end, to);
    if (end > start) out.push({ ...s, start: start - from, end: end - from });
  }
  return out.length > 0 ? out : undefined;
}

// ---- screen rules ----

const standardPrefix = /^(?:INT\.\/EXT\.|EXT\.\/INT\.|INT\.|EXT\.|I\/E\.|EST\.) \S/;

// A variant counts only when no letter follows its word ("INTERVIEW" is not "INT").
const prefixVariants: readonly [RegExp, string][] = [
  [/^(?:INTERIOR|INT)(?!\p{L})\.?\/?\s*(?:EXTERIOR|EXT)(?!\p{L})\.?\s*/iu, "INT./EXT. "],
  [/^(?:EXTERIOR|EXT)(?!\p{L})\.?\/?(?:INTERIOR|INT)(?!\p{L})\.?\s*/iu, "EXT./INT. "],
  [/^I\/E(?!\p{L})\.?\s*/iu, "I/E. "],
  [/^(?:INTERIOR|INT)(?!\p{L})\.?\s*/iu, "INT. "],
  [/^(?:EXTERIOR|EXT)(?!\p{L})\.?\s*/iu, "EXT. "],
  [/^(?:ESTABLISHING|EST)(?!\p{L})\.?\s*/iu, "EST. "],
];

const headingPrefix: CheckRule = {
  id: "screen/scene-heading-prefix",
  appliesTo: "screen",
  severity: "error",
  description: "Scene headings start with INT., EXT., INT./EXT. or I/E.",
  check({ doc }) {
    const out: Issue[] = [];
    for (const b of blocksOf(doc, "scene_heading")) {
      const t = b.text.trim();
      if (standardPrefix.test(t.toUpperCase())) continue;
      const variant = prefixVariants.find(([re]) => re.test(t));
      if (variant) {
        const [re, standard] = variant;
        const next = t.replace(re, standard);
        out.push(
          makeIssue(this, b, `Use the standard prefix "${standard.trim()}".`, [
            setText(b, next, `Change to "${next.toUpperCase()}"`),
          ]),
        );
      } else {
        out.push(
          makeIssue(this, b, "Scene heading needs INT. or EXT. so production knows where it shoots.", [
            setText(b, `INT. ${t}`, "Add INT."),
            setText(b, `EXT. ${t}`, "Add EXT."),
          ]),
        );
      }
    }
    return out;
  },
};

const timesOfDay = [
  "DAY", "NIGHT", "MORNING", "AFTERNOON", "EVENING", "DUSK", "DAWN", "SUNSET", "SUNRISE", "LATER", "CONTINUOUS",
  "MOMENTS LATER", "SAME", "SAME TIME",
];
const dashSeparated = /^([\s\S]*?\S)\s*(?:--|\u2014|\u2013)\s*([\p{L} ]*\p{L}[\p{L} ]*)$/u;
const oneSidedHyphen = /^([\s\S]*?\S)(?:-\s+|\s+-)([\p{L} ]*\p{L}[\p{L} ]*)$/u;

function isTimeOfDay(part: string): boolean {
  return timesOfDay.some((t) => part === t || part.startsWith(`${t} `));
}

const headingTime: CheckRule = {
  id: "screen/scene-heading-time",
  appliesTo: "screen",
  severity: "warning",
  description: "Scene headings end with a time of day, separated by a spaced hyphen.",
  check({ doc }) {
    const out: Issue[] = [];
    for (const b of blocksOf(doc, "scene_heading")) {
      const t = b.text.trim();
      if (!t.includes(" - ")) {
        const m = dashSeparated.exec(t) ?? oneSidedHyphen.exec(t);
        if (m) {
          const next = `${m[1].trim()} - ${m[2].trim()}`;
          out.push(makeIssue(this, b, 'Separate the time of day with " - ".', [setText(b, next, `Change to "${next.toUpperCase()}"`)]));
          continue;
        }
      }
      const u = t.toUpperCase();
      const cut = u.lastIndexOf(" - ");
      if (cut >= 0 && isTimeOfDay(u.slice(cut + 3).trim())) continue;
      out.push(
        makeIssue(this, b, "Add a time of day (DAY, NIGHT, CONTINUOUS...). The schedule groups scenes by it.", [
          setText(b, `${t} - DAY`, "Add - DAY"),
          setText(b, `${t} - NIGHT`, "Add - NIGHT"),
        ]),
      );
    }
    return out;
  },
};

const emptyScene: CheckRule = {
  id: "screen/empty-scene",
  appliesTo: "screen",
  severity: "warning",
  description: "A scene heading should be followed by at least one line of action or dialogue.",
  check({ doc }) {
    const out: Issue[] = [];
    const blocks = visibleBlocks(doc);
    blocks.forEach((b, i) => {
      if (b.type !== "scene_heading" || b.omitted) return;
      const next = blocks[i + 1];
      if (!next || next.type === "scene_heading" || next.type === "transition") {
        out.push(makeIssue(this, b, "This scene is empty. Add action, or mark it OMITTED if it was cut."));
      }
    });
    return out;
  },
};

const locationConsistency: CheckRule = {
  id: "screen/location-consistency",
  appliesTo: "screen",
  severity: "warning",
  description: "The same location should be spelled the same way every time.",
  check({ doc }) {
    const groups = new Map<string, { spellings: Map<string, number>; headings: { block: Block; location: string; at: number }[] }>();
    for (const [at, b] of doc.blocks.entries()) {
      if (b.type !== "scene_heading") continue;
      const location = headingLocation(b.text.trim());
      if (location === null) continue;
      const key = onlyAlnum(location);
      if (key === "") continue;
      let group = groups.get(key);
      if (!group) groups.set(key, (group = { spellings: new Map(), headings: [] }));
      group.spellings.set(location, (group.spellings.get(location) ?? 0) + 1);
      group.headings.push({ block: b, location, at });
    }
    const out: { issue: Issue; at: number }[] = [];
    for (const group of groups.values()) {
      if (group.spellings.size < 2) continue;
      let spelling = "";
      let most = 0;
      for (const [s, n] of group.spellings) if (n > most) [spelling, most] = [s, n];
      for (const { block, location, at } of group.headings) {
        if (location === spelling) continue;
        const next = block.text.trim().toUpperCase().replace(location, () => spelling);
        const issue = makeIssue(this, block, `"${location}" looks like "${spelling}" spelled differently.`, [
          setText(block, next, `Use "${spelling}"`),
        ]);
        out.push({ issue, at });
      }
    }
    return out.sort((a, b) => a.at - b.at).map((x) => x.issue);
  },
};

const extensionTable: Readonly<Record<string, string>> = {
  VO: "V.O.", "V.O": "V.O.", "V.O.": "V.O.", VOICEOVER: "V.O.", "VOICE OVER": "V.O.",
  OS: "O.S.", "O.S": "O.S.", "O.S.": "O.S.", "OFF SCREEN": "O.S.",
  OC: "O.C.", "O.C": "O.C.", "O.C.": "O.C.",
  CONTD: "CONT'D", "CONT'D": "CONT'D", "CONT.": "CONT'D", CONTINUED: "CONT'D",
  "PRE-LAP": "PRE-LAP", PRELAP: "PRE-LAP",
  FILTERED: "FILTERED", "ON PHONE": "ON PHONE", "ON TV": "ON TV", "ON RADIO": "ON RADIO", SUBTITLED: "SUBTITLED",
  "INTO PHONE": "INTO PHONE",
};

/** A cue's extension in its standard spelling. */
export function standardExtension(extension: string): string {
  return extension
    .split(/\)\s*\(/)
    .map((raw) => {
      const part = raw.trim().toUpperCase();
      return extensionTable[part] ?? extensionTable[part.replace(/\s+/g, " ")] ?? part;
    })
    .join(") (");
}

const extensionFormat: CheckRule = {
  id: "screen/extension-format",
  appliesTo: "screen",
  severity: "warning",
  description: "Character extensions use standard abbreviations: (V.O.), (O.S.), (CONT'D).",
  check({ doc }) {
    const out: Issue[] = [];
    for (const b of blocksOf(doc, "character")) {
      if (!b.extension) continue;
      const next = standardExtension(b.extension);
      if (next === b.extension) continue;
      out.push(
        makeIssue(this, b, `Write the extension as (${next}).`, [
          { label: `Change to (${next})`, edits: [{ kind: "update", blockId: b.id, changes: { extension: next } }] },
        ]),
      );
    }
    return out;
  },
};

const characterWithoutDialogue: CheckRule = {
  id: "screen/character-without-dialogue",
  appliesTo: "screen",
  severity: "error",
  description: "A character cue must be followed by dialogue.",
  check({ doc }) {
    const out: Issue[] = [];
    const blocks = visibleBlocks(doc);
    blocks.forEach((b, i) => {
      if (b.type !== "character") return;
      let j = i + 1;
      while (blocks[j]?.type === "parenthetical") j++;
      if (blocks[j]?.type !== "dialogue") out.push(makeIssue(this, b, "This character cue has no dialogue under it.", [makeAction(b)]));
    });
    return out;
  },
};

const speechTypes = new Set(["character", "dialogue", "parenthetical"]);

const orphanDialogue: CheckRule = {
  id: "screen/orphan-dialogue",
  appliesTo: "screen",
  severity: "error",
  description: "Dialogue and parentheticals belong under a character cue.",
  check({ doc }) {
    const out: Issue[] = [];
    const blocks = visibleBlocks(doc);
    blocks.forEach((b, i) => {
      if (b.type !== "dialogue" && b.type !== "parenthetical") return;
      const prev = blocks[i - 1];
      if (prev && speechTypes.has(prev.type)) return;
      out.push(makeIssue(this, b, `This ${b.type} has no character cue above it.`, [makeAction(b)]));
    });
    return out;
  },
};

const closingPeriod = /(?:^|[^\p{L}.])\p{L}+\.$/u;
const capitalised = /^(\p{Lu}\p{Ll}+)(?![\p{L}\p{N}])(?!['’]s(?![\p{L}\p{N}]))/u;

const parentheticalFormat: CheckRule = {
  id: "screen/parenthetical-format",
  appliesTo: "screen",
  severity: "warning",
  description: "Parentheticals are wrapped in parentheses, start lowercase and have no closing period.",
  check({ doc }) {
    const out: Issue[] = [];
    let names: Set<string> | undefined;
    for (const b of blocksOf(doc, "parenthetical")) {
      let inner = b.text.trim();
      if (inner.startsWith("(")) inner = inner.slice(1).trimStart();
      if (inner.endsWith(")")) inner = inner.slice(0, -1).trimEnd();
      if (closingPeriod.test(inner)) inner = inner.slice(0, -1);
      const next = `(${inner})`;
      if (next !== b.text) out.push(makeIssue(this, b, `Write it as ${next}.`, [setText(b, next, `Change to ${next}`)]));
      const cap = capitalised.exec(inner);
      if (cap) {
        names ??= new Set(blocksOf(doc, "character").map(upper));
        if (!names.has(cap[1].toUpperCase())) {
          const lowered = `(${inner[0].toLowerCase()}${inner.slice(1)})`;
          out.push(
            makeIssue(
              this,
              b,
              `Parentheticals usually start lowercase: ${lowered}.`,
              [review(setText(b, lowered, `Change to ${lowered}`))],
              "suggestion",
            ),
          );
        }
      }
      if (inner.split(/\s+/).filter((w) => w !== "").length > 6) {
        out.push(
          makeIssue(this, b, "Long parentheticals read as action. Consider moving this into an action line.", [makeAction(b)], "suggestion"),
        );
      }
    }
    return out;
  },
};

const dualDialogue: CheckRule = {
  id: "screen/dual-dialogue",
  appliesTo: "screen",
  severity: "error",
  description: "Dual dialogue needs a speech directly before it.",
  check({ doc }) {
    const out: Issue[] = [];
    const blocks = visibleBlocks(doc);
    blocks.forEach((b, i) => {
      if (b.type !== "character" || !b.dual) return;
      const prev = blocks[i - 1];
      if (prev && (prev.type === "dialogue" || prev.type === "parenthetical")) return;
      out.push(
        makeIssue(this, b, "Dual dialogue must sit right after another character's speech.", [
          { label: "Remove dual dialogue", edits: [{ kind: "update", blockId: b.id, changes: { dual: false } }] },
        ]),
      );
    });
    return out;
  },
};

const characterConsistency: CheckRule = {
  id: "screen/character-consistency",
  appliesTo: "screen",
  severity: "warning",
  description: "Each character's name should be spelled the same way every time.",
  check({ doc }) {
    const cues = blocksOf(doc, "character");
    const counts = new Map<string, number>();
    for (const b of cues) {
      const name = upper(b);
      if (name !== "") counts.set(name, (counts.get(name) ?? 0) + 1);
    }
    // Map keeps first use order, and the sort is stable: ties stay in first-use order.
    const names = [...counts.keys()].sort((a, b) => counts.get(b)! - counts.get(a)!);
    const absorbed = new Map<string, { name: string; same: boolean }>();
    for (let i = 0; i < names.length; i++) {
      const name = names[i];
      if (absorbed.has(name)) continue;
      const key = onlyAlnum(name);
      for (let j = i + 1; j < names.length; j++) {
        const other = names[j];
        if (absorbed.has(other)) continue;
        if (onlyAlnum(other) === key) absorbed.set(other, { name, same: true });
        else if (name.length >= 4 && other.length >= 4 && levenshteinOne(name, other)) absorbed.set(other, { name, same: false });
      }
    }
    const out: Issue[] = [];
    for (const b of cues) {
      const variant = upper(b);
      const into = absorbed.get(variant);
      if (!into) continue;
      out.push(
        makeIssue(
          this,
          b,
          `"${variant}" may be a misspelling of "${into.name}".`,
          [review(setText(b, into.name, `Rename to ${into.name}`))],
          into.same ? "warning" : "suggestion",
        ),
      );
    }
    return out;
  },
};

const characterIntroduction: CheckRule = {
  id: "screen/character-introduction",
  appliesTo: "screen",
  severity: "suggestion",
  suggestsOnly: true,
  description: "Introduce each speaking character in CAPS the first time they appear in action.",
  check({ doc }) {
    const out: Issue[] = [];
    const seen = new Set<string>();
    const actions: Block[] = [];
    for (const b of doc.blocks) {
      if (b.type === "action") {
        actions.push(b);
        continue;
      }
      if (b.type !== "character") continue;
      const name = upper(b);
      if (name === "" || seen.has(name)) continue;
      seen.add(name);
      const ext = (b.extension ?? "").toUpperCase();
      if (ext.includes("V.O.") || ext.includes("PRE-LAP")) continue;
      const caps = wholeWord(name);
      if (actions.some((a) => caps.test(a.text))) continue;
      const anyCase = wholeWord(name, "iu");
      const intro = actions.find((a) => anyCase.test(a.text));
      const fixes: IssueFix[] = [];
      if (intro) fixes.push(setText(intro, intro.text.replace(anyCase, () => name), `Capitalize ${name} in the intro`));
      out.push(makeIssue(this, b, `${name} speaks before being introduced in CAPS in the action.`, fixes));
    }
    return out;
  },
};

const standardTransitions = new Set(["FADE IN:", "FADE OUT.", "FADE TO BLACK.", "CUT TO BLACK.", "THE END"]);
const labelledSound = /^[\p{L}][\p{L}\p{N} .'’()/-]*:/u;

const transitionFormat: CheckRule = {
  id: "screen/transition-format",
  appliesTo: "screen",
  severity: "warning",
  description: 'Transitions are in CAPS and end in "TO:" (except FADE OUT. and similar).',
  check({ doc, format }) {
    const out: Issue[] = [];
    for (const b of blocksOf(doc, "transition")) {
      const u = upper(b);
      if (u.endsWith("TO:") || standardTransitions.has(u)) continue;
      // The audio drama writes its sound cues as transitions: "MUSIC: STING".
      if (format.id === "audio-drama" && labelledSound.test(u)) continue;
      if (/(?<![\p{L}\p{N}])TO$/u.test(u)) {
        out.push(makeIssue(this, b, "Transitions end with a colon.", [setText(b, `${u}:`, `Change to ${u}:`)]));
      } else if (u === "FADE OUT" || u === "FADE TO BLACK") {
        out.push(makeIssue(this, b, "This transition ends with a period.", [setText(b, `${u}.`, `Change to ${u}.`)]));
      } else {
        out.push(makeIssue(this, b, `"${u}" is not a standard transition.`, [makeAction(b)]));
      }
    }
    return out;
  },
};

const transitionOveruse: CheckRule = {
  id: "screen/transition-overuse",
  appliesTo: "screen",
  severity: "suggestion",
  suggestsOnly: true,
  description: "A new scene heading already implies a cut; CUT TO: between most scenes adds clutter.",
  check({ doc }) {
    const headings = blocksOf(doc, "scene_heading").length;
    const cuts = blocksOf(doc, "transition").filter((b) => upper(b) === "CUT TO:");
    if (headings < 5 || cuts.length <= headings / 2) return [];
    return [
      makeIssue(
        this,
        null,
        `CUT TO: appears before ${cuts.length} of ${headings} scenes. Modern scripts save transitions for emphasis.`,
        [{ label: "Remove all CUT TO:", edits: cuts.map((b): Edit => ({ kind: "delete", blockId: b.id })) }],
      ),
    ];
  },
};

const actionLength: CheckRule = {
  id: "screen/action-length",
  appliesTo: "screen",
  severity: "suggestion",
  suggestsOnly: true,
  description: "Action paragraphs read best at four lines or fewer.",
  check({ doc, format }) {
    const width = Math.max(1, Math.floor((format.elements.action?.width ?? 6) * format.page.charsPerInch + 1e-9));
    const out: Issue[] = [];
    for (const b of blocksOf(doc, "action")) {
      if (countLinesUpTo(b.text, width, 4) <= 4) continue;
      const lines = wrapText(b.text, width).length;
      const fixes: IssueFix[] = [];
      const sentences = splitSentences(b.text);
      if (sentences.length >= 2) {
        const keep = Math.ceil(sentences.length / 2);
        const cut = sentences.slice(0, keep).join("").length;
        const first = b.text.slice(0, cut);
        const restStart = cut + (b.text.slice(cut).length - b.text.slice(cut).trimStart().length);
        const rest = b.text.slice(restStart).trimEnd();
        const kept = replaceBlockText(b, first.trim());
        const moved = makeBlock("action", rest, { styles: stylesFrom(b.styles, restStart, restStart + rest.length) });
        fixes.push({
          label: "Split into two paragraphs",
          edits: [
            { kind: "update", blockId: b.id, changes: { text: kept.text, styles: kept.styles } },
            { kind: "insert", afterId: b.id, block: moved },
          ],
        });
      }
      out.push(makeIssue(this, b, `This action block runs ${lines} lines. Break it up so it reads fast.`, fixes));
    }
    return out;
  },
};

const weSee = /(?<![\p{L}\p{N}])we\s+(?:see|hear)(?![\p{L}\p{N}])/iu;

/** Upper-cases every lower-case letter that starts the text or follows a sentence end. */
function capitaliseSentences(text: string): string {
  return text.replace(/(^|[.!?]\s+)(\p{Ll})/gu, (_m, before: string, ch: string) => before + ch.toUpperCase());
}

const weSeeRule: CheckRule = {
  id: "style/we-see",
  appliesTo: "screen",
  severity: "suggestion",
  suggestsOnly: true,
  description: '"We see" and "we hear" are usually filler; describe the thing directly.',
  check({ doc }) {
    const out: Issue[] = [];
    for (const b of blocksOf(doc, "action")) {
      const m = weSee.exec(b.text);
      if (!m) continue;
      const after = b.text.slice(m.index + m[0].length).replace(/^ +/, "");
      const next = capitaliseSentences(b.text.slice(0, m.index) + after);
      out.push(makeIssue(this, b, `Cut "${m[0]}" and show it directly.`, [setText(b, next, `Remove "${m[0]}"`)]));
    }
    return out;
  },
};

const cameraWords = /(?<![\p{L}\p{N}])(?:CLOSE\s+ON|ANGLE\s+ON|WE\s+PAN|PAN\s+TO|ZOOM\s+IN|ZOOM\s+OUT|DOLLY|TRACKING\s+SHOT|CRANE\s+SHOT|POV)(?![\p{L}\p{N}])/iu;

const cameraDirections: CheckRule = {
  id: "style/camera-directions",
  appliesTo: "screen",
  severity: "suggestion",
  suggestsOnly: true,
  description: "Spec scripts avoid camera directions; leave shots to the director.",
  check({ doc, format }) {
    if (format.id === "tv-multi-cam") return [];
    const out: Issue[] = [];
    for (const b of blocksOf(doc, "action")) {
      const m = cameraWords.exec(b.text);
      if (m) out.push(makeIssue(this, b, `"${m[0]}" is a camera direction. Fine in a shooting script; trim it in a spec.`));
    }
    return out;
  },
};

const repeatedWordSkips = new Set(["had", "that", "very", "no", "yeah", "bye", "ha", "knock"]);
const unrepeatedTypes = new Set(["dialogue", "lyric", "av_row"]);
const wordRun = /[\p{L}\p{N}]+(?:['’][\p{L}\p{N}]+)*/gu;

/** The first word followed by white space and the same word: the first one, and where the second starts and ends. */
export function repeatedWord(text: string): { word: string; gapStart: number; end: number } | null {
  let prev: RegExpExecArray | null = null;
  for (const m of text.matchAll(wordRun)) {
    if (prev) {
      const prevEnd = prev.index + prev[0].length;
      const gap = text.slice(prevEnd, m.index);
      const lower = m[0].toLowerCase();
      if (gap !== "" && /^\s+$/.test(gap) && prev[0].toLowerCase() === lower && !repeatedWordSkips.has(lower)) {
        return { word: prev[0], gapStart: prevEnd, end: m.index + m[0].length };
      }
    }
    prev = m;
  }
  return null;
}

const repeatedWordRule: CheckRule = {
  id: "style/repeated-word",
  appliesTo: "all",
  severity: "warning",
  description: "Catches doubled words like 'the the'.",
  check({ doc }) {
    const out: Issue[] = [];
    for (const b of doc.blocks) {
      if (unrepeatedTypes.has(b.type)) continue;
      const hit = repeatedWord(b.text);
      if (!hit) continue;
      const next = b.text.slice(0, hit.gapStart) + b.text.slice(hit.end);
      out.push(makeIssue(this, b, `"${hit.word}" is repeated.`, [review(setText(b, next, `Remove the extra "${hit.word}"`))]));
    }
    return out;
  },
};

function cleanSpacing(text: string): string {
  return text
    .split("\n")
    .map((line) => line.replace(/[ \t]{2,}/g, " ").replace(/^[ \t]+|[ \t]+$/g, ""))
    .join("\n");
}

const whitespace: CheckRule = {
  id: "style/whitespace",
  appliesTo: "all",
  severity: "suggestion",
  suggestsOnly: true,
  description: "Removes double spaces and trailing spaces.",
  check({ doc }) {
    const out: Issue[] = [];
    for (const b of doc.blocks) {
      if (b.type === "page_break") continue;
      const next = cleanSpacing(b.text);
      if (next !== b.text) out.push(makeIssue(this, b, "Extra spaces.", [setText(b, next, "Clean up spacing")]));
    }
    return out;
  },
};

const notAdverbs = new Set([
  "only", "family", "early", "really", "reply", "supply", "apply", "holy", "ugly", "belly", "lily", "jelly", "rally", "ally",
  "daily", "bully", "silly", "fly", "july", "italy", "emily", "sally", "billy", "kelly", "molly", "holly",
]);

const adverbs: CheckRule = {
  id: "style/adverbs",
  appliesTo: "all",
  severity: "suggestion",
  suggestsOnly: true,
  description: "Several -ly adverbs in one paragraph usually signal a weaker verb choice.",
  check({ doc }) {
    const out: Issue[] = [];
    for (const b of doc.blocks) {
      if (b.type !== "action" && b.type !== "paragraph") continue;
      const words = (b.text.match(/\p{L}+/gu) ?? []).filter((w) => {
        const lower = w.toLowerCase();
        return lower.length > 2 && lower.endsWith("ly") && !notAdverbs.has(lower);
      });
      if (words.length >= 3) {
        out.push(makeIssue(this, b, `${words.length} adverbs (${words.join(", ")}). Stronger verbs read faster.`));
      }
    }
    return out;
  },
};

const wrylyOveruse: CheckRule = {
  id: "style/wryly-overuse",
  appliesTo: "screen",
  severity: "suggestion",
  suggestsOnly: true,
  description: "Parentheticals on a third or more of speeches can feel like directing the actors.",
  check({ doc }) {
    const cues = blocksOf(doc, "character").length;
    const parens = blocksOf(doc, "parenthetical").length;
    if (cues < 10 || parens / cues <= 0.33) return [];
    return [
      makeIssue(this, null, `${parens} parentheticals across ${cues} speeches. Let the dialogue carry the tone where you can.`),
    ];
  },
};

const actStructure: CheckRule = {
  id: "tv/act-structure",
  appliesTo: "screen",
  severity: "suggestion",
  suggestsOnly: true,
  description: "TV scripts mark act breaks (TEASER, ACT ONE...) so they time out against commercial breaks.",
  check({ doc, format }) {
    if (!format.id.startsWith("tv-") || doc.blocks.length === 0) return [];
    if (doc.blocks.some((b) => b.type === "act_break")) return [];
    return [
      makeIssue(
        this,
        doc.blocks[0],
        "No act breaks yet. Add TEASER or ACT ONE so the episode's structure shows in the navigator.",
        [{ label: "Insert ACT ONE at the top", edits: [{ kind: "insert", afterId: null, block: makeBlock("act_break", "ACT ONE") }] }],
      ),
    ];
  },
};

const count = (n: number): string => n.toLocaleString("en-US");

const formatLength: CheckRule = {
  id: "format/length",
  appliesTo: "all",
  severity: "suggestion",
  suggestsOnly: true,
  description: "Flags drafts well outside the usual length for the format.",
  check({ doc, format, pagination }) {
    const length = format.length;
    if (!length) return [];
    const n = length.unit === "words" ? scriptWords(doc) : pagination().pages.length;
    if (n <= length.max) return [];
    return [
      makeIssue(
        this,
        null,
        `${count(n)} ${length.unit}. A ${format.name.toLowerCase()} usually runs ${count(length.min)} to ${count(length.max)}.`,
      ),
    ];
  },
};

const unbalancedQuotes: CheckRule = {
  id: "prose/unbalanced-quotes",
  appliesTo: "prose",
  severity: "warning",
  description: "Every opening quotation mark needs a closing one.",
  check({ doc }) {
    const out: Issue[] = [];
    for (const b of blocksOf(doc, "paragraph")) {
      let straight = 0;
      let open = 0;
      let close = 0;
      for (const ch of b.text) {
        if (ch === '"') straight++;
        else if (ch === "\u201C") open++;
        else if (ch === "\u201D") close++;
      }
      if (straight % 2 === 1 || open !== close) out.push(makeIssue(this, b, "Unbalanced quotation marks in this paragraph."));
    }
    return out;
  },
};

// ---- commercial rules ----

const avRuntime: CheckRule = {
  id: "av/runtime",
  appliesTo: "av",
  severity: "warning",
  description: "The spot's estimated running time should fit its length.",
  check({ doc }) {
    const length = doc.spot?.length;
    if (!length) return [];
    const { total, rows } = spotTimeline(doc);
    if (total > length) {
      let words = 0;
      for (const row of rows) words += spokenWords(row.block.audio ?? "");
      const cut = Math.ceil((total - length) * wordsPerSecond);
      return [
        makeIssue(
          this,
          null,
          `Runs about ${formatSeconds(total)} for a ${formatSeconds(length)} spot (${words} spoken words). Cut roughly ${cut} words or shorten shots.`,
        ),
      ];
    }
    if (total < length - 5) {
      return [
        makeIssue(
          this,
          null,
          `Runs about ${formatSeconds(total)}, leaving ${Math.round(length - total)} seconds open in a ${formatSeconds(length)} spot.`,
          [],
          "suggestion",
        ),
      ];
    }
    return [];
  },
};

const avEmptyColumn: CheckRule = {
  id: "av/empty-column",
  appliesTo: "av",
  severity: "warning",
  description: "Every row needs a picture, and silent shots need a duration.",
  check({ doc }) {
    const out: Issue[] = [];
    for (const b of blocksOf(doc, "av_row")) {
      const video = b.text.trim() !== "";
      const audio = (b.audio ?? "").trim() !== "";
      if (!video && audio) {
        out.push(makeIssue(this, b, "This audio has no picture. Describe what we see in the VIDEO column."));
      } else if (video && !audio && b.seconds === undefined) {
        out.push(
          makeIssue(
            this,
            b,
            "Silent shot: set how long it holds so the timing is right.",
            [{ label: "Set to 2 seconds", edits: [{ kind: "update", blockId: b.id, changes: { seconds: 2 } }] }],
            "suggestion",
          ),
        );
      }
    }
    return out;
  },
};

// A label counts only with its colon, as spot timing reads it ("Music swells" and "Voices" are not labels).
const soundLabel = /^\s*(sfx|music|v\.?o\.?|anncr|announcer)(\s*):\s*/i;
const screenText = /^\s*(?:super|gfx|title)\s*:/i;

function standardLabel(line: string): string | null {
  const m = soundLabel.exec(line);
  if (!m) return null;
  const label = m[1].toLowerCase();
  const standard = label === "sfx" ? "SFX: " : label === "music" ? "MUSIC: " : "ANNCR (V.O.): ";
  if (m[2] === "" && (m[1] === "SFX" || m[1] === "MUSIC")) return null;
  return standard + line.slice(m[0].length);
}

const avAudioLabels: CheckRule = {
  id: "av/audio-labels",
  appliesTo: "av",
  severity: "suggestion",
  description:
    "Audio cues use standard labels: SFX:, MUSIC:, ANNCR (V.O.):. On-screen text belongs in VIDEO as SUPER:.",
  check({ doc }) {
    const out: Issue[] = [];
    for (const b of blocksOf(doc, "av_row")) {
      if (!b.audio) continue;
      const lines = b.audio.split("\n");
      const labelled = lines.map(standardLabel);
      if (labelled.some((l) => l !== null)) {
        const audio = lines.map((l, i) => labelled[i] ?? l).join("\n");
        out.push(
          makeIssue(this, b, "Use the standard audio labels (SFX:, MUSIC:, ANNCR (V.O.):).", [
            { label: "Fix labels", edits: [{ kind: "update", blockId: b.id, changes: { audio } }] },
          ]),
        );
      }
      const onScreen = lines.filter((l) => screenText.test(l));
      if (onScreen.length > 0) {
        const moved = onScreen.map((l) => l.trim()).join("\n");
        const video = b.text === "" ? moved : `${b.text}\n${moved}`;
        const audio = lines.filter((l) => !screenText.test(l)).join("\n");
        const kept = replaceBlockText(b, video);
        out.push(
          makeIssue(
            this,
            b,
            "On-screen text (SUPER/GFX) belongs in the VIDEO column.",
            [{ label: "Move to VIDEO", edits: [{ kind: "update", blockId: b.id, changes: { text: kept.text, styles: kept.styles, audio } }] }],
            "warning",
          ),
        );
      }
    }
    return out;
  },
};

export const checkRules: readonly CheckRule[] = [
  headingPrefix,
  headingTime,
  emptyScene,
  locationConsistency,
  extensionFormat,
  characterWithoutDialogue,
  orphanDialogue,
  parentheticalFormat,
  dualDialogue,
  characterConsistency,
  characterIntroduction,
  transitionFormat,
  transitionOveruse,
  actionLength,
  weSeeRule,
  cameraDirections,
  repeatedWordRule,
  whitespace,
  adverbs,
  wrylyOveruse,
  actStructure,
  formatLength,
  unbalancedQuotes,
  avRuntime,
  avEmptyColumn,
  avAudioLabels,
];

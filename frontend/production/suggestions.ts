// Breakdown suggestions, scene safety flags and the review of scenes rewritten
// since their breakdown was checked. Suggestions are proposals only.
import type { Block, ScriptDocument } from "../model";
import { applyElementLinks, elementKey, escapeRegExp, sameTag, updateSceneBreakdown, wholeWordPattern } from "./breakdown";
import { sceneFlagIds, type SceneFlagId } from "./enumerations";
import { freshId } from "./ids";
import { keptResult } from "./keptResult";
import { productionLimits, type Element, type Production, type SceneBreakdown, type Tag } from "./production";
import type { SceneSummary } from "./sceneSummary";
import { sceneBlocks } from "./scenes";

export interface TagSuggestion {
  sceneId: string;
  category: string;
  name: string;
  blockId?: string;
  range?: { start: number; end: number };
  why: "known" | "caps" | "speaking";
}

export interface FlagSuggestion {
  sceneId: string;
  flag: SceneFlagId;
  why: string;
}

export interface BreakdownReview {
  changedScenes: string[];
  lostTags: Tag[];
  orphanTags: Tag[];
}

const words = (list: string) => new Set(list.split(" ").map((w) => w.replace(/_/g, " ")));

const soundWords = words(
  "BANG BOOM CRASH SLAM THUD CRACK SNAP POP RING RINGS RINGING BUZZ BUZZES BEEP BEEPS HONK HONKS SCREAM SCREAMS " +
    "GUNSHOT GUNSHOTS EXPLOSION KNOCK KNOCKS THUNDER SIREN SIRENS CLICK CLICKS WHOOSH SPLASH SHATTER SHATTERS RUMBLE " +
    "HISS BARK BARKS",
);
const neverItems = words(
  "CONTINUED CONT'D CONT\u2019D MORE V.O. O.S. O.C. INT EXT DAY NIGHT LATER CONTINUOUS FADE_IN FADE_OUT CUT_TO THE_END " +
    "POV ANGLE_ON CLOSE_ON INSERT BACK_TO_SCENE SUPER TITLE FLASHBACK END_FLASHBACK MONTAGE SERIES_OF_SHOTS BEAT I A OK " +
    "TV FBI CIA USA NYC LA",
);
const weaponWords = words(
  "GUN GUNS PISTOL REVOLVER RIFLE SHOTGUN KNIFE KNIVES SWORD BLADE MACHETE GLOCK COLT AK-47 AK47 BOW CROSSBOW",
);
const vehicleWords = words(
  "CAR CARS TRUCK PICKUP VAN SUV SEDAN BUS TAXI CAB MOTORCYCLE BIKE BOAT HELICOPTER PLANE COP_CAR POLICE_CAR CRUISER " +
    "AMBULANCE TRAIN",
);
const animalWords = words("DOG DOGS CAT CATS HORSE HORSES BIRD BIRDS COW SNAKE ALLIGATOR GATOR CHICKEN CHICKENS");
const smallWords = words(
  "IN ON AT TO INTO ONTO OF FROM WITH WITHOUT BY FOR AND OR BUT THE A AN IS ARE WAS WERE BE HE SHE THEY WE YOU IT HIS " +
    "HER THEIR NOT NO ALL JUST NOW THEN STILL",
);
const peopleWords = words(
  "MAN MEN WOMAN WOMEN GIRL GIRLS BOY BOYS KID KIDS CHILD CHILDREN OFFICER OFFICERS COP COPS GUARD GUARDS BYSTANDER " +
    "BYSTANDERS CROWD PEDESTRIAN PEDESTRIANS NURSE DOCTOR WAITER WAITRESS DRIVER SOLDIER SOLDIERS STRANGER TEEN TEENS " +
    "PATRON PATRONS",
);

/** Whether a list entry (one word or several) stands as whole words anywhere in the run. */
function hasWord(list: ReadonlySet<string>, run: string): boolean {
  const spaced = ` ${run} `;
  for (const entry of list) if (spaced.includes(` ${entry} `)) return true;
  return false;
}

const capsRun = /(?<![\p{L}\p{N}'])[A-Z][A-Z0-9'&.\-]+(?:\s+[A-Z][A-Z0-9'&.\-]+)*(?![\p{L}\p{N}])/gu;
const letters = /\p{L}/gu;
const capitals = /\p{Lu}/gu;

function shouted(text: string): boolean {
  const n = text.match(letters)?.length ?? 0;
  if (n <= 12) return false;
  return (text.match(capitals)?.length ?? 0) > n * 0.6;
}

function capsCategory(run: string): string {
  if (hasWord(peopleWords, run)) return "background";
  if (soundWords.has(run)) return "sound";
  if (hasWord(weaponWords, run)) return "weapons";
  if (hasWord(vehicleWords, run)) return "vehicles";
  if (hasWord(animalWords, run)) return "animals";
  return "props";
}

function skipCaps(run: string, cues: ReadonlySet<string>, cueList: readonly string[]): boolean {
  if (run.length < 3 || neverItems.has(run) || cues.has(run) || /^\d/.test(run) || run.includes("'")) return true;
  const parts = run.split(" ");
  if (smallWords.has(parts[0])) return true;
  if (parts.length === 1 && /(?:ED|ING|LY)$/.test(run) && !soundWords.has(run)) return true;
  for (const cue of cueList) if (run.startsWith(cue + " ") || cue.includes(run)) return true;
  return false;
}

function capsCandidates(block: Block, cues: ReadonlySet<string>, cueList: readonly string[]) {
  const out: { category: string; name: string; start: number; end: number }[] = [];
  if (shouted(block.text)) return out;
  for (const m of block.text.matchAll(capsRun)) {
    const raw = m[0].replace(/[.'\-]+$/, "");
    const run = raw.replace(/\s+/g, " ");
    if (skipCaps(run, cues, cueList)) continue;
    out.push({
      category: capsCategory(run),
      name: run[0] + run.slice(1).toLowerCase(),
      start: m.index,
      end: m.index + raw.length,
    });
  }
  return out;
}

interface KnownName {
  category: string;
  name: string;
  pattern: RegExp;
  /** The name's first word in lower case, looked up in a block's words before the pattern runs. */
  firstWord: string | null;
}

const wordRun = /[\p{L}\p{N}]+/gu;

function knownNames(tags: readonly Tag[], elements: readonly Element[]): KnownName[] {
  const byName = new Map<string, { category: string; name: string }>();
  for (const t of tags) {
    if (t.category === "cast" || t.category === "notes") continue;
    byName.set(t.name.toLowerCase(), { category: t.category, name: t.name });
  }
  for (const e of elements) {
    if (e.category === "notes") continue;
    for (const n of [e.name, ...(e.aliases ?? [])]) byName.set(n.toLowerCase(), { category: e.category, name: e.name });
  }
  const out: KnownName[] = [];
  for (const [lower, known] of byName) {
    if (lower.length < 3) continue;
    const first = lower.match(wordRun);
    // made when a block holds the name's first word, so a long list of names costs little
    let pattern: RegExp | undefined;
    out.push({
      ...known,
      get pattern() {
        return (pattern ??= wholeWordPattern([lower]));
      },
      firstWord: first ? first[0] : null,
    });
  }
  return out;
}

const knownBlockTypes = new Set(["action", "dialogue", "parenthetical", "shot", "av_row"]);
const capsBlockTypes = new Set(["action", "av_row"]);

/** What every scene's tag suggestions read: the tagged names, the cues and the known names by first word. */
const tagContext = keptResult(
  (blocks: readonly Block[], tags: readonly Tag[], elements: readonly Element[]) => {
    const tagged = new Set(tags.map((t) => `${t.sceneId}\u0000${elementKey(t.category, t.name)}`));
    const cues = new Set<string>();
    for (const b of blocks) if (b.type === "character") cues.add(b.text.trim().toUpperCase());
    cues.delete("");
    const known = knownNames(tags, elements);
    // Names by their first word, so a block runs only the patterns whose first word it holds.
    const byFirstWord = new Map<string, KnownName[]>();
    const always: KnownName[] = [];
    for (const k of known) {
      if (k.firstWord === null) always.push(k);
      else {
        const list = byFirstWord.get(k.firstWord);
        if (list) list.push(k);
        else byFirstWord.set(k.firstWord, [k]);
      }
    }
    return { tagged, cues: cues as ReadonlySet<string>, cueList: [...cues], byFirstWord, always };
  },
  (blocks, tags, elements) => [blocks, tags, elements],
);

export function suggestTags(
  doc: ScriptDocument,
  scenes: readonly SceneSummary[],
  production: Production,
): TagSuggestion[] {
  const { tagged, cues, cueList, byFirstWord, always } = tagContext(doc.blocks, production.tags, production.elements);
  const seen = new Set(tagged);
  const out: TagSuggestion[] = [];
  const offer = (s: TagSuggestion) => {
    const key = `${s.sceneId}\u0000${elementKey(s.category, s.name)}`;
    if (seen.has(key)) return;
    seen.add(key);
    out.push(s);
  };
  for (const scene of scenes) {
    for (const block of sceneBlocks(doc, scene.id)) {
      if (!knownBlockTypes.has(block.type)) continue;
      const candidates = new Set(always);
      for (const w of block.text.toLowerCase().match(wordRun) ?? []) for (const k of byFirstWord.get(w) ?? []) candidates.add(k);
      const hits: { k: KnownName; start: number; end: number }[] = [];
      for (const k of candidates) {
        k.pattern.lastIndex = 0;
        const m = k.pattern.exec(block.text);
        if (m) hits.push({ k, start: m.index, end: m.index + m[0].length });
      }
      hits.sort((a, b) => a.start - b.start);
      for (const { k, start, end } of hits)
        offer({ sceneId: scene.id, category: k.category, name: k.name, blockId: block.id, range: { start, end }, why: "known" });
      if (!capsBlockTypes.has(block.type)) continue;
      for (const c of capsCandidates(block, cues, cueList))
        offer({
          sceneId: scene.id,
          category: c.category,
          name: c.name,
          blockId: block.id,
          range: { start: c.start, end: c.end },
          why: "caps",
        });
    }
    for (const part of scene.speaking) offer({ sceneId: scene.id, category: "cast", name: part, why: "speaking" });
  }
  return out;
}

/** The script's tag suggestions, worked out once per document, scene list, tags and elements. */
export const scriptTagSuggestions = keptResult(suggestTags, (doc, scenes, production) => [doc, scenes, production.tags, production.elements]);

export function addSuggestedTags(production: Production, accepted: readonly TagSuggestion[]): Production {
  const ids = new Set(production.tags.map((t) => t.id));
  const all = production.tags.slice();
  const added: Tag[] = [];
  for (const s of accepted) {
    if (all.length >= productionLimits.maxRecords) break;
    const name = s.name.slice(0, productionLimits.maxShort);
    if (name.trim() === "") continue;
    const candidate = { sceneId: s.sceneId, category: s.category, name };
    if (all.some((t) => sameTag(t, candidate))) continue;
    const tag: Tag = { id: freshId("tag", ids), ...candidate };
    if (s.blockId !== undefined) tag.blockId = s.blockId;
    if (s.range !== undefined) tag.range = { start: s.range.start, end: s.range.end };
    all.push(tag);
    added.push(tag);
  }
  if (added.length === 0) return production;
  return applyElementLinks({ ...production, tags: all }, added);
}

// ---- flags ----

const impliedFlags: ReadonlyMap<string, SceneFlagId> = new Map([
  ["stunts", "stunts"],
  ["animals", "animals"],
  ["weapons", "weapons"],
]);

function canonical(flags: Iterable<SceneFlagId>): SceneFlagId[] {
  const set = new Set(flags);
  return sceneFlagIds.filter((f) => set.has(f));
}

export function sceneFlags(production: Production, sceneId: string): SceneFlagId[] {
  return flagsOf(
    production.sceneBreakdowns.find((b) => b.sceneId === sceneId),
    production.tags.filter((t) => t.sceneId === sceneId),
    production.elements,
  );
}

function flagsOf(breakdown: SceneBreakdown | undefined, sceneTags: readonly Tag[], elements: readonly Element[]): SceneFlagId[] {
  const flags = new Set<SceneFlagId>(breakdown?.flags ?? []);
  const tagged = new Set<string>();
  for (const t of sceneTags) {
    const implied = impliedFlags.get(t.category);
    if (implied) flags.add(implied);
    tagged.add(elementKey(t.category, t.name));
  }
  for (const e of elements)
    if (e.flags && tagged.has(elementKey(e.category, e.name))) for (const f of e.flags) flags.add(f);
  return canonical(flags);
}

/** Each scene's breakdown (the first one for it) and tags, gathered in one pass. */
function byScene(production: Production): { breakdowns: Map<string, SceneBreakdown>; tags: Map<string, Tag[]> } {
  const breakdowns = new Map<string, SceneBreakdown>();
  for (const b of production.sceneBreakdowns) if (!breakdowns.has(b.sceneId)) breakdowns.set(b.sceneId, b);
  const tags = new Map<string, Tag[]>();
  for (const t of production.tags) {
    const list = tags.get(t.sceneId);
    if (list) list.push(t);
    else tags.set(t.sceneId, [t]);
  }
  return { breakdowns, tags };
}

const word = (alternatives: string) => `(?<![\\p{L}\\p{N}])(?:${alternatives})(?![\\p{L}\\p{N}])`;
const flagRule = (flag: SceneFlagId, source: string): [SceneFlagId, RegExp] => [flag, new RegExp(source, "iu")];

/** The flag patterns, in the order they are tried. */
export const flagPatterns: readonly [SceneFlagId, RegExp][] = [
  flagRule(
    "minors",
    `${word("baby|babies|infant|toddler|child|children|kid|kids|boy|girl|son|daughter|teen|teenager|newborn")}|\\((?:[1-9]|1[0-7])\\)`,
  ),
  flagRule(
    "stunts",
    word(
      [
        "fight|fights|fighting|brawl|punch|punches|punched|tackle|tackles|tackled",
        "crash(?:es)?\\s+(?:into|through)",
        "thrown\\s+(?:to|into|across|against|through|off)",
        "falls?\\s+(?:down|off|from|through|to\\s+the\\s+floor|to\\s+the\\s+ground)",
        "leaps?\\s+(?:from|off|onto|over|out)",
        "dives?\\s+(?:into|for|under|out)",
        "hit\\s+by",
        "slams?\\s+(?:him|her|them|into|against)",
      ].join("|"),
    ),
  ),
  flagRule(
    "animals",
    word("dog|dogs|puppy|cat|cats|horse|horses|bird|birds|snake|cow|cows|chicken|chickens|alligator|gator|rat|rats|fish"),
  ),
  flagRule(
    "weapons",
    word(
      "gun|guns|pistol|revolver|rifle|shotgun|knife|knives|sword|machete|blade|gunshot|gunshots|gunfire|" +
        "fires?\\s+(?:a|the|his|her)\\s+(?:gun|shot|weapon)|shoots\\s+(?:him|her|them|at)",
    ),
  ),
  flagRule("intimacy", word("kiss|kisses|kissing|makes?\\s+love|sex|in\\s+bed\\s+together|undress|undresses|straddles")),
  flagRule("nudity", word("naked|nude|topless|bare\\s+(?:chest|skin|body)")),
  flagRule(
    "fire_smoke",
    word("fire|fires|flame|flames|burning|burns|smoke|smoking|cigarette|cigar|blaze|explosion|explodes|candle|candles|torch"),
  ),
  flagRule(
    "water",
    word("pool|ocean|lake|river|swim|swims|swimming|underwater|drown|drowns|drowning|bathtub|rain|storm|waves"),
  ),
  flagRule("heights", word("roof|rooftop|ledge|cliff|balcony|ladder|scaffold|bridge\\s+rail")),
  flagRule(
    "vehicles",
    word("car\\s+chase|chase|speeds?\\s+(?:off|away|down)|swerve|swerves|screeches|crashes\\s+into|drives?\\s+(?:fast|off)|peels\\s+out"),
  ),
  flagRule("crowd", word("crowd|crowds|mob|protester|protesters|audience|packed|hundreds\\s+of|dozens\\s+of")),
];

const flagBlockTypes = new Set(["action", "parenthetical", "character", "shot", "av_row"]);

export function suggestFlags(
  doc: ScriptDocument,
  scenes: readonly SceneSummary[],
  production: Production,
): FlagSuggestion[] {
  const out: FlagSuggestion[] = [];
  const { breakdowns, tags } = byScene(production);
  const flagged = production.elements.filter((e) => e.flags !== undefined && e.flags.length > 0);
  for (const scene of scenes) {
    const breakdown = breakdowns.get(scene.id);
    const done = new Set<SceneFlagId>(flagsOf(breakdown, tags.get(scene.id) ?? [], flagged));
    for (const f of breakdown?.dismissedFlags ?? []) done.add(f);
    const offer = (flag: SceneFlagId, why: string) => {
      if (done.has(flag)) return;
      done.add(flag);
      out.push({ sceneId: scene.id, flag, why });
    };
    if (scene.setting !== "INT" && (scene.time ?? "").toUpperCase().includes("NIGHT")) offer("night_exterior", scene.heading);
    for (const block of sceneBlocks(doc, scene.id)) {
      if (!flagBlockTypes.has(block.type)) continue;
      const text = block.type === "av_row" ? `${block.text}\n${block.audio ?? ""}` : block.text;
      for (const [flag, pattern] of flagPatterns) {
        if (done.has(flag)) continue;
        const m = pattern.exec(text);
        if (m) offer(flag, m[0]);
      }
    }
  }
  return out;
}

export function setSceneFlag(production: Production, sceneId: string, flag: SceneFlagId, confirm: boolean): Production {
  const record = production.sceneBreakdowns.find((b) => b.sceneId === sceneId);
  const flags = new Set(record?.flags ?? []);
  const dismissed = new Set(record?.dismissedFlags ?? []);
  (confirm ? flags : dismissed).add(flag);
  (confirm ? dismissed : flags).delete(flag);
  return updateSceneBreakdown(production, sceneId, { flags: canonical(flags), dismissedFlags: canonical(dismissed) });
}

// ---- rewrite review ----

/** FNV-1a over the UTF-16 code units of the scene's blocks, in base 36; it only tells that something changed. */
export function sceneFingerprint(doc: ScriptDocument, sceneId: string): string {
  let h = 2166136261;
  for (const block of sceneBlocks(doc, sceneId)) {
    const unit =
      block.type === "av_row" ? `${block.type}|${block.text}|${block.audio ?? ""}\n` : `${block.type}|${block.text}\n`;
    for (let i = 0; i < unit.length; i++) h = Math.imul(h ^ unit.charCodeAt(i), 16777619) >>> 0;
  }
  return h.toString(36);
}

export function markSceneReviewed(production: Production, doc: ScriptDocument, sceneId: string): Production {
  return updateSceneBreakdown(production, sceneId, { reviewed: sceneFingerprint(doc, sceneId) });
}

const ascii = /^[\x00-\x7f]*$/;

/** Whether `text` holds `name` in any case; in plain ASCII by lower-casing both, as the pattern would match. */
function mentions(text: string, name: string, lower: () => string): boolean {
  if (ascii.test(name) && ascii.test(text)) return lower().includes(name.toLowerCase());
  return new RegExp(escapeRegExp(name), "iu").test(text);
}

/** The review of rewritten scenes, worked out once per document, breakdowns and tags. */
export const scriptReview = keptResult(
  (doc: ScriptDocument, production: Production) => reviewChanges(doc, production),
  (doc, production) => [doc, production.sceneBreakdowns, production.tags],
);

export function reviewChanges(doc: ScriptDocument, production: Production): BreakdownReview {
  const scenes = new Set<string>();
  const blocks = new Map<string, Block>();
  for (const b of doc.blocks) {
    blocks.set(b.id, b);
    if (b.type === "scene_heading" || b.type === "av_row") scenes.add(b.id);
  }
  const changedScenes = production.sceneBreakdowns
    .filter((b) => b.reviewed !== undefined && scenes.has(b.sceneId) && sceneFingerprint(doc, b.sceneId) !== b.reviewed)
    .map((b) => b.sceneId);
  const lostTags: Tag[] = [];
  const orphanTags: Tag[] = [];
  const lowered = new Map<Block, string>();
  for (const t of production.tags) {
    if (!scenes.has(t.sceneId)) orphanTags.push(t);
    else if (t.blockId !== undefined) {
      const block = blocks.get(t.blockId);
      const lower = () => {
        let text = lowered.get(block!);
        if (text === undefined) lowered.set(block!, (text = block!.text.toLowerCase()));
        return text;
      };
      if (block === undefined || !mentions(block.text, t.name, lower)) lostTags.push(t);
    }
  }
  return { changedScenes, lostTags, orphanTags };
}

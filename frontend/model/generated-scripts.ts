// Deterministic generated scripts, for tests and benchmarks.
import type { Block, BlockType, FormatId, ScriptDocument } from "./document";

/** A small seeded random source (mulberry32). */
export function seededRandom(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const words = (
  "the a she he it they door light rain window street car night morning coffee phone letter " +
  "runs looks turns waits smiles stops opens falls breathes listens remembers hides walks " +
  "slowly quietly again never always almost nothing something everything here there " +
  "old new cold dark bright empty heavy small long last first other"
).split(" ");
const names = ["MARA", "JONAH", "LENA", "OTIS", "RUTH", "DEV", "SAM", "IRIS"];
const places = ["KITCHEN", "BAYOU ROAD", "PICKUP TRUCK", "OFFICE", "ROOFTOP", "DINER", "HALLWAY"];

export interface GenerateOptions {
  format?: FormatId;
  blocks: number;
  seed?: number;
  /** Shorter speeches and actions, nearer an ordinary feature's 33 blocks a page. */
  short?: boolean;
}

/** A script of `blocks` blocks in the given format, the same for the same seed. */
export function generateScript({ format = "feature", blocks: count, seed = 1, short = false }: GenerateOptions): ScriptDocument {
  const rnd = seededRandom(seed);
  const pick = <T>(list: readonly T[]): T => list[Math.floor(rnd() * list.length)];
  const sentence = (): string => {
    const n = short ? 2 + Math.floor(rnd() * 8) : 3 + Math.floor(rnd() * 10);
    const ws = Array.from({ length: n }, () => pick(words));
    ws[0] = ws[0][0].toUpperCase() + ws[0].slice(1);
    return ws.join(" ") + pick([".", ".", ".", "!", "?", "..."]);
  };
  const sentences = (max: number): string =>
    Array.from({ length: 1 + Math.floor(rnd() * (short ? Math.ceil(max / 2) : max)) }, sentence).join(" ");
  const blocks: Block[] = [];
  let n = 0;
  const add = (type: BlockType, text: string, extra: Partial<Block> = {}): void => {
    blocks.push({ id: `g${seed}_${++n}`, type, text, ...extra });
  };
  const speech = (dual = false): void => {
    const cue: Partial<Block> = {};
    if (rnd() < 0.1) cue.extension = pick(["V.O.", "O.S.", "CONT'D"]);
    if (dual) cue.dual = true;
    add("character", pick(names), cue);
    if (rnd() < 0.2) add("parenthetical", "(" + pick(words) + " " + pick(words) + ")");
    add("dialogue", sentences(rnd() < 0.1 ? 12 : 3));
    if (rnd() < 0.15) {
      add("parenthetical", "(beat)");
      add("dialogue", sentences(2));
    }
  };
  while (blocks.length < count) {
    if (format === "novel") {
      if (rnd() < 0.03) add("chapter_heading", "Chapter " + (blocks.length + 1));
      else if (rnd() < 0.05) add("scene_break", "#");
      else add("paragraph", sentences(8));
      continue;
    }
    if (format === "commercial") {
      add("av_row", sentences(3), { audio: rnd() < 0.8 ? "VO: " + sentences(3) : "", seconds: Math.floor(rnd() * 10) });
      continue;
    }
    const tv = format.startsWith("tv-");
    if (tv && rnd() < 0.04) {
      add("act_break", "ACT " + pick(["ONE", "TWO", "THREE"]));
    }
    if (rnd() < 0.15) add("transition", pick(["CUT TO:", "DISSOLVE TO:", "SMASH CUT TO:"]));
    add("scene_heading", `${pick(["INT.", "EXT."])} ${pick(places)} - ${pick(["DAY", "NIGHT"])}`, rnd() < 0.3 ? { sceneNumber: String(blocks.length) } : {});
    const beats = 2 + Math.floor(rnd() * 8);
    for (let k = 0; k < beats; k++) {
      const r = rnd();
      if (r < 0.35) add("action", sentences(rnd() < 0.1 ? 10 : 3));
      else if (r < 0.85) speech(r > 0.8 && blocks[blocks.length - 1]?.type === "dialogue");
      else if (r < 0.9) add("shot", "CLOSE ON " + pick(words).toUpperCase());
      else if (r < 0.93) add("note", "check this");
      else if (r < 0.95) add("lyric", sentence());
      else if (r < 0.97) add("centered", "THE END?");
      else if (r < 0.985) add("page_break", "");
      else add("action", sentence(), { styles: [{ start: 0, end: 4, bold: true }] });
    }
  }
  return { id: `doc_gen${seed}`, format, titlePage: {}, blocks: blocks.slice(0, count) };
}

// Comparing two drafts: scenes paired as a new draft is matched, then block by block and, inside
// a rewritten block, word by word.
import type { Block, BlockType, ScriptDocument } from "../model";
import { draftScenes, matchScenes, type DraftScene } from "./newDraft";

export type LineMark = "same" | "changed" | "added" | "cut";

export interface WordRun {
  mark: "same" | "added" | "cut";
  text: string;
}

export interface ComparisonLine {
  mark: LineMark;
  type: BlockType;
  text: string;
  runs?: WordRun[];
}

export interface SceneComparison {
  mark: LineMark;
  heading: string;
  oldHeading?: string;
  number?: string;
  lines: ComparisonLine[];
  wordsAdded: number;
  wordsCut: number;
}

export interface DraftComparison {
  scenes: SceneComparison[];
  added: number;
  cut: number;
  changed: number;
  same: number;
  wordsAdded: number;
  wordsCut: number;
}

export const maxDiffCells = 400_000;
export const beforeFirstScene = "Before the first scene";

/** Index pairs of a longest common subsequence; none when a list is empty or the table would be too large. */
export function longestCommonPairs<T>(a: readonly T[], b: readonly T[], equal: (x: T, y: T) => boolean): [number, number][] {
  const n = a.length;
  const m = b.length;
  if (n === 0 || m === 0 || n * m > maxDiffCells) return [];
  const w = m + 1;
  const table = new Uint32Array((n + 1) * w);
  for (let i = n - 1; i >= 0; i--) {
    for (let j = m - 1; j >= 0; j--) {
      table[i * w + j] = equal(a[i], b[j]) ? table[(i + 1) * w + j + 1] + 1 : Math.max(table[(i + 1) * w + j], table[i * w + j + 1]);
    }
  }
  const pairs: [number, number][] = [];
  let i = 0;
  let j = 0;
  while (i < n && j < m) {
    if (equal(a[i], b[j])) pairs.push([i++, j++]);
    else if (table[(i + 1) * w + j] >= table[i * w + j + 1]) i++;
    else j++;
  }
  return pairs;
}

const wordsOf = (text: string): string[] => text.match(/\S+/g) ?? [];
const comparisonText = (b: Block): string => (b.audio !== undefined ? `${b.text}\n${b.audio}` : b.text);

/** The word runs that turn one text into the other. */
export function diffWords(before: string, after: string): WordRun[] {
  const a = wordsOf(before);
  const b = wordsOf(after);
  const runs: WordRun[] = [];
  const words: string[][] = [];
  const emit = (mark: WordRun["mark"], list: string[]) => {
    if (list.length === 0) return;
    const last = runs.at(-1);
    if (last?.mark === mark) words[words.length - 1].push(...list);
    else {
      runs.push({ mark, text: "" });
      words.push([...list]);
    }
  };
  let i = 0;
  let j = 0;
  for (const [pi, pj] of [...longestCommonPairs(a, b, (x, y) => x === y), [a.length, b.length] as [number, number]]) {
    emit("cut", a.slice(i, pi));
    emit("added", b.slice(j, pj));
    if (pi < a.length) emit("same", [a[pi]]);
    i = pi + 1;
    j = pj + 1;
  }
  return runs.map((r, k) => ({ mark: r.mark, text: words[k].join(" ") }));
}

interface Compared {
  block: Block;
  text: string;
  words: Set<string>;
}

const compared = (block: Block): Compared => {
  const text = comparisonText(block);
  return { block, text, words: new Set(wordsOf(text.toLowerCase())) };
};

/** Two texts are near when they share at least 0.4 of the smaller one's words. */
function near(a: Compared, b: Compared): boolean {
  if (a.words.size === 0 || b.words.size === 0) return a.words.size === b.words.size;
  const [small, large] = a.words.size <= b.words.size ? [a.words, b.words] : [b.words, a.words];
  let shared = 0;
  for (const w of small) if (large.has(w)) shared++;
  return shared >= 0.4 * small.size;
}

const lineOf = (mark: LineMark, c: Compared): ComparisonLine => ({ mark, type: c.block.type, text: c.text });
const countWords = (text: string): number => wordsOf(text).length;

/** The lines that turn one list of blocks into the other, with the words that came in and went out. */
export function diffBlocks(before: readonly Block[], after: readonly Block[]): { lines: ComparisonLine[]; wordsAdded: number; wordsCut: number } {
  const a = before.map(compared);
  const b = after.map(compared);
  const lines: ComparisonLine[] = [];
  const pairs = longestCommonPairs(a, b, (x, y) => x.block.type === y.block.type && x.text === y.text);
  let i = 0;
  let j = 0;
  for (const [pi, pj] of [...pairs, [a.length, b.length] as [number, number]]) {
    let k = j;
    for (; i < pi; i++) {
      let found = -1;
      for (let n = k; n < pj; n++) {
        if (b[n].block.type === a[i].block.type && near(a[i], b[n])) {
          found = n;
          break;
        }
      }
      if (found < 0) {
        lines.push(lineOf("cut", a[i]));
        continue;
      }
      for (; k < found; k++) lines.push(lineOf("added", b[k]));
      lines.push({ ...lineOf("changed", b[found]), runs: diffWords(a[i].text, b[found].text) });
      k = found + 1;
    }
    for (; k < pj; k++) lines.push(lineOf("added", b[k]));
    if (pi < a.length) lines.push(lineOf("same", b[pj]));
    i = pi + 1;
    j = pj + 1;
  }
  let wordsAdded = 0;
  let wordsCut = 0;
  for (const line of lines) {
    if (line.mark === "added") wordsAdded += countWords(line.text);
    else if (line.mark === "cut") wordsCut += countWords(line.text);
    else if (line.runs) {
      for (const run of line.runs) {
        if (run.mark === "added") wordsAdded += countWords(run.text);
        else if (run.mark === "cut") wordsCut += countWords(run.text);
      }
    }
  }
  return { lines, wordsAdded, wordsCut };
}

const headingText = (b: Block): string => b.text.trim().toUpperCase();

function wholeScene(mark: "added" | "cut", scene: DraftScene): SceneComparison {
  const lines = scene.blocks.map((b) => lineOf(mark, compared(b)));
  const words = lines.reduce((sum, l) => sum + countWords(l.text), 0);
  return {
    mark,
    heading: scene.heading.text.toUpperCase(),
    ...(scene.heading.sceneNumber ? { number: scene.heading.sceneNumber } : {}),
    lines,
    wordsAdded: mark === "added" ? words : 0,
    wordsCut: mark === "cut" ? words : 0,
  };
}

const beforeScenes = (doc: ScriptDocument): Block[] => {
  const first = doc.blocks.findIndex((b) => b.type === "scene_heading");
  return first < 0 ? doc.blocks : doc.blocks.slice(0, first);
};

/** The report of what changed from one draft to the other, scene by scene. */
export function compareDrafts(before: ScriptDocument, after: ScriptDocument): DraftComparison {
  const olds = draftScenes(before, true);
  const news = draftScenes(after, true);
  const scenes: SceneComparison[] = [];
  const opening = diffBlocks(beforeScenes(before), beforeScenes(after));
  const anyScenes = olds.length > 0 || news.length > 0;
  const openingSame = opening.lines.every((l) => l.mark === "same");
  // The stretch before the first scene is shown but not counted among the scenes; a script
  // without scenes is one entry, counted.
  let uncounted: SceneComparison | undefined;
  if (!openingSame || !anyScenes) {
    const entry: SceneComparison = { mark: openingSame ? "same" : "changed", heading: anyScenes ? beforeFirstScene : "The script", ...opening };
    if (anyScenes) uncounted = entry;
    scenes.push(entry);
  }
  const matches = matchScenes(olds, news);
  const partnerOf = new Map<number, number>();
  for (const [i, j] of matches) partnerOf.set(j, i);
  const reported = new Set<number>();
  let pointer = 0;
  for (const scene of news) {
    const i = partnerOf.get(scene.index);
    if (i === undefined) {
      scenes.push(wholeScene("added", scene));
      continue;
    }
    for (; pointer < i; pointer++) {
      if (!matches.has(pointer) && !reported.has(pointer)) {
        reported.add(pointer);
        scenes.push(wholeScene("cut", olds[pointer]));
      }
    }
    pointer = i + 1;
    const old = olds[i];
    const diff = diffBlocks(old.blocks, scene.blocks);
    const headingChanged = headingText(old.heading) !== headingText(scene.heading);
    const number = scene.heading.sceneNumber || old.heading.sceneNumber;
    scenes.push({
      mark: headingChanged || diff.lines.some((l) => l.mark !== "same") ? "changed" : "same",
      heading: scene.heading.text.toUpperCase(),
      ...(headingChanged ? { oldHeading: old.heading.text.toUpperCase() } : {}),
      ...(number ? { number } : {}),
      ...diff,
    });
  }
  for (const old of olds) if (!matches.has(old.index) && !reported.has(old.index)) scenes.push(wholeScene("cut", old));

  const result: DraftComparison = { scenes, added: 0, cut: 0, changed: 0, same: 0, wordsAdded: 0, wordsCut: 0 };
  for (const s of scenes) {
    if (s !== uncounted) result[s.mark]++;
    result.wordsAdded += s.wordsAdded;
    result.wordsCut += s.wordsCut;
  }
  return result;
}

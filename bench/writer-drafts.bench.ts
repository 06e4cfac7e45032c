// Draft comparison, new-draft replacement and note remapping on the feature-length test script.
import { readFileSync } from "node:fs";
import { bench, describe } from "vitest";
import { makeBlock, type Block, type Comment, type ScriptDocument } from "../frontend/model";
import { parseFountain } from "../frontend/formats/fountain";
import { emptyProduction } from "../frontend/production/production";
import { compareDrafts } from "../frontend/writer/compareDrafts";
import { replaceDraft } from "../frontend/writer/newDraft";
import { remapComments } from "../frontend/script-logic/notes";
import { medianMs, report } from "./model-median";

const original = parseFountain(readFileSync(new URL("../testdata/feature.fountain", import.meta.url), "utf8"), "feature");

let seed = 20_261_215;
const random = () => ((seed = (seed * 1_103_515_245 + 12_345) % 2_147_483_648) / 2_147_483_648);
const pick = (n: number) => Math.floor(random() * n);

/** The script rewritten: a tenth of its blocks reworded, 5 scenes cut, 5 added, 2 swapped. */
function rewrite(doc: ScriptDocument): ScriptDocument {
  const scenes: Block[][] = [[]];
  for (const b of doc.blocks) {
    if (b.type === "scene_heading") scenes.push([]);
    const reworded = b.type !== "scene_heading" && random() < 0.1 ? { ...b, id: `${b.id}r`, text: b.text.split(" ").reverse().join(" ") + " anew" } : { ...b, id: `${b.id}n` };
    scenes[scenes.length - 1].push(reworded);
  }
  const [opening, ...rest] = scenes;
  for (let i = 0; i < 5; i++) rest.splice(1 + pick(rest.length - 1), 1);
  for (let i = 0; i < 5; i++) {
    const k = `${i}`;
    rest.splice(pick(rest.length), 0, [makeBlock("scene_heading", `INT. NEW ROOM ${k} - DAY`), makeBlock("action", `Something wholly new happens here, part ${k}.`)]);
  }
  const a = 10;
  [rest[a], rest[a + 1]] = [rest[a + 1], rest[a]];
  return { ...doc, id: "doc_rewrite", blocks: [opening, ...rest].flat() };
}

const rewritten = rewrite(original);
const heading = original.blocks.filter((b) => b.type === "scene_heading");
const production = {
  ...emptyProduction(),
  tags: heading.slice(0, 40).map((h, i) => ({ id: `tag_${i}`, sceneId: h.id, category: "props", name: "door", blockId: h.id, range: { start: 0, end: 4 } })),
};
console.log(`drafts: ${original.blocks.length} blocks, ${heading.length} scenes`);
report("compareDrafts of the feature and its rewrite", medianMs(() => compareDrafts(original, rewritten), 20, 2), 200);
report("replaceDraft of the feature and its rewrite", medianMs(() => replaceDraft(original, rewritten, production), 20, 2), 100);

// 2,000 notes spread over the script, then one keystroke in a block that holds some of them.
const texts = original.blocks.filter((b) => b.text.length > 10);
const comments: Comment[] = Array.from({ length: 2_000 }, (_, i) => {
  const b = texts[i % texts.length];
  return { id: `n_${i}`, blockId: b.id, start: 2, end: 8, quote: b.text.slice(2, 8), author: "A", at: "2026-01-01T00:00:00.000Z", text: "note" };
});
const noted: ScriptDocument = { ...original, comments };
const typedAt = original.blocks.indexOf(texts[0]);
const blocks = noted.blocks.slice();
blocks[typedAt] = { ...blocks[typedAt], text: "x" + blocks[typedAt].text };
const typed: ScriptDocument = { ...noted, blocks };
report("remapComments after one keystroke with 2,000 notes", medianMs(() => remapComments(noted, typed), 200), 1);

describe("drafts and notes", () => {
  bench("compareDrafts of the feature and its rewrite (target under 200 ms)", () => {
    compareDrafts(original, rewritten);
  });
  bench("replaceDraft of the feature and its rewrite (target under 100 ms)", () => {
    replaceDraft(original, rewritten, production);
  });
  bench("remapComments after one keystroke with 2,000 notes (target under 1 ms)", () => {
    remapComments(noted, typed);
  });
});

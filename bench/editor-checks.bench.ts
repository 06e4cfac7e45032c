import { bench, describe } from "vitest";
import { makeBlock, paginate, type ScriptDocument } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { autoFixIssues, runChecks } from "../frontend/script-logic/checks";
import { medianMs, report } from "./model-median";

const script = generateScript({ blocks: 3000, short: true, seed: 3 });
const pagination = paginate(script);
const pages = pagination.pages.length;

/** The script with `n` cues spread through it whose extension needs its standard spelling. */
function withFixable(doc: ScriptDocument, n: number): ScriptDocument {
  const blocks = doc.blocks.slice();
  const step = Math.floor(blocks.length / n);
  for (let i = 0; i < n; i++) {
    const at = i * step + i * 2;
    blocks.splice(at, 0, makeBlock("character", "ANA", { extension: "vo" }), makeBlock("dialogue", "Hi."));
  }
  return { ...doc, blocks };
}

const fixable = withFixable(script, 100);
const median = medianMs(() => runChecks(script, { pagination }), 30);
report(`runChecks of ${pages} pages with the pagination given (${runChecks(script, { pagination }).length} findings)`, median, 15);
const start = performance.now();
const { fixed } = autoFixIssues(fixable);
report(`autoFixIssues, ${fixed.length} fixes in ${pages} pages`, performance.now() - start, 1000);

describe("script checks", () => {
  bench(`runChecks of ${pages} pages (target median under 15 ms)`, () => {
    runChecks(script, { pagination });
  });
  bench("autoFixIssues with 100 fixable findings (target under 1 s)", () => {
    autoFixIssues(fixable);
  }, { iterations: 3, time: 0 });
});

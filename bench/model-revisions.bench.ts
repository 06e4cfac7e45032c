import { bench, describe } from "vitest";
import { applyEdits, markRevisedBlocks, paginate, startRevision } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { medianMs, report } from "./model-median";

// a 120-page script in a revision, and the same script one keystroke later
const before = startRevision(generateScript({ blocks: 3000, short: true, seed: 3 }), "2025-03-14");
const target = before.blocks[Math.floor(before.blocks.length / 2)];
const after = applyEdits(before, [{ kind: "update", blockId: target.id, changes: { text: target.text + "x" } }]);
const deleted = applyEdits(before, [{ kind: "delete", blockId: target.id }]);
console.log(`markRevisedBlocks: ${paginate(before).pages.length} pages, ${before.blocks.length} blocks`);
report("markRevisedBlocks after one keystroke", medianMs(() => markRevisedBlocks(before, after), 200), 2);
report("markRevisedBlocks after deleting a block", medianMs(() => markRevisedBlocks(before, deleted), 200), 2);

describe("revision marks", () => {
  bench("markRevisedBlocks after one keystroke in a 120-page script (target under 2 ms)", () => {
    markRevisedBlocks(before, after);
  });
  bench("markRevisedBlocks after deleting a block", () => {
    markRevisedBlocks(before, deleted);
  });
});

import { bench, describe } from "vitest";
import { validateDocument } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { medianMs, report } from "./model-median";

// what comes out of storage: parsed JSON, no shared records
const raw: unknown = JSON.parse(JSON.stringify(generateScript({ blocks: 50_000, seed: 2 })));
report("validateDocument of 50,000 blocks", medianMs(() => validateDocument(raw), 15), 200);

describe("validation", () => {
  bench("validateDocument of 50,000 blocks (target under 200 ms)", () => {
    validateDocument(raw);
  }, { iterations: 10, time: 0 });
});

import { bench, describe } from "vitest";
import { paginate } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { medianMs, report } from "./model-median";

const feature = generateScript({ blocks: 3000, short: true, seed: 3 });
const large = generateScript({ blocks: 50_000, seed: 1 });
const featurePages = paginate(feature).pages.length;
const largePages = paginate(large).pages.length;
report(`paginate, ${featurePages} pages of ${feature.blocks.length} blocks`, medianMs(() => paginate(feature), 50), 15);
report(`paginate, ${largePages} pages of ${large.blocks.length} blocks`, medianMs(() => paginate(large), 7, 2), 1000);

describe("pagination", () => {
  bench(`paginate a ${featurePages}-page feature (target median under 15 ms)`, () => {
    paginate(feature);
  });
  bench(`paginate ${large.blocks.length} blocks (target under 1 s)`, () => {
    paginate(large);
  }, { iterations: 5, time: 0 });
});

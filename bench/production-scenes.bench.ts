import { bench, describe } from "vitest";
import { paginate } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { listScenes } from "../frontend/production/scenes";

const doc = generateScript({ blocks: 2350, seed: 7 });
const pagination = paginate(doc);
console.log(`listScenes: ${pagination.pages.length} pages, ${listScenes(doc, pagination).length} scenes`);

describe("listScenes of a 120-page script (target under 3 ms)", () => {
  bench("listScenes with its pagination", () => {
    listScenes(doc, pagination);
  });
});

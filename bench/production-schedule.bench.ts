import { bench, describe } from "vitest";
import { dayOutOfDays } from "../frontend/production/dayOutOfDays";
import { emptyProduction } from "../frontend/production/production";
import { draftSchedule } from "../frontend/production/stripboard";
import { benchBoard, benchScenes } from "./production-fixtures";

const scenes300 = benchScenes(300);
const scenes = benchScenes(320, 60);
const board = benchBoard(scenes, 40);
const production = {
  ...emptyProduction(),
  elements: Array.from({ length: 60 }, (_, i) => ({ id: `el_${i}`, category: "cast", name: `Part ${i}`, dropAfter: 3 })),
  tags: scenes.map((s, i) => ({ id: `tag_${i}`, sceneId: s.id, category: "cast", name: `PART ${(i * 7) % 60}` })),
};
console.log(`dayOutOfDays: ${dayOutOfDays(board, scenes, production).size} people over ${board.days.length} days`);

describe("stripboard (targets under 10 ms each)", () => {
  bench("draftSchedule of 300 scenes", () => {
    draftSchedule(scenes300);
  });
  bench("dayOutOfDays of 40 days and 60 people", () => {
    dayOutOfDays(board, scenes, production);
  });
});

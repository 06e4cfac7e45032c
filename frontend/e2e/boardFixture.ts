// A small board for the stripboard's browser tests: four scenes of one script in two shoot days.
import { parseFountain } from "../formats/fountain";
import type { Schedule } from "../production/production";

const script = ["A", "B", "C", "D"]
  .map((x, i) => `${i % 2 ? "EXT" : "INT"}. PLACE ${x} - ${i === 3 ? "NIGHT" : "DAY"}\n\nAction in ${x}.\n\nMARA\nLine ${x}.\n`)
  .join("\n");
export const doc = parseFountain(`Title: Board Test\n\n${script}`, "feature");
/** The scenes' ids, A to D. */
export const ids = doc.blocks.filter((b) => b.type === "scene_heading").map((b) => b.id);
const [A, B, C, D] = ids;
export const board: Schedule = {
  id: "sched_1",
  name: "Shooting schedule",
  days: [
    { id: "d1", label: "Day 1" },
    { id: "d2", label: "Day 2" },
  ],
  strips: [
    { kind: "scene", sceneId: A },
    { kind: "scene", sceneId: B },
    { kind: "day_break", dayId: "d1" },
    { kind: "scene", sceneId: C },
    { kind: "scene", sceneId: D },
    { kind: "day_break", dayId: "d2" },
  ],
};

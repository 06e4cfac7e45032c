// The palette's filtering per keystroke and the characters and locations reports on a 120-page script.
import { bench, describe } from "vitest";
import { paginate } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { projectScenes } from "../frontend/production/scenes";
import type { SceneSummary } from "../frontend/production/sceneSummary";
import { filterPalette, paletteItems } from "../frontend/writer/palette";
import { characterReport, charactersCsv, locationReport, locationsCsv } from "../frontend/writer/reports";
import { medianMs, report } from "./model-median";

const doc = generateScript({ blocks: 3000, short: true, seed: 3 });
const pages = paginate(doc).pages.length;
const scenes = projectScenes(doc);

// 300 scenes and 120 actions standing in for every command.
const many: SceneSummary[] = Array.from({ length: 300 }, (_, i) => ({
  ...scenes[i % scenes.length],
  id: `s${i}`,
  number: String(i + 1),
}));
const items = paletteItems({
  scenes: many,
  places: ["script", "outline", "dialogue", "pages"],
  placeTitle: (p) => p,
  placeStage: () => "Write",
  dayOf: () => undefined,
  onScene: () => undefined,
  onPlace: () => undefined,
  actions: Array.from({ length: 120 }, (_, i) => ({ label: `Command number ${i}`, hint: "A menu entry", run: () => undefined })),
});
const queries = ["k", "ki", "kit", "kitc", "kitchen n", "kitchen night"];
const keystroke = () => {
  for (const q of queries) filterPalette(items, q);
};
report(`palette filtering over ${items.length} items, one keystroke`, medianMs(keystroke, 50) / queries.length, 5);

const reports = () => {
  characterReport(doc, scenes);
  locationReport(scenes);
  charactersCsv(doc, scenes);
  locationsCsv(scenes);
};
report(`both reports and both CSVs, ${pages} pages`, medianMs(reports, 20), 50);

describe("writer views", () => {
  bench("palette keystroke over 300 scenes and every command (target under 5 ms)", keystroke);
  bench(`characters and locations reports with both CSVs, ${pages} pages (target under 50 ms)`, reports);
});

// Casting, locations, releases and permits and gear in Chromium with a 300-scene feature, its full
// production, 200 candidates, 200 gear items and 300 releases with photos: a place tab click to the
// painted screen, and a keystroke in a release's title to its painted frame.
import { bench, describe } from "vitest";
import { emptyBudget } from "../frontend/production/budget";
import type { Production } from "../frontend/production/production";
import { benchCastingAndGear, benchProduction, benchScript } from "./production-fixtures";
import { percentile } from "./model-median";
import { keystrokeTimes, medianPlaceOpen, openPlace as openPlaceIn, openSeededApp } from "./chromium-timing";

// A small JPEG-shaped picture, the size of a thumbnail's data.
const picture = "data:image/jpeg;base64," + "A".repeat(20_000);
const production: Production = {
  ...benchProduction(),
  ...benchCastingAndGear(),
};
const budget = {
  ...emptyBudget(),
  paperwork: Array.from({ length: 300 }, (_, i) => ({
    id: `pw_${i}`,
    kind: (["talent_release", "location_release", "permit", "insurance"] as const)[i % 4],
    title: `Release ${i}`,
    status: i % 3 === 0 ? ("signed" as const) : ("needed" as const),
    due: "2025-04-01",
    ...(i % 10 === 0 ? { images: [{ id: `img_${i}`, src: picture }] } : {}),
  })),
};
const stored = {
  "quillary.draft": JSON.stringify(benchScript()),
  "quillary.production": JSON.stringify(production),
  "quillary.budget": JSON.stringify(budget),
};
const page = await openSeededApp(stored);

const openPlace = (title: string, ready: string) => openPlaceIn(page, title, ready);

const places: [string, string][] = [
  ["Casting", ".casting-part"],
  ["Locations", ".place-cards"],
  ["Releases and permits", ".paperwork-table"],
  ["Gear", ".gear-table"],
];
for (const [title, ready] of places) {
  console.log(`${title}: tab click to painted screen, median ${(await medianPlaceOpen(page, title, ready)).toFixed(1)} ms (target under 200 ms)`);
}

const typeInto = (field: string, text: string) => keystrokeTimes(page, page.getByLabel(field).first(), text);

// A keystroke in a release's title, and for comparison in a cast-and-crew name, to the painted frame.
await openPlace("Releases and permits", ".paperwork-table");
const release = await typeInto("What or who", " signed at the production office".repeat(2));
console.log(`release title keystroke to painted frame over ${release.keys.length} keys: p95 ${percentile(release.keys, 0.95).toFixed(1)} ms (target under 16 ms); the page's work: p95 ${percentile(release.work, 0.95).toFixed(1)} ms`);
await openPlace("Cast and crew", ".contacts");
const person = await typeInto("Name", " Jr.".repeat(8));
console.log(`cast and crew name keystroke to painted frame over ${person.keys.length} keys: p95 ${percentile(person.keys, 0.95).toFixed(1)} ms (target under 16 ms); the page's work: p95 ${percentile(person.work, 0.95).toFixed(1)} ms`);

describe("the office screens in the browser", () => {
  bench("open releases and permits", async () => {
    await openPlace("Releases and permits", ".paperwork-table");
  }, { iterations: 3, time: 0 });
});


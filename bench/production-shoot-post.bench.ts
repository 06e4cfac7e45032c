// The people, shoot, post and budget screens in Chromium with a production at size (2,000 takes,
// 2,000 budget lines, 1,000 expenses, 200 deals, 300 paperwork items): each place's tab click to
// its painted screen, and keystrokes in a cast-and-crew name, a take note and a budget line.
import { bench, describe } from "vitest";
import { keystrokeTimes, medianPlaceOpen, openPlace, openSeededApp, placesOffered } from "./chromium-timing";
import { percentile } from "./model-median";
import { benchBudget, benchProductionAtSize, benchScript } from "./production-fixtures";

const stored = {
  "quillary.draft": JSON.stringify(benchScript()),
  "quillary.production": JSON.stringify(benchProductionAtSize()),
  "quillary.budget": JSON.stringify(benchBudget()),
};
const page = await openSeededApp(stored);

// Every screen of these lists that this build has; the others join as they are built.
const wanted = [
  "Casting", "Locations", "Storyboards", "Previs and references", "Gear", "Budget",
  "On set: takes and reports", "Cast and crew", "Releases and permits", "Edit, sound and delivery",
];
for (const title of await placesOffered(page, wanted)) {
  console.log(`${title}: tab click to painted screen, median ${(await medianPlaceOpen(page, title, ".production-screen")).toFixed(1)} ms (target under 200 ms)`);
}

const report = (what: string, { keys, work }: { keys: number[]; work: number[] }) => {
  console.log(`${what}: keystroke to painted frame over ${keys.length} keys, p95 ${percentile(keys, 0.95).toFixed(1)} ms (target under 16 ms)`);
  console.log(`${what}: the page's work for a key, median ${percentile(work, 0.5).toFixed(1)} ms, p95 ${percentile(work, 0.95).toFixed(1)} ms`);
};
const typed = "Mara Vell-Okafor ".repeat(4);

await openPlace(page, "Cast and crew", ".production-screen");
report("cast-and-crew name", await keystrokeTimes(page, page.locator("tbody tr").first().getByLabel("Name"), typed));

await openPlace(page, "On set: takes and reports", ".production-screen");
await page.getByRole("button", { name: /^Day 1\b/ }).click();
report("take note", await keystrokeTimes(page, page.locator(".take-group tr").first().getByLabel("Note"), typed));

await openPlace(page, "Budget", ".production-screen");
await page.locator(".budget-screen button.link[aria-expanded]").first().click();
report("budget line", await keystrokeTimes(page, page.getByLabel("What it's for").first(), typed));

describe("the shoot and post screens in the browser", () => {
  bench("open on set", async () => {
    await openPlace(page, "On set: takes and reports", ".production-screen");
  }, { iterations: 3, time: 0 });
});


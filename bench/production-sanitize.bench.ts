import { bench, describe } from "vitest";
import { sanitizeProduction } from "../frontend/production/sanitizeProduction";
import { benchProduction } from "./production-fixtures";

// As it comes from storage or a peer: plain parsed JSON.
const stored: unknown = JSON.parse(JSON.stringify(benchProduction()));
const kept = sanitizeProduction(stored);
console.log(
  `sanitizeProduction keeps ${kept.tags.length} tags, ${kept.contacts.length} contacts, ${kept.sceneBreakdowns.length} scene breakdowns, ` +
    `${kept.callSheets.length} call sheets, ${kept.schedules[0]?.days.length ?? 0} days, ${kept.shots.length} shots, ${kept.takes?.length ?? 0} takes`,
);

describe("sanitizeProduction (300 scenes, 2,000 tags, 200 contacts, 40 days; target under 50 ms)", () => {
  bench("sanitizeProduction of a large production", () => {
    sanitizeProduction(stored);
  });
});

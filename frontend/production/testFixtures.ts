// Small records that the production tests build on.
import type { SceneSummary } from "./sceneSummary";

/** A scene summary of one interior page at ROOM by day, with fields laid over it. */
export function scene(id: string, fields: Partial<SceneSummary> = {}): SceneSummary {
  return {
    id,
    heading: `INT. ${fields.location ?? "ROOM"} - DAY`,
    setting: "INT",
    location: "ROOM",
    time: "DAY",
    page: 1,
    eighths: 8,
    speaking: [],
    omitted: false,
    ...fields,
  };
}

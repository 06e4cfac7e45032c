// Every production PDF writer copes with text its fonts cannot show.
import { describe, expect, it } from "vitest";
import { emptyProduction, type Production } from "./production";
import { breakdownSheetsPdf, callSheetPdf, creditsPdf, cueSheetPdf, dailyReportPdf, dealMemoPdf, elementDetailPdf } from "./pdf";
import { scene } from "./testFixtures";

const odd = "😀\tŁ\r\nZoë\u0000 “x”";
const isPdf = (bytes: Uint8Array) => String.fromCharCode(...bytes.subarray(0, 5)) === "%PDF-";

describe("production PDFs with emoji and tabs", () => {
  const scenes = [scene("s1", { heading: odd, location: odd, speaking: [odd] })];
  const production: Production = {
    ...emptyProduction(),
    tags: [{ id: "t", sceneId: "s1", category: "props", name: odd, note: odd, quantity: 2 }],
    elements: [{ id: "e", category: "props", name: odd, notes: odd, aliases: [odd] }],
    contacts: [{ id: "k", name: odd, role: odd, character: odd, minor: true }],
    locations: [{ id: "l", name: odd, scriptNames: [odd], address: odd }],
    sceneBreakdowns: [{ sceneId: "s1", synopsis: odd, notes: odd, flags: ["water"] }],
    reports: [{ id: "dr_d", dayId: "d", completed: ["s1"], partial: [], notes: odd }],
    takes: [{ id: "tk", sceneId: "s1", slate: odd, take: 1, dayId: "d", note: odd }],
  };
  const schedule = { id: "sched_1", name: odd, days: [{ id: "d", label: odd }], strips: [{ kind: "scene" as const, sceneId: "s1" }, { kind: "day_break" as const, dayId: "d" }] };
  const writers: [string, () => Promise<Uint8Array>][] = [
    ["call sheet", () => callSheetPdf({ sheet: { id: "c", dayId: "d", generalCall: odd, locationIds: ["l"], sceneIds: ["s1"], people: [{ contactId: "k", callTime: odd, status: "pending", note: odd }], notes: odd }, day: schedule.days[0], totalDays: 1, scenes, data: production, projectTitle: odd })],
    ["breakdown sheets", () => breakdownSheetsPdf({ scenes, production, projectTitle: odd })],
    ["element detail", () => elementDetailPdf({ scenes, production, projectTitle: odd })],
    ["deal memo", () => dealMemoPdf({ contact: production.contacts[0], deal: { contactId: "k", rate: 100, unit: "day", notes: odd }, projectTitle: odd, company: odd, producer: odd, shootDates: [odd] })],
    ["daily report", () => dailyReportPdf({ production, scenes, schedule, dayId: "d", projectTitle: odd })],
    ["cue sheet", () => cueSheetPdf({ cues: [{ id: "m", number: odd, title: odd, timeIn: odd, timeOut: odd, use: "BI" }], projectTitle: odd, company: odd })],
    ["credits", () => creditsPdf({ sections: [{ id: "x", heading: odd, entries: [{ role: odd, names: [odd] }, { role: "", names: [odd] }] }], projectTitle: odd })],
  ];
  it.each(writers)("the %s", async (_name, write) => {
    expect(isPdf(await write())).toBe(true);
  });
});

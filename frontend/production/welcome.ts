// The welcome project: a production and budget planned around a script, so a new
// user can walk through the production screens at once.
import { newId, titleCase, type ScriptDocument } from "../model";
import { emptyBudget, type Budget } from "./budget";
import { draftBudgetLines } from "./budgetMath";
import { draftCallSheet } from "./callSheets";
import { localDateText } from "./clock";
import { emptyProduction, type Contact, type Location, type Production } from "./production";
import { listScenes, speakingCastTags } from "./scenes";
import { draftSchedule, scheduleDays, setDayDate } from "./stripboard";

const dayMs = 86_400_000;

/** The date `days` after a year-month-day date, counted from its noon in UTC. */
function addDays(date: string, days: number): string {
  const [y, m, d] = date.split("-").map(Number);
  return new Date(Date.UTC(y, m - 1, d, 12) + days * dayMs).toISOString().slice(0, 10);
}

/** The first shoot date: the Monday after today's local date, a week on when today is a Monday. */
export function welcomeStartDate(today: Date = new Date()): string {
  const ahead = ((8 - today.getDay()) % 7) || 7;
  return addDays(localDateText(today), ahead);
}

export function welcomeProduction(script: ScriptDocument, startDate: string): { production: Production; budget: Budget } {
  const scenes = listScenes(script);
  const speakers: string[] = [];
  const places: string[] = [];
  for (const s of scenes) {
    for (const name of s.speaking) if (!speakers.includes(name)) speakers.push(name);
    if (s.location && !places.includes(s.location)) places.push(s.location);
  }
  const contacts: Contact[] = speakers.map((character, i) => ({ id: newId("ct"), name: `Actor ${i + 1}`, role: "Cast", character }));
  contacts.push(
    { id: newId("ct"), name: "Director", role: "Director", department: "Direction" },
    { id: newId("ct"), name: "First AD", role: "1st Assistant Director", department: "Direction" },
  );
  const locations: Location[] = places.map((place) => ({
    id: newId("loc"),
    name: titleCase(place),
    scriptNames: [place],
    notes: "A stand-in location for the welcome project.",
  }));
  let schedule = draftSchedule(scenes, "Welcome schedule");
  schedule.days.forEach((day, k) => {
    schedule = setDayDate(schedule, day.id, addDays(startDate, k));
  });
  let production: Production = {
    ...emptyProduction(),
    tags: speakingCastTags(scenes),
    contacts,
    locations,
    schedules: [schedule],
  };
  const first = scheduleDays(schedule, scenes).days[0];
  if (first !== undefined) production = { ...production, callSheets: [draftCallSheet(production, schedule, first.day.id, scenes)] };
  const budget: Budget = { ...emptyBudget(), lines: draftBudgetLines(scenes, production, schedule) };
  return { production, budget };
}

/** No production work yet: no tags, contacts, locations, boards, call sheets or shots, and no budget lines. */
export function isProductionEmpty(production: Production, budget: Budget): boolean {
  return (
    production.tags.length === 0 &&
    production.contacts.length === 0 &&
    production.locations.length === 0 &&
    production.schedules.length === 0 &&
    production.callSheets.length === 0 &&
    production.shots.length === 0 &&
    budget.lines.length === 0
  );
}

// Drafting a day's call sheet, and the scene snapshot that call sheets carry to
// devices without the script.
import { addMinutesToClock } from "./clock";
import { productionLimits, type CallSheet, type CallSheetPerson, type CallSheetScene, type Contact, type Production, type Schedule } from "./production";
import type { SceneSummary } from "./sceneSummary";
import { sceneNumber } from "./shots";
import { scheduleDays } from "./stripboard";

const maxId = 128;

/** A new call sheet for a day: its scenes, the places that play them and the cast who speak in them. */
export function draftCallSheet(
  production: Production,
  schedule: Schedule,
  dayId: string,
  scenes: readonly SceneSummary[],
  generalCall = "7:00 AM",
): CallSheet {
  const day = scheduleDays(schedule, scenes).days.find((d) => d.day.id === dayId);
  const sceneIds = (day?.sceneIds ?? []).slice(0, productionLimits.maxStrips);
  const byId = new Map<string, SceneSummary>();
  for (const s of scenes) if (!byId.has(s.id)) byId.set(s.id, s);
  const places = new Set<string>();
  const speakers = new Set<string>();
  for (const id of sceneIds) {
    const scene = byId.get(id);
    if (scene === undefined) continue;
    if (scene.location !== null) places.add(scene.location);
    for (const name of scene.speaking) speakers.add(name);
  }
  const locations = production.locations.filter((l) => l.scriptNames.some((n) => places.has(n.trim().toUpperCase())));
  const call = generalCall.slice(0, 32);
  const callTime = addMinutesToClock(call, 60).slice(0, 32);
  const people: CallSheetPerson[] = production.contacts
    .filter((c) => c.character !== undefined && speakers.has(c.character.trim().toUpperCase()))
    .map((c) => ({ contactId: c.id, callTime, status: "pending" }));
  const hospital = locations.find((l) => (l.nearestHospital ?? "").trim() !== "")?.nearestHospital;
  const sheet: CallSheet = {
    id: `cs_${dayId}`.slice(0, maxId),
    dayId,
    generalCall: call,
    locationIds: locations.map((l) => l.id),
    sceneIds,
    people,
  };
  if (hospital !== undefined) sheet.nearestHospital = hospital;
  return sheet;
}

const castKey = (character: string | undefined) => (character ?? "").trim().toUpperCase();

/**
 * `after` with the cast who were linked to a part between `before` and `after` (a new contact with a
 * character, or a character changed) called on every drafted sheet whose scenes that part speaks in,
 * an hour after the sheet's general call, as drafting calls them. The very `after` comes back when
 * nobody new is linked or everyone is already called.
 */
export function callLinkedCast(before: Production, after: Production, scenes: readonly SceneSummary[]): Production {
  if (before.contacts === after.contacts || after.callSheets.length === 0) return after;
  // A contact that is the very record at its place is as it was; the others are looked up by id.
  let was: Map<string, string> | undefined;
  const partBefore = (c: Contact, i: number) => {
    const there = before.contacts[i];
    if (there?.id === c.id) return castKey(there.character);
    was ??= new Map(before.contacts.map((b) => [b.id, castKey(b.character)]));
    return was.get(c.id);
  };
  const linked = after.contacts.filter((c, i) => c !== before.contacts[i] && castKey(c.character) !== "" && castKey(c.character) !== partBefore(c, i));
  return linked.length ? callCast(after, linked.map((c) => c.id), scenes) : after;
}

/**
 * The production with the given contacts called, by the part each plays now, on every drafted sheet
 * whose scenes that part speaks in and that does not call them yet, an hour after the sheet's
 * general call. The very production comes back when nobody is to be called.
 */
export function callCast(production: Production, contactIds: readonly string[], scenes: readonly SceneSummary[]): Production {
  const ids = new Set(contactIds);
  const cast = production.contacts.filter((c) => ids.has(c.id) && castKey(c.character) !== "");
  if (cast.length === 0 || production.callSheets.length === 0) return production;
  const speaking = new Map<string, readonly string[]>();
  for (const s of scenes) if (!speaking.has(s.id)) speaking.set(s.id, s.speaking);
  let changed = false;
  const callSheets = production.callSheets.map((sheet) => {
    const speakers = new Set(sheet.sceneIds.flatMap((id) => speaking.get(id) ?? []));
    const called = new Set(sheet.people.map((p) => p.contactId));
    const callTime = addMinutesToClock(sheet.generalCall, 60).slice(0, 32);
    const added: CallSheetPerson[] = cast
      .filter((c) => speakers.has(castKey(c.character)) && !called.has(c.id))
      .map((c) => ({ contactId: c.id, callTime, status: "pending" }));
    const room = productionLimits.maxRecords - sheet.people.length;
    if (added.length === 0 || room <= 0) return sheet;
    changed = true;
    return { ...sheet, people: [...sheet.people, ...added.slice(0, room)] };
  });
  return changed ? { ...production, callSheets } : production;
}

function sameSnapshot(a: CallSheetScene, b: CallSheetScene): boolean {
  return (
    a.id === b.id &&
    a.number === b.number &&
    a.heading === b.heading &&
    a.eighths === b.eighths &&
    a.cast.length === b.cast.length &&
    a.cast.every((name, i) => name === b.cast[i])
  );
}

/** The call sheet with a snapshot of its scenes, cut to what a call sheet may hold; the same sheet when it already has it. */
export function snapshotCallSheetScenes(sheet: CallSheet, scenes: readonly SceneSummary[]): CallSheet {
  const position = new Map<string, number>();
  scenes.forEach((s, i) => {
    if (!position.has(s.id)) position.set(s.id, i);
  });
  const old = sheet.scenes ?? [];
  const snapshot: CallSheetScene[] = [];
  for (const id of sheet.sceneIds) {
    const index = position.get(id);
    if (index === undefined) continue;
    const scene = scenes[index];
    const item: CallSheetScene = {
      id,
      number: sceneNumber(scenes, index).slice(0, 16),
      heading: scene.heading.slice(0, productionLimits.maxText),
      eighths: Math.min(Math.max(Math.round(scene.eighths), 0), 99_999),
      cast: scene.speaking.slice(0, 200).map((name) => name.slice(0, productionLimits.maxShort)),
    };
    const prior = old[snapshot.length];
    snapshot.push(prior !== undefined && sameSnapshot(prior, item) ? prior : item);
  }
  if (sheet.scenes !== undefined && sheet.scenes.length === snapshot.length && snapshot.every((s, i) => s === old[i])) {
    return sheet;
  }
  const { id, dayId, generalCall, locationIds, sceneIds, people, scenes: _old, ...rest } = sheet;
  return { id, dayId, generalCall, locationIds, sceneIds, people, scenes: snapshot, ...rest };
}

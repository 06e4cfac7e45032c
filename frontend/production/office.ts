// Production office tools: paperwork and gear suggestions, what needs attention,
// conflicts over all boards, sign-offs, schedule-change notices, festivals, casting.
import { newId } from "../model";
import { csvText, type CsvValue } from "./csv";
import {
  candidateStatusLabels,
  festivalStatusLabels,
  gearDepartmentLabels,
  gearStatusLabels,
  type GearDepartment,
} from "./enumerations";
import { keptKeyCounts, keptResult } from "./keptResult";
import { plainAmount } from "./money";
import {
  productionLimits,
  type Alert,
  type Approval,
  type Candidate,
  type Contact,
  type Festival,
  type GearItem,
  type Paperwork,
  type Production,
  type SceneBreakdown,
  type Schedule,
  type ShootDay,
  type Tag,
} from "./production";
import type { SceneSummary } from "./sceneSummary";
import { scheduleDays } from "./stripboard";
import type { ApprovalSubject } from "./enumerations";

export interface DueItem {
  item: Paperwork;
  why: string;
}

export type ConflictKind = "same_date" | "unavailable" | "minor_hours" | "minor_night" | "double_booked";

export interface Conflict {
  kind: ConflictKind;
  text: string;
  dayId?: string;
  contactId?: string;
}

export interface FestivalSummary {
  fees: number;
  upcoming: Festival[];
  waiting: Festival[];
  accepted: Festival[];
}

export interface CastingRole {
  name: string;
  scenes: number;
  firstScene: number;
  candidates: Candidate[];
  cast?: Candidate;
}

const maxShort = productionLimits.maxShort;
const maxAlertText = 500;
const maxGearSource = maxShort;
const maxGearQty = 9999;
const maxRole = 80;

/** A new id with the prefix, drawn again while the list has it. */
function freshNewId(prefix: string, taken: Set<string>): string {
  let id = newId(prefix);
  while (taken.has(id)) id = newId(prefix);
  taken.add(id);
  return id;
}

// ---- dates and people ----

// One formatter for every label: making one per call costs more than the rest of a screen's render.
let shortDates: Intl.DateTimeFormat | undefined;

/** "Mon, Jan 5": the date read as a local calendar date, so no zone moves it a day. */
export function shortDateLabel(date: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!m) return date;
  // The calendar date at midnight UTC, written in UTC: the same words in every zone.
  const d = new Date(Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3])));
  shortDates ??= new Intl.DateTimeFormat("en-US", { weekday: "short", month: "short", day: "numeric", timeZone: "UTC" });
  return Number.isNaN(d.getTime()) ? date : shortDates.format(d);
}

const clockPattern = /^(\d{1,2}):(\d{2})$/;

/** Hours from one clock time to another, past midnight if need be; null when either is not a time. */
export function hoursBetween(start: string | undefined, end: string | undefined): number | null {
  const a = clockPattern.exec((start ?? "").trim());
  const b = clockPattern.exec((end ?? "").trim());
  if (!a || !b) return null;
  const minutes = Number(b[1]) * 60 + Number(b[2]) - (Number(a[1]) * 60 + Number(a[2]));
  return (((minutes % 1440) + 1440) % 1440) / 60;
}

/** A scene's speaking parts and cast tags, trimmed and upper-cased. */
// The cast tags of each scene, gathered once per list of tags: a board asks for every scene.
const castTagsByScene = new WeakMap<readonly Tag[], Map<string, Tag[]>>();
function castTagsOf(tags: readonly Tag[], sceneId: string): readonly Tag[] {
  let byScene = castTagsByScene.get(tags);
  if (byScene === undefined) {
    byScene = new Map();
    for (const t of tags) {
      if (t.category !== "cast") continue;
      const list = byScene.get(t.sceneId);
      if (list) list.push(t);
      else byScene.set(t.sceneId, [t]);
    }
    castTagsByScene.set(tags, byScene);
  }
  return byScene.get(sceneId) ?? [];
}

export function castOfScene(scene: SceneSummary, tags: readonly Tag[]): Set<string> {
  const cast = new Set(scene.speaking.map((n) => n.trim().toUpperCase()));
  for (const t of castTagsOf(tags, scene.id)) cast.add(t.name.trim().toUpperCase());
  return cast;
}

function castContacts(contacts: readonly Contact[], cast: ReadonlySet<string>): Contact[] {
  return contacts.filter((c) => c.character !== undefined && cast.has(c.character.trim().toUpperCase()));
}

const available = (contact: Contact, date: string | undefined) => date === undefined || !(contact.unavailable ?? []).includes(date);

function dayText(day: ShootDay | undefined): string {
  if (day === undefined) return "not scheduled";
  return day.date === undefined ? day.label : `${day.label} (${shortDateLabel(day.date)})`;
}

// ---- paperwork ----

type PaperworkOffer = Pick<Paperwork, "kind" | "title" | "contactId" | "locationId">;

const paperworkKey = (p: PaperworkOffer) => `${p.kind}:${p.contactId ?? p.locationId ?? p.title}`;
// Counted again only for the items that changed, so a key typed in one row costs that row.
const storedPaperworkKeys = keptKeyCounts(paperworkKey);

/** What the cast and locations need, each once, by key: worked out again only when they change. */
const paperworkNeeded = keptResult(
  (contacts: readonly Contact[], locations: Production["locations"]) => {
    const out = new Map<string, PaperworkOffer>();
    const offer = (p: PaperworkOffer) => {
      const k = paperworkKey(p);
      if (!out.has(k)) out.set(k, p);
    };
    for (const c of contacts) {
      if (c.character === undefined) continue;
      offer({ kind: "talent_release", title: `${c.name} (${c.character})`, contactId: c.id });
      if (c.minor) offer({ kind: "minor_release", title: `${c.name}: parent or guardian`, contactId: c.id });
    }
    for (const l of locations) {
      if (l.status === "passed") continue;
      offer({ kind: "location_release", title: l.name, locationId: l.id });
      offer({ kind: "permit", title: `${l.name}: filming permit (if the city or county requires one)`, locationId: l.id });
    }
    return out;
  },
  (contacts, locations) => [contacts, locations],
);

/** The releases and permits the cast and locations need that `existing` does not hold yet, each once. */
function paperworkOffers(production: Production, existing: readonly Paperwork[]): PaperworkOffer[] {
  const have = storedPaperworkKeys(existing);
  const out: PaperworkOffer[] = [];
  for (const [k, p] of paperworkNeeded(production.contacts, production.locations)) if (!have.has(k)) out.push(p);
  return out;
}

export function suggestPaperwork(production: Production, existing: readonly Paperwork[]): Paperwork[] {
  const offers = paperworkOffers(production, existing);
  if (offers.length === 0) return [];
  const ids = new Set(existing.map((p) => p.id));
  return offers.map((p) => {
    const item: Paperwork = { id: freshNewId("pw", ids), kind: p.kind, title: p.title.slice(0, maxShort), status: "needed" };
    if (p.contactId !== undefined) item.contactId = p.contactId;
    if (p.locationId !== undefined) item.locationId = p.locationId;
    return item;
  });
}

/** How many items `suggestPaperwork` would add. */
export const suggestedPaperworkCount = (production: Production, existing: readonly Paperwork[]): number => paperworkOffers(production, existing).length;

export function paperworkDue(paperwork: readonly Paperwork[], today: string, lastShootDay?: string): DueItem[] {
  const out: DueItem[] = [];
  for (const item of paperwork) {
    const done = item.status === "signed" || item.status === "approved";
    if (!done && item.due !== undefined && item.due <= today)
      out.push({ item, why: item.due === today ? "due today" : `was due ${item.due}` });
    else if (done && item.expires !== undefined && lastShootDay !== undefined && item.expires < lastShootDay)
      out.push({ item, why: `expires ${item.expires}, before the last shoot day` });
    else if (item.status === "expired") out.push({ item, why: "expired" });
  }
  return out;
}

// ---- gear ----

const movementGear: Readonly<Record<string, [GearDepartment, string]>> = {
  dolly: ["grip", "Dolly and track"],
  track: ["grip", "Dolly and track"],
  crane: ["grip", "Jib or crane"],
  steadicam: ["camera", "Steadicam rig (with operator)"],
  drone: ["camera", "Drone (with a licensed pilot)"],
  handheld: ["camera", "Shoulder rig or Easyrig"],
};

const tagGear: ReadonlyMap<string, GearDepartment> = new Map([
  ["camera", "camera"],
  ["sound", "sound"],
  ["special_equipment", "grip"],
]);

type GearOffer = Omit<GearItem, "id">;

const gearKey = (department: string, name: string) => `${department}:${name.toLowerCase()}`;
// Counted again only for the items that changed, so a key typed in one row costs that row.
const storedGearKeys = keptKeyCounts((g: GearItem) => gearKey(g.department, g.name));

/** The gear the shots, the script and the breakdown ask for, by key: worked out again only when they change. */
const gearAskedFor = keptResult(
  (shots: Production["shots"], tags: readonly Tag[], scenes: readonly SceneSummary[]) => {
    const made = new Map<string, GearOffer>();
    const offer = (department: GearDepartment, rawName: string, qty: number, reason: string) => {
      const name = rawName.slice(0, maxShort);
      const k = gearKey(department, name);
      const q = Math.min(maxGearQty, Math.max(1, Math.round(qty)));
      const found = made.get(k);
      if (found === undefined) {
        made.set(k, { department, name, qty: q, status: "needed", source: reason.slice(0, maxGearSource) });
        return;
      }
      found.qty = Math.max(found.qty, q);
      const source = found.source ?? "";
      const more = `${source}, ${reason}`;
      if (!source.split(", ").includes(reason) && more.length <= maxGearSource) found.source = more;
    };
    offer("camera", "Camera body and media", 1, "Every shoot");
    offer("sound", "Mixer/recorder, boom and pole", 1, "Every shoot");
    for (const shot of shots) {
      const lens = shot.lens?.trim() ?? "";
      if (lens !== "") offer("lenses", /mm$/i.test(lens) ? lens : `${lens} lens`, 1, `Shot ${shot.number}`);
      const move = shot.movement !== undefined ? movementGear[shot.movement] : undefined;
      if (move) offer(move[0], move[1], 1, `Shot ${shot.number}`);
    }
    const numberOf = new Map<string, string>();
    scenes.forEach((s, i) => numberOf.has(s.id) || numberOf.set(s.id, s.number ?? String(i + 1)));
    for (const s of scenes)
      if (!s.omitted && s.setting === "EXT" && (s.time ?? "").includes("NIGHT"))
        offer("electric", "Night exterior lighting package", 1, `Sc. ${numberOf.get(s.id)}`);
    const most = scenes.reduce((m, s) => Math.max(m, s.speaking.length), 0);
    if (most > 1) offer("sound", "Wireless lav kits", most, "The scene with the most speaking parts");
    for (const t of tags) {
      const department = tagGear.get(t.category);
      const name = t.name.trim();
      if (department === undefined || name === "") continue;
      offer(department, name, t.quantity ?? 1, `Sc. ${numberOf.get(t.sceneId) ?? "?"} (breakdown)`);
    }
    return made;
  },
  (shots, tags, scenes) => [shots, tags, scenes],
);

/** The gear the shots and breakdown ask for that the production's list does not hold yet. */
function gearOffers(production: Production, scenes: readonly SceneSummary[]): GearOffer[] {
  const have = storedGearKeys(production.gear ?? []);
  const out: GearOffer[] = [];
  for (const [k, g] of gearAskedFor(production.shots, production.tags, scenes)) if (!have.has(k)) out.push(g);
  return out;
}

export function suggestGear(production: Production, scenes: readonly SceneSummary[]): GearItem[] {
  const made = gearOffers(production, scenes);
  if (made.length === 0) return [];
  const ids = new Set((production.gear ?? []).map((g) => g.id));
  return made.map((g) => ({ id: freshNewId("gr", ids), ...g }));
}

/** How many items `suggestGear` would add. */
export const suggestedGearCount = (production: Production, scenes: readonly SceneSummary[]): number => gearOffers(production, scenes).length;

export function gearTotal(item: GearItem): number {
  return (item.dayRate ?? 0) * (item.days ?? 1) * item.qty;
}

// ---- conflicts ----

/** The places of a day's scenes: each scene's chosen location, else the first whose script names hold its heading's. */
function dayLocations(
  sceneIds: readonly string[],
  byId: ReadonlyMap<string, SceneSummary>,
  breakdowns: ReadonlyMap<string, SceneBreakdown>,
  byScriptName: ReadonlyMap<string, string>,
) {
  const out = new Set<string>();
  for (const id of sceneIds) {
    const given = breakdowns.get(id)?.locationId;
    if (given !== undefined) {
      out.add(given);
      continue;
    }
    const place = byId.get(id)?.location?.toUpperCase();
    if (!place) continue;
    const found = byScriptName.get(place);
    if (found !== undefined) out.add(found);
  }
  return out;
}

export function findConflicts(production: Production, scenes: readonly SceneSummary[]): Conflict[] {
  const out: Conflict[] = [];
  const byId = new Map<string, SceneSummary>();
  for (const s of scenes) if (!byId.has(s.id)) byId.set(s.id, s);
  const reports = new Map((production.reports ?? []).map((r) => [r.dayId, r]));
  const places = new Map(production.locations.map((l) => [l.id, l]));
  const people = new Map(production.contacts.map((c) => [c.id, c]));
  const crew = production.contacts.filter((c) => c.character === undefined && c.booking === "booked");
  const breakdowns = new Map(production.sceneBreakdowns.map((b) => [b.sceneId, b]));
  const byScriptName = new Map<string, string>();
  for (const l of production.locations) for (const n of l.scriptNames) if (!byScriptName.has(n.toUpperCase())) byScriptName.set(n.toUpperCase(), l.id);
  const registered = new Map<string, { schedule: Schedule; day: ShootDay }>();
  for (const schedule of production.schedules) {
    const firstOnDate = new Map<string, ShootDay>();
    for (const { day, sceneIds } of scheduleDays(schedule, scenes).days) {
      const w = dayText(day);
      const dated = day.date;
      if (dated !== undefined) {
        // Every later day on a date names the first day on it.
        const first = firstOnDate.get(dated);
        if (first === undefined) firstOnDate.set(dated, day);
        else
          out.push({
            kind: "same_date",
            text: `${first.label} and ${day.label} are both on ${shortDateLabel(dated)} in ${schedule.name}.`,
            dayId: day.id,
          });
      }
      const cast = new Set<string>();
      const daysScenes = sceneIds.map((id) => byId.get(id)).filter((s) => s !== undefined);
      for (const s of daysScenes) for (const n of castOfScene(s, production.tags)) cast.add(n);
      const castPeople = castContacts(production.contacts, cast);
      for (const c of castPeople)
        if (!available(c, dated))
          out.push({ kind: "unavailable", text: `${c.name} (${c.character}) can't work ${w}.`, dayId: day.id, contactId: c.id });
      const report = reports.get(day.id);
      for (const c of castPeople) {
        if (!c.minor) continue;
        const hours = hoursBetween(report?.crewCall, report?.cameraWrap);
        if (hours !== null && hours > 8)
          out.push({
            kind: "minor_hours",
            text: `${c.name} is a minor and ${w} ran ${hours.toFixed(1)} hours. Check the limits for their age.`,
            dayId: day.id,
            contactId: c.id,
          });
        const part = c.character!.trim().toUpperCase();
        const night = daysScenes.some(
          (s) => s.setting !== "INT" && (s.time ?? "").toUpperCase().includes("NIGHT") && castOfScene(s, production.tags).has(part),
        );
        if (night)
          out.push({
            kind: "minor_night",
            text: `${c.name} is a minor with a night scene on ${w}. Check the curfew rules for their age.`,
            dayId: day.id,
            contactId: c.id,
          });
      }
      if (dated === undefined) continue;
      for (const c of crew)
        if (!available(c, dated))
          out.push({ kind: "unavailable", text: `${c.name} (${c.role}) is booked but can't work ${w}.`, dayId: day.id, contactId: c.id });
      const keys = [...castPeople.map((c) => c.id), ...dayLocations(sceneIds, byId, breakdowns, byScriptName)];
      for (const id of keys) {
        const key = `${dated}:${id}`;
        const first = registered.get(key);
        if (first === undefined) registered.set(key, { schedule, day });
        else if (first.schedule !== schedule) {
          const name = people.get(id)?.name ?? places.get(id)?.name ?? id;
          out.push({
            kind: "double_booked",
            text: `${name} is in two places on ${shortDateLabel(dated)}: ${first.day.label} of one schedule and ${day.label} of ${schedule.name}.`,
          });
        }
      }
    }
  }
  return out;
}

// ---- sign-offs ----

/**
 * FNV-1a, 64 bits, over UTF-16 code units, as 16 lower-case hexadecimal digits. The hash is kept in
 * four 16-bit limbs (a budget's text is hashed on every keystroke; big integers are far slower).
 */
export function contentFingerprint(text: string): string {
  let h0 = 0x2325, h1 = 0x8422, h2 = 0x9ce4, h3 = 0xcbf2;
  for (let i = 0; i < text.length; i++) {
    h0 ^= text.charCodeAt(i);
    // times the prime 2^40 + 0x1b3
    const t0 = h0 * 0x1b3;
    const t1 = h1 * 0x1b3 + (t0 >>> 16);
    const t2 = h2 * 0x1b3 + h0 * 0x100 + (t1 >>> 16);
    h3 = (h3 * 0x1b3 + h1 * 0x100 + (t2 >>> 16)) & 0xffff;
    h0 = t0 & 0xffff;
    h1 = t1 & 0xffff;
    h2 = t2 & 0xffff;
  }
  const hex = (n: number) => n.toString(16).padStart(4, "0");
  return hex(h3) + hex(h2) + hex(h1) + hex(h0);
}

export function latestApproval(
  approvals: readonly Approval[],
  subject: ApprovalSubject,
  refId: string | undefined,
  fingerprint: string,
): { approval: Approval; changed: boolean } | null {
  let best: Approval | undefined;
  for (const a of approvals) {
    if (a.subject !== subject || (a.refId ?? "") !== (refId ?? "")) continue;
    if (best === undefined || a.at > best.at) best = a;
  }
  return best === undefined ? null : { approval: best, changed: best.fingerprint !== fingerprint };
}

// ---- schedule-change notices ----

export function scheduleChanges(
  announced: Schedule,
  current: Schedule,
  scenes: readonly SceneSummary[],
  production: Production,
  now: string = new Date().toISOString(),
): Alert[] {
  const ids = new Set((production.alerts ?? []).map((a) => a.id));
  const alert = (text: string, contactIds: string[]): Alert => ({
    id: freshNewId("al", ids),
    at: now,
    text: text.slice(0, maxAlertText),
    contactIds: [...new Set(contactIds)].slice(0, 500),
  });
  const dayOf = (schedule: Schedule) => {
    const map = new Map<string, ShootDay>();
    for (const { day, sceneIds } of scheduleDays(schedule, scenes).days) for (const id of sceneIds) if (!map.has(id)) map.set(id, day);
    return map;
  };
  const before = dayOf(announced);
  const after = dayOf(current);
  const out: Alert[] = [];
  scenes.forEach((s, i) => {
    const a = before.get(s.id);
    const b = after.get(s.id);
    if (a?.id === b?.id) return;
    const contacts = castContacts(production.contacts, castOfScene(s, production.tags)).map((c) => c.id);
    out.push(alert(`Scene ${s.number ?? String(i + 1)} (${s.heading}) moved from ${dayText(a)} to ${dayText(b)}.`, contacts));
  });
  const old = new Map(announced.days.map((d) => [d.id, d]));
  const crew = production.contacts.filter((c) => c.character === undefined && c.booking === "booked").map((c) => c.id);
  const byId = new Map(scenes.map((s) => [s.id, s]));
  for (const { day, sceneIds } of scheduleDays(current, scenes).days) {
    const was = old.get(day.id);
    if (was === undefined || was.date === day.date) continue;
    const now_ = day.date === undefined ? "without a date" : shortDateLabel(day.date);
    const previous = was.date === undefined ? "" : ` (was ${shortDateLabel(was.date)})`;
    const cast = new Set<string>();
    for (const id of sceneIds) {
      const s = byId.get(id);
      if (s) for (const n of castOfScene(s, production.tags)) cast.add(n);
    }
    out.push(alert(`${day.label} is now ${now_}${previous}.`, [...crew, ...castContacts(production.contacts, cast).map((c) => c.id)]));
  }
  return out;
}

export function scheduleChangeNotice(alerts: readonly Alert[], title: string): string {
  return [`${title}: schedule changes`, "", ...alerts.map((a) => `• ${a.text}`), "", "The latest call sheet has the details."].join("\n");
}

// ---- festivals ----

export function festivalSummary(festivals: readonly Festival[], today: string): FestivalSummary {
  let fees = 0;
  for (const f of festivals) if (f.status !== "planned" && f.status !== "withdrawn") fees += f.fee ?? 0;
  const upcoming = festivals
    .filter((f) => f.status === "planned" && f.deadline !== undefined && f.deadline >= today)
    .sort((a, b) => (a.deadline! < b.deadline! ? -1 : a.deadline! > b.deadline! ? 1 : 0));
  return {
    fees,
    upcoming,
    waiting: festivals.filter((f) => f.status === "submitted"),
    accepted: festivals.filter((f) => f.status === "accepted" || f.status === "screened"),
  };
}

// ---- casting ----

const roleName = (name: string) => name.replace(/\s*\([^)]*\)\s*$/, "").trim().toUpperCase();

export function castingRoles(scenes: readonly SceneSummary[], production: Production): CastingRole[] {
  const roles = new Map<string, { scenes: Set<string>; first: number }>();
  scenes.forEach((s, i) => {
    if (s.omitted) return;
    for (const part of s.speaking) {
      const name = roleName(part);
      if (name === "") continue;
      const r = roles.get(name);
      if (r === undefined) roles.set(name, { scenes: new Set([s.id]), first: i });
      else r.scenes.add(s.id);
    }
  });
  const candidates = production.candidates ?? [];
  for (const c of candidates) if (!roles.has(c.role)) roles.set(c.role, { scenes: new Set(), first: Infinity });
  return [...roles]
    .map(([name, r]): CastingRole => {
      const mine = candidates.filter((c) => c.role === name);
      const cast = mine.find((c) => c.status === "cast");
      const role: CastingRole = { name, scenes: r.scenes.size, firstScene: r.first, candidates: mine };
      if (cast) role.cast = cast;
      return role;
    })
    .sort((a, b) => b.scenes - a.scenes || (a.firstScene === b.firstScene ? 0 : a.firstScene < b.firstScene ? -1 : 1) || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

export function addCandidate(production: Production, role: string, name = ""): { production: Production; id: string } {
  const clean = role.trim().toUpperCase();
  const list = production.candidates ?? [];
  // A blank or overlong role would not survive the next load.
  if (clean === "" || clean.length > maxRole || list.length >= productionLimits.maxRecords) return { production, id: "" };
  const id = freshNewId("cand", new Set(list.map((c) => c.id)));
  const candidate: Candidate = { id, role: clean, name: name.slice(0, maxShort), status: "considering" };
  return { production: { ...production, candidates: [...list, candidate] }, id };
}

export function updateCandidate(production: Production, id: string, changes: Partial<Omit<Candidate, "id">>): Production {
  const list = production.candidates ?? [];
  const i = list.findIndex((c) => c.id === id);
  if (i < 0) return production;
  const next = { ...list[i], ...changes, id };
  if (changes.role !== undefined) {
    const role = changes.role.trim().toUpperCase();
    next.role = role === "" || role.length > maxRole ? list[i].role : role;
  }
  if (JSON.stringify(next) === JSON.stringify(list[i])) return production;
  const candidates = list.slice();
  candidates[i] = next;
  return { ...production, candidates };
}

export function removeCandidate(production: Production, id: string): Production {
  const list = production.candidates ?? [];
  const candidates = list.filter((c) => c.id !== id);
  return candidates.length === list.length ? production : { ...production, candidates };
}

export function castCandidate(production: Production, id: string): Production {
  const list = production.candidates ?? [];
  const chosen = list.find((c) => c.id === id);
  if (chosen === undefined) return production;
  const candidates = list.map((c): Candidate => {
    if (c === chosen) return c.status === "cast" ? c : { ...c, status: "cast" };
    return c.role === chosen.role && c.status === "cast" ? { ...c, status: "offer" } : c;
  });
  const i = production.contacts.findIndex((c) => c.character !== undefined && c.character.toUpperCase() === chosen.role);
  let contacts: Contact[];
  if (i >= 0) {
    const c = production.contacts[i];
    const updated: Contact = { ...c, name: chosen.name };
    if (chosen.email !== undefined) updated.email = chosen.email;
    if (chosen.phone !== undefined) updated.phone = chosen.phone;
    contacts = production.contacts.slice();
    contacts[i] = updated;
  } else {
    const person: Contact = {
      id: freshNewId("person", new Set(production.contacts.map((c) => c.id))),
      name: chosen.name,
      role: "Cast",
      department: "Cast",
      ...(chosen.email !== undefined ? { email: chosen.email } : {}),
      ...(chosen.phone !== undefined ? { phone: chosen.phone } : {}),
      character: chosen.role,
    };
    contacts = [...production.contacts, person];
  }
  return { ...production, candidates, contacts };
}

/**
 * Takes back a cast on the record as it is now: the part's candidates return to how they were before
 * the cast, the contact the cast added goes and a contact it filled in gets its old values; every
 * other change since stays.
 */
export function undoCast(current: Production, before: Production, after: Production, id: string): Production {
  const role = (before.candidates ?? []).find((c) => c.id === id)?.role;
  if (role === undefined) return current;
  const was = new Map((before.candidates ?? []).filter((c) => c.role === role).map((c) => [c.id, c]));
  const list = current.candidates ?? [];
  let changed = false;
  const candidates = list.map((c) => {
    const old = c.role === role ? was.get(c.id) : undefined;
    if (old === undefined || old === c) return c;
    changed = true;
    return old;
  });
  const kept = new Map(before.contacts.map((c) => [c.id, c]));
  const touched = new Map(after.contacts.filter((c) => kept.get(c.id) !== c).map((c) => [c.id, c]));
  const contacts: Contact[] = [];
  for (const c of current.contacts) {
    const old = kept.get(c.id);
    if (!touched.has(c.id) || old === c) contacts.push(c);
    else {
      changed = true;
      if (old !== undefined) contacts.push(old);
    }
  }
  return changed ? { ...current, candidates, contacts } : current;
}

// ---- CSV ----

const money = (cents: number | undefined) => (cents === undefined ? "" : plainAmount(cents));

export function gearCsv(gear: readonly GearItem[]): string {
  const rows: CsvValue[][] = [["Department", "Item", "Qty", "Vendor", "Day rate", "Days", "Total", "Status", "Why", "Notes"]];
  for (const g of gear)
    rows.push([
      gearDepartmentLabels[g.department], g.name, g.qty, g.vendor, money(g.dayRate), g.days, plainAmount(gearTotal(g)),
      gearStatusLabels[g.status], g.source, g.notes,
    ]);
  return csvText(rows, "B");
}

export function festivalsCsv(festivals: readonly Festival[]): string {
  const rows: CsvValue[][] = [["Festival", "Category", "Deadline", "Fee", "Via", "Status", "Notification", "Deliverables", "Link", "Notes"]];
  for (const f of festivals)
    rows.push([
      f.festival, f.category, f.deadline, money(f.fee), f.via, festivalStatusLabels[f.status], f.notifyBy, f.deliverables, f.url, f.notes,
    ]);
  return csvText(rows, "B");
}

export function auditionsCsv(candidates: readonly Candidate[]): string {
  const rows: CsvValue[][] = [["When", "Role", "Name", "Agent", "Phone", "Email", "Status", "Notes"]];
  const timed = candidates.filter((c) => c.audition !== undefined).sort((a, b) => (a.audition! < b.audition! ? -1 : a.audition! > b.audition! ? 1 : 0));
  for (const c of timed)
    rows.push([c.audition!.replace("T", " "), c.role, c.name, c.agent, c.phone, c.email, candidateStatusLabels[c.status], c.notes]);
  return csvText(rows, "A");
}

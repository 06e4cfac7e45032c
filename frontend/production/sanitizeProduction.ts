// Rebuilds a production record from untrusted JSON: only the listed fields, in
// their forms and in table order; invalid items are dropped; never throws.
import { builtInCategoryIds, customCategoryPattern, customCategoryPrefix, isBuiltInCategory } from "./categories";
import {
  adrReasonLabels,
  adrStatusLabels,
  approvalDecisions,
  approvalSubjectLabels,
  bookingLabels,
  breakdownStatuses,
  callStatuses,
  candidateStatusLabels,
  deliverableStatusLabels,
  elementStatuses,
  festivalStatusLabels,
  gearDepartmentLabels,
  gearStatusLabels,
  locationStatusLabels,
  musicLicenseStates,
  musicUseLabels,
  paperworkKindLabels,
  paperworkStatusLabels,
  reportTimeFields,
  sceneFlagIds,
  shotMovements,
  shotSizes,
  takeStatusLabels,
  vfxStatusLabels,
  type SceneFlagId,
} from "./enumerations";
import {
  emptyProduction,
  productionLimits,
  type Alert,
  type AdrCue,
  type Approval,
  type BreakdownCategory,
  type CallSheet,
  type CallSheetPerson,
  type CallSheetScene,
  type Candidate,
  type Contact,
  type CreditBlock,
  type CreditEntry,
  type DailyReport,
  type Deliverable,
  type EditNote,
  type Element,
  type ElementLink,
  type Festival,
  type GearItem,
  type Location,
  type MusicCue,
  type Paperwork,
  type Picture,
  type Production,
  type SceneBreakdown,
  type Schedule,
  type ShootDay,
  type Shot,
  type Strip,
  type Tag,
  type TagRange,
  type Take,
  type VfxShot,
} from "./production";
import {
  bool,
  clock,
  date,
  dateTime,
  finite,
  id,
  idList,
  int,
  isIdentifier,
  isRecord,
  listOf,
  long,
  member,
  nonBlank,
  onlyTrue,
  pictureUrl,
  sanitizeList,
  setOf,
  short,
  text,
  withOptional,
  type JsonObject,
} from "./sanitizeRules";

const { maxRecords, maxStrips, maxImages, maxImageChars } = productionLimits;

const elementStatusSet = setOf(elementStatuses);
const breakdownStatusSet = setOf(breakdownStatuses);
const locationStatusSet = setOf(locationStatusLabels);
const bookingSet = setOf(bookingLabels);
const shotSizeSet = setOf(shotSizes);
const shotMovementSet = setOf(shotMovements);
const callStatusSet = setOf(callStatuses);
const vfxStatusSet = setOf(vfxStatusLabels);
const musicUseSet = setOf(musicUseLabels);
const musicLicenseSet = setOf(musicLicenseStates);
const deliverableStatusSet = setOf(deliverableStatusLabels);
const paperworkKindSet = setOf(paperworkKindLabels);
const paperworkStatusSet = setOf(paperworkStatusLabels);
const gearDepartmentSet = setOf(gearDepartmentLabels);
const gearStatusSet = setOf(gearStatusLabels);
const approvalSubjectSet = setOf(approvalSubjectLabels);
const approvalDecisionSet = setOf(approvalDecisions);
const festivalStatusSet = setOf(festivalStatusLabels);
const candidateStatusSet = setOf(candidateStatusLabels);
const adrReasonSet = setOf(adrReasonLabels);
const adrStatusSet = setOf(adrStatusLabels);
const takeStatusSet = setOf(takeStatusLabels);
const flagSet = setOf(sceneFlagIds);

const maxCategories = 200;
const maxAlerts = 200;
const colorPattern = /^#[0-9A-Fa-f]{6}$/;
const auditionPattern = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}$/;
const adrTimePattern = /^\d{2}:[0-5]\d:[0-5]\d[:;]\d{2}$/;
const fingerprintPattern = /^[0-9a-f]{16}$/;

function pattern(value: unknown, re: RegExp): string | undefined {
  return typeof value === "string" && re.test(value) ? value : undefined;
}

/** Known flag ids that occur, in canonical order; undefined when none. */
function flags(value: unknown): SceneFlagId[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const present = new Set<string>();
  for (const v of value) if (typeof v === "string" && flagSet.has(v)) present.add(v);
  if (present.size === 0) return undefined;
  return sceneFlagIds.filter((f) => present.has(f));
}

/** The first pictures that pass, at most 12; undefined when none does. */
function pictures(value: unknown): Picture[] | undefined {
  const list = listOf(
    value,
    (entry): Picture | undefined => {
      if (!isRecord(entry) || !isIdentifier(entry.id)) return undefined;
      const src = pictureUrl(entry.src, maxImageChars);
      if (src === undefined) return undefined;
      return withOptional<Picture>({ id: entry.id, src }, { caption: short(entry.caption) });
    },
    maxImages,
  );
  return list && list.length > 0 ? list : undefined;
}

function shortList(value: unknown, max: number): string[] | undefined {
  return listOf(value, short, max);
}

function category(o: JsonObject): BreakdownCategory | null {
  const cid = o.id as string;
  const builtIn = isBuiltInCategory(cid);
  if (!builtIn && !customCategoryPattern.test(cid)) return null;
  const raw = nonBlank(o.label, 40);
  const label = raw !== undefined ? raw.trim() : builtIn ? undefined : cid.slice(customCategoryPrefix.length);
  return withOptional<BreakdownCategory>(
    { id: cid },
    { label, color: pattern(o.color, colorPattern), hidden: onlyTrue(o.hidden) },
  );
}

function tagRange(value: unknown): TagRange | undefined {
  if (!isRecord(value)) return undefined;
  const { start, end } = value;
  if (typeof start !== "number" || !Number.isInteger(start) || start < 0) return undefined;
  if (typeof end !== "number" || !Number.isInteger(end) || end > 100_000) return undefined;
  return { start, end };
}

/** The rules that need the kept categories. */
function breakdownRules(known: ReadonlySet<string>) {
  const knownCategory = (v: unknown) => member<string>(known, v);

  const tag = (o: JsonObject): Tag | null => {
    const sceneId = id(o.sceneId);
    const cat = knownCategory(o.category);
    const name = short(o.name);
    if (sceneId === undefined || cat === undefined || name === undefined) return null;
    return withOptional<Tag>(
      { id: o.id as string, sceneId, category: cat, name },
      {
        blockId: short(o.blockId),
        note: short(o.note),
        quantity: int(o.quantity, 1, 99_999),
        range: tagRange(o.range),
      },
    );
  };

  const link = (entry: unknown): ElementLink | undefined => {
    if (!isRecord(entry)) return undefined;
    const cat = knownCategory(entry.category);
    const name = nonBlank(entry.name, productionLimits.maxShort);
    return cat !== undefined && name !== undefined ? { category: cat, name } : undefined;
  };

  const element = (o: JsonObject): Element | null => {
    const cat = knownCategory(o.category);
    const name = short(o.name);
    if (cat === undefined || name === undefined) return null;
    const cost = finite(o.cost) && o.cost >= 0 && o.cost < 1e10 ? o.cost : undefined;
    const links = listOf(o.links, link, 50);
    return withOptional<Element>(
      { id: o.id as string, category: cat, name },
      {
        number: short(o.number),
        vendor: short(o.vendor),
        contactId: short(o.contactId),
        description: long(o.description),
        notes: long(o.notes),
        aliases: listOf(o.aliases, (v) => nonBlank(v, productionLimits.maxShort), 20),
        status: member(elementStatusSet, o.status),
        cost,
        links: links && links.length > 0 ? links : undefined,
        images: pictures(o.images),
        dropAfter: int(o.dropAfter, 1, 999),
        flags: flags(o.flags),
      },
    );
  };

  return { tag, element };
}

function sceneBreakdown(o: JsonObject): SceneBreakdown {
  return withOptional<SceneBreakdown>(
    { sceneId: o.sceneId as string },
    {
      scriptDay: short(o.scriptDay),
      estimate: short(o.estimate),
      prep: short(o.prep),
      timeOfDay: short(o.timeOfDay),
      screenTime: short(o.screenTime),
      episode: short(o.episode),
      unit: short(o.unit),
      sequence: short(o.sequence),
      locationId: short(o.locationId),
      reviewed: short(o.reviewed),
      synopsis: long(o.synopsis),
      notes: long(o.notes),
      flags: flags(o.flags),
      dismissedFlags: flags(o.dismissedFlags),
      status: member(breakdownStatusSet, o.status),
    },
  );
}

function unavailableDates(value: unknown): string[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const dates = new Set<string>();
  for (const v of value) {
    const d = date(v);
    if (d !== undefined) dates.add(d);
  }
  return [...dates].sort().slice(0, 400);
}

function contact(o: JsonObject): Contact | null {
  const name = short(o.name);
  const role = short(o.role);
  if (name === undefined || role === undefined) return null;
  return withOptional<Contact>(
    { id: o.id as string, name, role },
    {
      department: short(o.department),
      email: short(o.email),
      phone: short(o.phone),
      character: short(o.character),
      booking: member(bookingSet, o.booking),
      unavailable: unavailableDates(o.unavailable),
      minor: onlyTrue(o.minor),
    },
  );
}

function location(o: JsonObject): Location | null {
  const name = short(o.name);
  if (name === undefined) return null;
  const pair =
    finite(o.lat) && finite(o.lon) && Math.abs(o.lat) <= 90 && Math.abs(o.lon) <= 180
      ? { lat: o.lat, lon: o.lon }
      : { lat: undefined, lon: undefined };
  return withOptional<Location>(
    { id: o.id as string, name, scriptNames: shortList(o.scriptNames, 50) ?? [] },
    {
      address: short(o.address),
      parking: short(o.parking),
      nearestHospital: short(o.nearestHospital),
      contactName: short(o.contactName),
      contactPhone: short(o.contactPhone),
      fee: short(o.fee),
      notes: long(o.notes),
      facilities: long(o.facilities),
      sound: long(o.sound),
      status: member(locationStatusSet, o.status),
      lat: pair.lat,
      lon: pair.lon,
      images: pictures(o.images),
    },
  );
}

function shootDay(o: JsonObject): ShootDay | null {
  const label = text(o.label, 64);
  if (label === undefined) return null;
  return withOptional<ShootDay>({ id: o.id as string, label }, { date: text(o.date, 32) });
}

/** The schedule rule; also the rule of `notified`. */
export function sanitizeSchedule(o: JsonObject): Schedule | null {
  const name = short(o.name);
  if (name === undefined || !Array.isArray(o.strips) || !Array.isArray(o.days)) return null;
  const days = sanitizeList(o.days, shootDay);
  const dayIds = new Set(days.map((d) => d.id));
  const strips: Strip[] = [];
  const n = Math.min(o.strips.length, maxStrips);
  for (let i = 0; i < n; i++) {
    const s: unknown = o.strips[i];
    if (!isRecord(s)) continue;
    if (s.kind === "scene" && isIdentifier(s.sceneId)) strips.push({ kind: "scene", sceneId: s.sceneId });
    else if (s.kind === "day_break" && isIdentifier(s.dayId) && dayIds.has(s.dayId))
      strips.push({ kind: "day_break", dayId: s.dayId });
    else if (s.kind === "banner") {
      const t = short(s.text);
      if (t !== undefined) strips.push({ kind: "banner", text: t });
    }
  }
  return { id: o.id as string, name, days, strips };
}

function callSheetPerson(entry: unknown): CallSheetPerson | undefined {
  if (!isRecord(entry)) return undefined;
  const contactId = id(entry.contactId);
  const callTime = text(entry.callTime, 32);
  const status = member<CallSheetPerson["status"]>(callStatusSet, entry.status);
  if (contactId === undefined || callTime === undefined || status === undefined) return undefined;
  return withOptional<CallSheetPerson>({ contactId, callTime, status }, { note: short(entry.note) });
}

function callSheetScene(entry: unknown): CallSheetScene | undefined {
  if (!isRecord(entry)) return undefined;
  const sid = id(entry.id);
  const number = text(entry.number, 16);
  const heading = long(entry.heading);
  const e = entry.eighths;
  const eighths = finite(e) && e >= 0 && e < 100_000 && Math.round(e) < 100_000 ? Math.round(e) : undefined;
  const cast = shortList(entry.cast, 200);
  if (sid === undefined || number === undefined || heading === undefined) return undefined;
  if (eighths === undefined || cast === undefined) return undefined;
  return { id: sid, number, heading, eighths, cast };
}

/** Entries of a list among the first `maxRecords`, invalid ones removed. */
function firstRecords<T>(value: unknown, read: (entry: unknown) => T | undefined): T[] | undefined {
  return Array.isArray(value) ? listOf(value.slice(0, maxRecords), read, maxRecords) : undefined;
}

function callSheet(o: JsonObject): CallSheet | null {
  const dayId = id(o.dayId);
  const generalCall = text(o.generalCall, 32);
  const locationIds = idList(o.locationIds);
  const sceneIds = idList(o.sceneIds);
  const people = firstRecords(o.people, callSheetPerson);
  if (dayId === undefined || generalCall === undefined) return null;
  if (locationIds === undefined || sceneIds === undefined || people === undefined) return null;
  return withOptional<CallSheet>(
    { id: o.id as string, dayId, generalCall, locationIds, sceneIds, people },
    {
      scenes: firstRecords(o.scenes, callSheetScene),
      weather: short(o.weather),
      sunrise: short(o.sunrise),
      sunset: short(o.sunset),
      nearestHospital: short(o.nearestHospital),
      notes: long(o.notes),
    },
  );
}

function shot(o: JsonObject): Shot | null {
  const sceneId = id(o.sceneId);
  const number = text(o.number, 16);
  const size = member<Shot["size"]>(shotSizeSet, o.size);
  const description = long(o.description);
  if (sceneId === undefined || number === undefined || size === undefined || description === undefined) return null;
  return withOptional<Shot>(
    { id: o.id as string, sceneId, number, size, description },
    {
      movement: member(shotMovementSet, o.movement),
      lens: text(o.lens, 32),
      setup: int(o.setup, 0, 9999),
      storyboard: id(o.storyboard),
      done: bool(o.done),
    },
  );
}

function editNote(o: JsonObject): EditNote | null {
  const timecode = text(o.timecode, 16);
  const t = long(o.text);
  if (timecode === undefined || t === undefined) return null;
  return withOptional<EditNote>(
    { id: o.id as string, timecode, text: t },
    { cut: short(o.cut), by: short(o.by), sceneId: id(o.sceneId), done: bool(o.done) },
  );
}

function vfxShot(o: JsonObject): VfxShot | null {
  const code = text(o.code, 32);
  const description = long(o.description);
  const status = member<VfxShot["status"]>(vfxStatusSet, o.status);
  if (code === undefined || description === undefined || status === undefined) return null;
  return withOptional<VfxShot>(
    { id: o.id as string, code, description, status },
    { vendor: short(o.vendor), due: short(o.due), sceneId: id(o.sceneId), frames: int(o.frames, 0, 9_999_999) },
  );
}

function musicCue(o: JsonObject): MusicCue | null {
  const number = text(o.number, 16);
  const title = short(o.title);
  const timeIn = text(o.timeIn, 16);
  const timeOut = text(o.timeOut, 16);
  const use = member<MusicCue["use"]>(musicUseSet, o.use);
  if (number === undefined || title === undefined || timeIn === undefined) return null;
  if (timeOut === undefined || use === undefined) return null;
  return withOptional<MusicCue>(
    { id: o.id as string, number, title, timeIn, timeOut, use },
    {
      composer: short(o.composer),
      publisher: short(o.publisher),
      pro: short(o.pro),
      licensed: member(musicLicenseSet, o.licensed),
    },
  );
}

function deliverable(o: JsonObject): Deliverable | null {
  const name = short(o.name);
  const status = member<Deliverable["status"]>(deliverableStatusSet, o.status);
  if (name === undefined || status === undefined) return null;
  return withOptional<Deliverable>({ id: o.id as string, name, status }, { spec: long(o.spec), due: long(o.due) });
}

function take(o: JsonObject): Take | null {
  const sceneId = id(o.sceneId);
  const slate = nonBlank(o.slate, 16);
  const n = int(o.take, 1, 999);
  if (sceneId === undefined || slate === undefined || n === undefined) return null;
  return withOptional<Take>(
    { id: o.id as string, sceneId, slate, take: n },
    {
      camera: text(o.camera, 32),
      lens: text(o.lens, 32),
      sound: text(o.sound, 32),
      dayId: id(o.dayId),
      shotId: id(o.shotId),
      time: clock(o.time),
      seconds: int(o.seconds, 0, 35_999),
      circled: onlyTrue(o.circled),
      status: member(takeStatusSet, o.status),
      note: long(o.note),
    },
  );
}

function dailyReport(o: JsonObject): DailyReport | null {
  const dayId = id(o.dayId);
  const completed = idList(o.completed);
  const partial = idList(o.partial);
  if (dayId === undefined || completed === undefined || partial === undefined) return null;
  const out: DailyReport = { id: o.id as string, dayId, completed, partial };
  for (const { key } of reportTimeFields) {
    const t = clock(o[key]);
    if (t !== undefined) out[key] = t;
  }
  return withOptional(out, {
    weather: long(o.weather),
    delays: long(o.delays),
    safety: long(o.safety),
    equipment: long(o.equipment),
    notes: long(o.notes),
  });
}

function candidate(o: JsonObject): Candidate | null {
  const role = typeof o.role === "string" ? o.role.trim().toUpperCase() : "";
  const name = short(o.name);
  const status = member<Candidate["status"]>(candidateStatusSet, o.status);
  if (role === "" || role.length > 80 || name === undefined || status === undefined) return null;
  return withOptional<Candidate>(
    { id: o.id as string, role, name, status },
    {
      agent: short(o.agent),
      email: short(o.email),
      phone: short(o.phone),
      reel: short(o.reel),
      audition: pattern(o.audition, auditionPattern),
      rating: int(o.rating, 1, 5),
      notes: long(o.notes),
      photo: pictureUrl(o.photo, maxImageChars),
    },
  );
}

function adrCue(o: JsonObject): AdrCue | null {
  const number = text(o.number, 16);
  const character = text(o.character, 80);
  const line = long(o.line);
  const reason = member<AdrCue["reason"]>(adrReasonSet, o.reason);
  const status = member<AdrCue["status"]>(adrStatusSet, o.status);
  if (number === undefined || character === undefined || line === undefined) return null;
  if (reason === undefined || status === undefined) return null;
  return withOptional<AdrCue>(
    { id: o.id as string, number, character, line, reason, status },
    {
      sceneId: id(o.sceneId),
      blockId: id(o.blockId),
      timeIn: pattern(o.timeIn, adrTimePattern),
      timeOut: pattern(o.timeOut, adrTimePattern),
      newLine: long(o.newLine),
      notes: long(o.notes),
    },
  );
}

function creditEntry(entry: unknown): CreditEntry | undefined {
  if (!isRecord(entry)) return undefined;
  const role = text(entry.role, 120);
  const names = listOf(entry.names, (v) => text(v, 120), 50);
  return role !== undefined && names !== undefined ? { role, names } : undefined;
}

function creditBlock(o: JsonObject): CreditBlock | null {
  const heading = text(o.heading, 120);
  const entries = listOf(o.entries, creditEntry, 500);
  if (heading === undefined || entries === undefined) return null;
  return { id: o.id as string, heading, entries };
}

/** The paperwork rule, shared with the budget. */
export function sanitizePaperworkItem(o: JsonObject): Paperwork | null {
  const kind = member<Paperwork["kind"]>(paperworkKindSet, o.kind);
  const title = short(o.title);
  const status = member<Paperwork["status"]>(paperworkStatusSet, o.status);
  if (kind === undefined || title === undefined || status === undefined) return null;
  return withOptional<Paperwork>(
    { id: o.id as string, kind, title, status },
    {
      contactId: id(o.contactId),
      locationId: id(o.locationId),
      due: date(o.due),
      expires: date(o.expires),
      notes: long(o.notes),
      images: pictures(o.images),
    },
  );
}

function gearItem(o: JsonObject): GearItem | null {
  const department = member<GearItem["department"]>(gearDepartmentSet, o.department);
  const name = short(o.name);
  const qty = int(o.qty, 1, 9999);
  const status = member<GearItem["status"]>(gearStatusSet, o.status);
  if (department === undefined || name === undefined || qty === undefined || status === undefined) return null;
  return withOptional<GearItem>(
    { id: o.id as string, department, name, qty, status },
    {
      vendor: short(o.vendor),
      source: short(o.source),
      dayRate: int(o.dayRate, 1, 1e12 - 1),
      days: int(o.days, 1, 999),
      notes: long(o.notes),
    },
  );
}

function approval(o: JsonObject): Approval | null {
  const subject = member<Approval["subject"]>(approvalSubjectSet, o.subject);
  const label = short(o.label);
  const by = short(o.by);
  const at = dateTime(o.at);
  const decision = member<Approval["decision"]>(approvalDecisionSet, o.decision);
  const fingerprint = pattern(o.fingerprint, fingerprintPattern);
  if (subject === undefined || label === undefined || by === undefined || at === undefined) return null;
  if (decision === undefined || fingerprint === undefined) return null;
  return withOptional<Approval>(
    { id: o.id as string, subject, label, by, at, decision, fingerprint },
    { refId: id(o.refId), note: long(o.note) },
  );
}

function alert(o: JsonObject): Alert | null {
  const at = dateTime(o.at);
  const t = text(o.text, 500);
  if (at === undefined || t === undefined) return null;
  return withOptional<Alert>(
    { id: o.id as string, at, text: t, contactIds: idList(o.contactIds, 500) ?? [] },
    { sent: onlyTrue(o.sent) },
  );
}

function festival(o: JsonObject): Festival | null {
  const name = short(o.festival);
  const status = member<Festival["status"]>(festivalStatusSet, o.status);
  if (name === undefined || status === undefined) return null;
  const url = typeof o.url === "string" && o.url.length <= 500 && o.url.startsWith("https://") ? o.url : undefined;
  return withOptional<Festival>(
    { id: o.id as string, festival: name, status },
    {
      category: short(o.category),
      via: short(o.via),
      deliverables: short(o.deliverables),
      deadline: date(o.deadline),
      notifyBy: date(o.notifyBy),
      fee: int(o.fee, 1, 1e12 - 1),
      url,
      notes: long(o.notes),
    },
  );
}

function optionalList<T>(list: T[]): T[] | undefined {
  return list.length > 0 ? list : undefined;
}

/** Rebuilds a production from any JSON value; never throws. */
export function sanitizeProduction(value: unknown): Production {
  const o: JsonObject = isRecord(value) ? value : {};
  const categories = sanitizeList(o.categories, category, "id", maxCategories);
  const known = new Set<string>([...builtInCategoryIds, ...categories.map((c) => c.id)]);
  const { tag, element } = breakdownRules(known);

  const alerts = sanitizeList(o.alerts, alert);
  const notified = isRecord(o.notified) && isIdentifier(o.notified.id) ? sanitizeSchedule(o.notified) : null;

  const out = emptyProduction();
  out.tags = sanitizeList(o.tags, tag);
  out.elements = sanitizeList(o.elements, element);
  out.sceneBreakdowns = sanitizeList(o.sceneBreakdowns, sceneBreakdown, "sceneId");
  out.contacts = sanitizeList(o.contacts, contact);
  out.locations = sanitizeList(o.locations, location);
  out.schedules = sanitizeList(o.schedules, sanitizeSchedule);
  out.callSheets = sanitizeList(o.callSheets, callSheet);
  out.shots = sanitizeList(o.shots, shot);
  out.editNotes = sanitizeList(o.editNotes, editNote);
  out.vfxShots = sanitizeList(o.vfxShots, vfxShot);
  out.musicCues = sanitizeList(o.musicCues, musicCue);
  out.deliverables = sanitizeList(o.deliverables, deliverable);
  return withOptional(out, {
    categories: optionalList(categories),
    takes: optionalList(sanitizeList(o.takes, take)),
    reports: optionalList(sanitizeList(o.reports, dailyReport)),
    candidates: optionalList(sanitizeList(o.candidates, candidate)),
    adr: optionalList(sanitizeList(o.adr, adrCue)),
    credits: optionalList(sanitizeList(o.credits, creditBlock)),
    paperwork: optionalList(sanitizeList(o.paperwork, sanitizePaperworkItem)),
    gear: optionalList(sanitizeList(o.gear, gearItem)),
    approvals: optionalList(sanitizeList(o.approvals, approval)),
    alerts: optionalList(alerts.slice(-maxAlerts)),
    festivals: optionalList(sanitizeList(o.festivals, festival)),
    notified: notified ?? undefined,
  });
}

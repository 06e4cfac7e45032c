// Realistic production records for the planning benchmarks.
import { makeDocument, type Block, type ScriptDocument } from "../frontend/model";
import { emptyBudget, type Budget } from "../frontend/production/budget";
import { chartOfAccounts } from "../frontend/production/chartOfAccounts";
import type { GearItem, Production, Strip } from "../frontend/production/production";
import type { SceneSummary } from "../frontend/production/sceneSummary";

const places = ["KITCHEN", "BAYOU ROAD", "PICKUP TRUCK", "OFFICE", "ROOFTOP", "DINER", "HALLWAY", "BARN", "CHURCH", "DOCK"];
const times = ["DAY", "NIGHT", "MORNING", "DUSK", "CONTINUOUS"];
const categories = ["props", "wardrobe", "vehicles", "background", "set_dressing", "sound", "makeup_hair", "sfx"];

/** `count` scenes with `people` speaking parts spread over them. */
export function benchScenes(count: number, people = 60): SceneSummary[] {
  return Array.from({ length: count }, (_, i) => {
    const location = places[(i * 7) % places.length];
    const time = times[(i * 3) % times.length];
    const speaking = Array.from({ length: 1 + (i % 4) }, (_, k) => `PART ${(i * 5 + k * 11) % people}`);
    return {
      id: `b_scene${i}`,
      ...(i % 3 === 0 ? { number: String(i + 1) } : {}),
      heading: `${i % 4 === 0 ? "EXT." : "INT."} ${location} - ${time}`,
      setting: i % 4 === 0 ? "EXT" : "INT",
      location,
      time,
      page: 1 + Math.floor(i / 3),
      eighths: 1 + ((i * 13) % 24),
      speaking,
      omitted: i % 50 === 49,
    };
  });
}

/** A board of the scenes cut into `days` days. */
export function benchBoard(scenes: readonly SceneSummary[], days: number) {
  const strips: Strip[] = [];
  const perDay = Math.ceil(scenes.length / days);
  scenes.forEach((s, i) => {
    strips.push({ kind: "scene", sceneId: s.id });
    if ((i + 1) % perDay === 0 || i === scenes.length - 1) strips.push({ kind: "day_break", dayId: `day_${Math.floor(i / perDay)}` });
  });
  return {
    id: "sched_bench",
    name: "Main board",
    days: Array.from({ length: days }, (_, d) => ({ id: `day_${d}`, label: `Day ${d + 1}`, date: `2025-04-${String(1 + (d % 28)).padStart(2, "0")}` })),
    strips,
  };
}

/** A production of realistic size: 300 scenes, 2,000 tags, 200 contacts, 40 days and the lists around them. */
export function benchProduction(): Production {
  const scenes = benchScenes(300);
  const board = benchBoard(scenes, 40);
  return {
    tags: Array.from({ length: 2000 }, (_, i) => ({
      id: `tag_l${i.toString(36)}abcd`,
      sceneId: scenes[i % 300].id,
      category: i % 5 === 0 ? "cast" : categories[i % categories.length],
      name: i % 5 === 0 ? `PART ${i % 60}` : `Item ${i % 400}`,
      blockId: `b_blk${i}`,
      ...(i % 7 === 0 ? { quantity: 1 + (i % 9), range: { start: i % 40, end: (i % 40) + 8 } } : {}),
    })),
    elements: Array.from({ length: 400 }, (_, i) => ({
      id: `el_l${i.toString(36)}wxyz`,
      category: categories[i % categories.length],
      name: `Item ${i}`,
      ...(i % 3 === 0 ? { description: "A well-worn thing the story needs.", aliases: [`thing ${i}`], status: "sourcing" as const } : {}),
      ...(i % 10 === 0 ? { links: [{ category: "props", name: `Item ${i + 1}` }], flags: ["weapons" as const] } : {}),
    })),
    sceneBreakdowns: scenes.map((s, i) => ({
      sceneId: s.id,
      scriptDay: `Day ${1 + (i % 12)}`,
      synopsis: "Something happens that changes everything for the people in the room.",
      ...(i % 4 === 0 ? { flags: ["stunts" as const, "night_exterior" as const] } : {}),
      status: "done" as const,
    })),
    contacts: Array.from({ length: 200 }, (_, i) => ({
      id: `person_l${i.toString(36)}`,
      name: `Person ${i}`,
      role: i < 60 ? "Actor" : "Crew",
      department: i < 60 ? "Cast" : "Camera",
      email: `person${i}@example.com`,
      phone: "+1 555 0100",
      ...(i < 60 ? { character: `PART ${i}`, booking: "booked" as const } : {}),
      unavailable: ["2025-04-03", "2025-04-10"],
    })),
    locations: Array.from({ length: 30 }, (_, i) => ({
      id: `loc_${i}`,
      name: `Place ${i}`,
      scriptNames: [places[i % places.length]],
      address: `${i} Main Street`,
      nearestHospital: "County General",
      lat: 30 + i / 10,
      lon: -90 - i / 10,
    })),
    schedules: [board],
    callSheets: board.days.map((d, i) => ({
      id: `cs_${d.id}`,
      dayId: d.id,
      generalCall: "7:00 AM",
      locationIds: [`loc_${i % 30}`],
      sceneIds: scenes.slice(i * 8, i * 8 + 8).map((s) => s.id),
      people: Array.from({ length: 20 }, (_, k) => ({ contactId: `person_l${((i + k) % 200).toString(36)}`, callTime: "8:00 AM", status: "pending" as const })),
      scenes: scenes.slice(i * 8, i * 8 + 8).map((s) => ({ id: s.id, number: String(i), heading: s.heading, eighths: s.eighths, cast: s.speaking })),
    })),
    shots: Array.from({ length: 900 }, (_, i) => ({
      id: `shot_${i}`,
      sceneId: scenes[i % 300].id,
      number: `${i % 300}${"ABC"[i % 3]}`,
      size: "MS" as const,
      description: "Push in slowly as the door opens.",
      done: i % 2 === 0,
    })),
    editNotes: Array.from({ length: 100 }, (_, i) => ({ id: `en_${i}`, timecode: "01:00:00:00", text: "Trim the head." })),
    vfxShots: Array.from({ length: 50 }, (_, i) => ({ id: `vfx_${i}`, code: `VFX-${i}`, description: "Sky replacement", status: "in_progress" as const })),
    musicCues: Array.from({ length: 40 }, (_, i) => ({ id: `mc_${i}`, number: `1M${i}`, title: "Theme", timeIn: "01:00:00:00", timeOut: "01:01:00:00", use: "BI" as const })),
    deliverables: Array.from({ length: 20 }, (_, i) => ({ id: `dl_${i}`, name: "DCP", status: "to_do" as const })),
    takes: Array.from({ length: 1500 }, (_, i) => ({ id: `tk_${i}`, sceneId: scenes[i % 300].id, slate: `${i % 300}A`, take: 1 + (i % 5), time: "10:15" })),
    reports: board.days.map((d) => ({ id: `dr_${d.id}`, dayId: d.id, completed: [scenes[0].id], partial: [], crewCall: "7:00", cameraWrap: "19:00" })),
    alerts: Array.from({ length: 200 }, (_, i) => ({ id: `al_${i}`, at: "2025-04-01T10:00:00.000Z", text: "Day 3 moved.", contactIds: ["person_l1"] })),
    notified: board,
  };
}

/** A script of the bench scenes' headings, with their ids, action and the speaking parts' lines. */
export function benchScript(count = 300, people = 60): ScriptDocument {
  const blocks: Block[] = [];
  benchScenes(count, people).forEach((s, i) => {
    blocks.push({ id: s.id, type: "scene_heading", text: s.heading });
    blocks.push({ id: `b_act${i}`, type: "action", text: `The crew waits in the ${s.location?.toLowerCase()} while the light changes.` });
    for (const [k, who] of s.speaking.entries()) {
      blocks.push({ id: `b_cue${i}_${k}`, type: "character", text: who });
      blocks.push({ id: `b_line${i}_${k}`, type: "dialogue", text: "We go again from the top, and this time nobody misses a mark." });
    }
  });
  return makeDocument("feature", blocks, { title: "Bench Feature" });
}

/** The bench production with its shoot lists at size: 2,000 takes over the board's days. */
export function benchProductionAtSize(): Production {
  const production = benchProduction();
  const scenes = benchScenes(300);
  const days = production.schedules[0].days;
  return {
    ...production,
    takes: Array.from({ length: 2000 }, (_, i) => ({
      id: `tk_${i}`,
      sceneId: scenes[Math.floor(i / 7) % 300].id,
      slate: `${1 + (Math.floor(i / 7) % 300)}${"ABC"[i % 3]}`,
      take: 1 + (i % 7),
      camera: "A",
      dayId: days[Math.floor(i / 50) % days.length].id,
      time: "10:15",
      ...(i % 4 === 0 ? { circled: true as const } : {}),
      ...(i % 3 === 0 ? { note: "Boom in frame at the end." } : {}),
    })),
  };
}

/** `n` lines of an estimate, spread over the chart of accounts. */
export function estimateLines(n: number): Budget["lines"] {
  const accounts = chartOfAccounts.map((a) => a.code);
  return Array.from({ length: n }, (_, i) => ({
    id: `bl_${i.toString(16).padStart(16, "0")}`,
    account: accounts[i % accounts.length],
    description: `Line ${i} of the estimate`,
    quantity: 1 + (i % 12),
    units: "days" as const,
    rate: 25_000 + (i % 40) * 500,
    ...(i % 5 === 0 ? { fringePct: 18 } : {}),
  }));
}

/** `n` receipts dated in the month `yearMonth` ("2025-04"), two in three paid. */
export function receipts(n: number, yearMonth: string): Budget["expenses"] {
  const accounts = chartOfAccounts.map((a) => a.code);
  return Array.from({ length: n }, (_, i) => ({
    id: `ex_${i}`,
    kind: "receipt" as const,
    date: `${yearMonth}-${String(1 + (i % 28)).padStart(2, "0")}`,
    account: accounts[i % accounts.length],
    vendor: `Vendor ${i % 60}`,
    description: "Supplies for the day",
    amount: 1_000 + i * 7,
    paid: i % 3 !== 0,
  }));
}

/** A budget at size: 2,000 lines, 1,000 expenses, 200 deals and 300 paperwork items. */
export function benchBudget(): Budget {
  return {
    ...emptyBudget(),
    lines: estimateLines(2000),
    expenses: receipts(1000, "2025-04"),
    deals: Array.from({ length: 200 }, (_, i) => ({ contactId: `person_l${i.toString(36)}`, rate: 30_000 + i * 100, unit: "day" as const })),
    paperwork: Array.from({ length: 300 }, (_, i) => ({
      id: `pw_${i}`,
      kind: i % 2 === 0 ? ("talent_release" as const) : ("location_release" as const),
      title: `Release ${i}`,
      status: i % 3 === 0 ? ("signed" as const) : ("needed" as const),
      ...(i % 2 === 0 ? { contactId: `person_l${(i % 200).toString(36)}` } : { locationId: `loc_${i % 30}` }),
    })),
  };
}

const gearDepartments = ["camera", "lenses", "grip", "electric", "sound", "other"] as const;

/** `count` rented gear items, the `i`th in the department `department(i)` (by default one of each in turn). */
export function benchGear(count: number, department = (i: number): GearItem["department"] => gearDepartments[i % 6]): GearItem[] {
  return Array.from({ length: count }, (_, i) => ({
    id: `gr_${i}`,
    department: department(i),
    name: `Item ${i}`,
    qty: 1 + (i % 4),
    status: "booked" as const,
    vendor: "Rentals Co",
    dayRate: 2500 + i,
    days: 20,
  }));
}

/** 200 casting candidates and 200 gear items, for the office screens at size. */
export function benchCastingAndGear(): Pick<Production, "candidates" | "gear"> {
  return {
    candidates: Array.from({ length: 200 }, (_, i) => ({
      id: `cand_${i}`,
      role: `PART ${i % 60}`,
      name: `Candidate ${i}`,
      status: "audition" as const,
      rating: 1 + (i % 5),
      notes: "Strong read, warm presence.",
    })),
    gear: benchGear(200),
  };
}

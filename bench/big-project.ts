// A real production's project at size: a 369-page feature with 1,500 margin notes, about 10,000
// production records (contacts, elements and tags, strips, shots, takes and the lists around them)
// and 1,200 budget lines, as one project file's text.
import { projectFileText, type ProjectParts } from "../frontend/app/projectFile";
import type { Comment, ScriptDocument } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { emptyBudget, type Budget } from "../frontend/production/budget";
import { estimateLines, receipts } from "./production-fixtures";
import { emptyProduction, type Production, type Strip } from "../frontend/production/production";

const categories = ["props", "wardrobe", "vehicles", "background", "set_dressing", "sound", "makeup_hair", "sfx"];
const names = ["MARA", "JONAH", "LENA", "OTIS", "RUTH", "DEV", "SAM", "IRIS"];

/** The script: 369 pages of a feature, its first line naming the project. */
export function bigScript(seed = 21, first = "A big production begins here."): ScriptDocument {
  const doc = generateScript({ blocks: 6970, seed });
  const blocks = [{ id: `big${seed}_first`, type: "action" as const, text: first }, ...doc.blocks];
  const texts = blocks.filter((b) => b.text.length > 20);
  const comments: Comment[] = Array.from({ length: 1500 }, (_, i) => {
    const b = texts[(i * 7) % texts.length];
    return {
      id: `note_${seed}_${i}`,
      blockId: b.id,
      start: 2,
      end: 12,
      quote: b.text.slice(2, 12),
      author: i % 3 ? "Ana" : "Bo",
      at: "2026-01-01T10:00:00.000Z",
      text: "Look again at this line before the table read.",
      ...(i % 4 === 0 ? { replies: [{ id: `reply_${seed}_${i}`, author: "Cy", at: "2026-01-02T10:00:00.000Z", text: "Agreed." }] } : {}),
      ...(i % 5 === 0 ? { resolved: { by: "Ana", at: "2026-01-03T10:00:00.000Z" } } : {}),
    };
  });
  return { ...doc, id: `doc_big${seed}`, titlePage: { title: "The Big One" }, blocks, comments };
}

/** The production over the script's scenes: about 10,000 records. */
export function bigProduction(doc: ScriptDocument): Production {
  const scenes = doc.blocks.filter((b) => b.type === "scene_heading").map((b) => b.id);
  const lines = doc.blocks.filter((b) => b.type === "action" || b.type === "dialogue");
  const sceneOfBlock = new Map<string, string>();
  let current = scenes[0];
  for (const b of doc.blocks) {
    if (b.type === "scene_heading") current = b.id;
    sceneOfBlock.set(b.id, current);
  }
  const days = 60;
  const strips: Strip[] = [];
  const perDay = Math.ceil(scenes.length / days);
  scenes.forEach((id, i) => {
    strips.push({ kind: "scene", sceneId: id });
    if ((i + 1) % perDay === 0 || i === scenes.length - 1) strips.push({ kind: "day_break", dayId: `day_${Math.floor(i / perDay)}` });
  });
  const board = {
    id: "sched_big",
    name: "Shooting schedule",
    days: Array.from({ length: days }, (_, d) => ({ id: `day_${d}`, label: `Day ${d + 1}`, date: `2026-0${3 + Math.floor(d / 28)}-${String(1 + (d % 28)).padStart(2, "0")}` })),
    strips,
  };
  const contacts = Array.from({ length: 400 }, (_, i) => ({
    id: `person_big${i.toString(36)}`,
    name: `Person ${i}`,
    role: i < 60 ? "Actor" : "Crew",
    department: i < 60 ? "Cast" : ["Camera", "Grip", "Electric", "Sound", "Art"][i % 5],
    email: `person${i}@example.com`,
    phone: "+1 555 0100",
    ...(i < names.length ? { character: names[i], booking: "booked" as const } : {}),
    unavailable: ["2026-03-03", "2026-03-10"],
  }));
  return {
    ...emptyProduction(),
    tags: Array.from({ length: 3000 }, (_, i) => {
      const b = lines[(i * 13) % lines.length];
      return {
        id: `tag_big${i.toString(36)}`,
        sceneId: sceneOfBlock.get(b.id) ?? scenes[0],
        category: categories[i % categories.length],
        name: `Item ${i % 900}`,
        blockId: b.id,
        range: { start: 0, end: Math.min(6, b.text.length) },
        ...(i % 7 === 0 ? { quantity: 1 + (i % 9) } : {}),
      };
    }),
    elements: Array.from({ length: 900 }, (_, i) => ({
      id: `el_big${i.toString(36)}`,
      category: categories[i % categories.length],
      name: `Item ${i}`,
      ...(i % 3 === 0 ? { description: "A well-worn thing the story needs.", aliases: [`thing ${i}`], status: "sourcing" as const } : {}),
    })),
    sceneBreakdowns: scenes.map((id, i) => ({
      sceneId: id,
      scriptDay: `Day ${1 + (i % 12)}`,
      synopsis: "Something happens that changes everything for the people in the room.",
      ...(i % 4 === 0 ? { flags: ["stunts" as const] } : {}),
      status: "done" as const,
    })),
    contacts,
    locations: Array.from({ length: 40 }, (_, i) => ({ id: `loc_${i}`, name: `Place ${i}`, scriptNames: ["KITCHEN"], address: `${i} Main Street` })),
    schedules: [board],
    callSheets: board.days.map((d, i) => ({
      id: `cs_${d.id}`,
      dayId: d.id,
      generalCall: "7:00 AM",
      locationIds: [`loc_${i % 40}`],
      sceneIds: scenes.slice(i * perDay, i * perDay + perDay),
      people: Array.from({ length: 25 }, (_, k) => ({ contactId: contacts[(i + k) % 400].id, callTime: "8:00 AM", status: "pending" as const })),
    })),
    shots: Array.from({ length: 2000 }, (_, i) => ({
      id: `shot_big${i}`,
      sceneId: scenes[i % scenes.length],
      number: `${1 + (i % scenes.length)}${"ABCD"[Math.floor(i / scenes.length) % 4]}`,
      size: "MS" as const,
      description: "Push in slowly as the door opens.",
      done: i % 2 === 0,
    })),
    takes: Array.from({ length: 2000 }, (_, i) => ({
      id: `tk_big${i}`,
      sceneId: scenes[Math.floor(i / 5) % scenes.length],
      slate: `${1 + (Math.floor(i / 5) % scenes.length)}A`,
      take: 1 + (i % 5),
      camera: "A",
      dayId: board.days[Math.floor(i / 40) % days].id,
      time: "10:15",
      ...(i % 4 === 0 ? { circled: true as const } : {}),
    })),
    reports: board.days.map((d) => ({ id: `dr_${d.id}`, dayId: d.id, completed: [scenes[0]], partial: [], crewCall: "7:00", cameraWrap: "19:00" })),
    editNotes: Array.from({ length: 100 }, (_, i) => ({ id: `en_${i}`, timecode: "01:00:00:00", text: "Trim the head." })),
    alerts: Array.from({ length: 200 }, (_, i) => ({ id: `al_${i}`, at: "2026-03-01T10:00:00.000Z", text: "Day 3 moved.", contactIds: [contacts[1].id] })),
    notified: board,
  };
}

/** 1,200 budget lines, with expenses and deals beside them. */
export function bigBudget(production: Production): Budget {
  return {
    ...emptyBudget(),
    lines: estimateLines(1200),
    expenses: receipts(300, "2026-03"),
    deals: production.contacts.slice(0, 100).map((c, i) => ({ contactId: c.id, rate: 30_000 + i * 100, unit: "day" as const })),
  };
}

/** The whole project. */
export function bigProject(seed = 21, first?: string): ProjectParts {
  const document = bigScript(seed, first);
  const production = bigProduction(document);
  return { document, previs: { media: [], frames: [] }, production, budget: bigBudget(production), later: [] };
}

/** The number of production records, for the benchmark's line. */
export function recordCount(p: Production): number {
  let n = 0;
  for (const v of Object.values(p)) if (Array.isArray(v)) n += v.length;
  return n + p.schedules.reduce((k, s) => k + s.strips.length, 0);
}

export const bigProjectText = (seed?: number, first?: string): string => projectFileText(bigProject(seed, first));

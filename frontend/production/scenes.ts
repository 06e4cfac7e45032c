// Scene summaries: the per-scene view of the script that production works on.
import { rowSeconds, formatSeconds, spotTimeline } from "../script-logic/spotTiming";
import { getFormat, paginated, type Block, type Pagination, type ScriptDocument } from "../model";
import { productionLimits, type Tag } from "./production";
import { headingLocation, headingSetting, headingTime, type SceneSummary } from "./sceneSummary";

export type { SceneSetting, SceneSummary } from "./sceneSummary";

const avSpeaker = /^([A-Z][A-Z0-9 .'-]*)(?:\([^)]*\))?:/;
const notSpeakers = new Set([
  "SFX", "MUSIC", "MUSIC OUT", "SOUND", "AMBIENCE", "NAT SOUND", "SUPER", "GFX", "TITLE", "LOGO", "BEAT", "PAUSE", "VO",
  "V.O.",
]);

function audioSpeakers(audio: string): string[] {
  const names: string[] = [];
  for (const raw of audio.split("\n")) {
    const m = avSpeaker.exec(raw.trim());
    if (!m) continue;
    const name = m[1].trim();
    if (!notSpeakers.has(name) && !names.includes(name)) names.push(name);
  }
  return names;
}

function pageOf(pagination: Pagination, id: string): number {
  return (pagination.blockPage.get(id) ?? 0) + 1;
}

function rowSummary(row: Block, count: number, pagination: Pagination): SceneSummary {
  const text = row.text.replace(/\s+/g, " ").trim();
  const shown = text.length > 60 ? text.slice(0, 57) + "..." : text;
  return {
    id: row.id,
    number: String(count),
    heading: text === "" ? `SHOT ${count}` : `SHOT ${count}: ${shown}`,
    setting: headingSetting(text),
    location: null,
    time: null,
    page: pageOf(pagination, row.id),
    eighths: 0,
    speaking: audioSpeakers(row.audio ?? ""),
    omitted: false,
    seconds: rowSeconds(row),
  };
}

/** One summary per scene heading; for a script without headings, one per two-column row. */
export function listScenes(doc: ScriptDocument, pagination: Pagination = paginated(doc)): SceneSummary[] {
  const scenes: SceneSummary[] = [];
  let current: { speaking: string[]; seen: Set<string> } | undefined;
  for (const block of doc.blocks) {
    if (block.type === "scene_heading") {
      const heading = block.text.toUpperCase();
      const summary: SceneSummary = {
        id: block.id,
        ...(block.sceneNumber === undefined ? {} : { number: block.sceneNumber }),
        heading,
        setting: headingSetting(heading),
        location: headingLocation(heading),
        time: headingTime(heading),
        page: pageOf(pagination, block.id),
        eighths: pagination.sceneEighths.get(block.id) ?? 1,
        speaking: [],
        omitted: block.omitted === true,
      };
      scenes.push(summary);
      current = { speaking: summary.speaking, seen: new Set() };
    } else if (block.type === "character" && current !== undefined) {
      const name = block.text.trim().toUpperCase();
      if (name !== "" && !current.seen.has(name)) {
        current.seen.add(name);
        current.speaking.push(name);
      }
    }
  }
  if (scenes.length > 0) return scenes;
  let count = 0;
  for (const block of doc.blocks) if (block.type === "av_row") scenes.push(rowSummary(block, ++count, pagination));
  return scenes;
}

const summaries = new WeakMap<ScriptDocument, { pagination: Pagination | undefined; scenes: SceneSummary[] }>();

/**
 * The scene list of a project: by headings for screen formats, by rows for the commercial, none for
 * prose. Worked out once per document record and pagination; callers share the list and never change it.
 */
export function projectScenes(doc: ScriptDocument, pagination?: Pagination): SceneSummary[] {
  const kind = getFormat(doc.format)?.kind ?? "screen";
  if (kind === "prose") return [];
  const laid = kind === "screen" ? (pagination ?? paginated(doc)) : undefined;
  const known = summaries.get(doc);
  if (known !== undefined && known.pagination === laid) return known.scenes;
  const scenes = kind === "screen" ? listScenes(doc, laid) : rowScenes(doc);
  summaries.set(doc, { pagination: laid, scenes });
  return scenes;
}

function rowScenes(doc: ScriptDocument): SceneSummary[] {
  return spotTimeline(doc).rows.map(({ block, seconds }, i) => {
    const firstLine = block.text.split("\n")[0].slice(0, 48);
    return {
      id: block.id,
      number: String(i + 1),
      heading: firstLine === "" ? `Shot ${i + 1}` : firstLine,
      setting: "UNKNOWN",
      location: null,
      time: formatSeconds(seconds),
      page: 1,
      eighths: 1,
      speaking: [],
      omitted: false,
    };
  });
}

/** The id a speaking-cast tag gets, cut to the identifier limit. */
function castTagId(sceneId: string, name: string): string {
  return `tag_${sceneId}_${name}`.slice(0, 128);
}

/** Cast tags still missing for the speaking parts of the scenes. */
export function speakingCastTags(scenes: readonly SceneSummary[], tags: readonly Tag[] = []): Tag[] {
  const existing = new Set<string>();
  const key = (sceneId: string, name: string) => `${sceneId}\u0000${name}`;
  for (const t of tags) if (t.category === "cast") existing.add(key(t.sceneId, t.name));
  const ids = new Set(tags.map((t) => t.id));
  const out: Tag[] = [];
  for (const scene of scenes) {
    for (const part of scene.speaking) {
      // Names are cut to what a tag may hold, so the tag survives the next load.
      const name = part.slice(0, productionLimits.maxShort);
      if (existing.has(key(scene.id, name))) continue;
      existing.add(key(scene.id, name));
      let tagId = castTagId(scene.id, name);
      for (let n = 2; ids.has(tagId); n++) tagId = castTagId(scene.id, name).slice(0, 128 - String(n).length - 1) + `_${n}`;
      ids.add(tagId);
      out.push({ id: tagId, sceneId: scene.id, category: "cast", name });
    }
  }
  return out;
}

/** The id of the scene (heading or row) that holds a block, or null. */
export function sceneOfBlock(doc: ScriptDocument, blockId: string): string | null {
  let scene: string | null = null;
  for (const block of doc.blocks) {
    if (block.type === "scene_heading" || block.type === "av_row") scene = block.id;
    if (block.id === blockId) return scene;
  }
  return null;
}

// The first place of each block id in a list of blocks, so that asking for every scene in turn
// reads the script once.
const firstPlaces = new WeakMap<readonly Block[], Map<string, number>>();
function firstPlace(blocks: readonly Block[], id: string): number {
  let places = firstPlaces.get(blocks);
  if (places === undefined) {
    places = new Map();
    for (let i = 0; i < blocks.length; i++) if (!places.has(blocks[i].id)) places.set(blocks[i].id, i);
    firstPlaces.set(blocks, places);
  }
  return places.get(id) ?? -1;
}

/** The blocks of a scene: a row alone, or a heading and what follows up to the next heading. */
export function sceneBlocks(doc: ScriptDocument, sceneId: string): Block[] {
  const start = firstPlace(doc.blocks, sceneId);
  if (start < 0) return [];
  const head = doc.blocks[start];
  if (head.type === "av_row") return [head];
  let end = start + 1;
  while (end < doc.blocks.length && doc.blocks[end].type !== "scene_heading") end++;
  return doc.blocks.slice(start, end);
}

// The previs records: media files filed under the project or a scene, and each scene's storyboard
// panels. Every operation returns new data and leaves its input alone.
import { newId } from "../model";

export type MediaKind = "image" | "video" | "audio" | "pdf" | "model" | "other";

export const mediaCategories = ["previs", "animatic", "storyboard", "lookbook", "location", "reference", "other"] as const;
export type MediaCategory = (typeof mediaCategories)[number];

export const mediaCategoryLabels: Record<MediaCategory, string> = {
  previs: "Previs",
  animatic: "Animatic",
  storyboard: "Storyboard",
  lookbook: "Lookbook",
  location: "Location photo",
  reference: "Reference",
  other: "Other",
};

export const panelShotSizes = ["EWS", "WS", "MS", "MCU", "CU", "ECU", "INSERT", "OTS", "POV", "TWO SHOT"] as const;
export const cameraMoves = ["static", "pan", "tilt", "dolly", "track", "crane", "handheld", "steadicam", "drone"] as const;

/** The scene picker's entry for the whole project. */
export const wholeProject = "__project__";
/** The largest file kept: 512 MB. */
export const maxMediaBytes = 536_870_912;
export const mediaNameLength = 200;
export const mediaTypeLength = 100;

export interface MediaAsset {
  id: string;
  kind: MediaKind;
  category: MediaCategory;
  name: string;
  mime: string;
  size: number;
  uri: string;
  sceneId?: string;
  shotId?: string;
  notes?: string;
  createdAt: string;
}

export interface StoryboardFrame {
  id: string;
  sceneId: string;
  order: number;
  caption: string;
  assetId?: string;
  shotSize?: string;
  movement?: string;
  seconds?: number;
  cameraNotes?: string;
}

export interface PrevisData {
  media: MediaAsset[];
  frames: StoryboardFrame[];
}

export const emptyPrevis = (): PrevisData => ({ media: [], frames: [] });

const modelEndings = [".usd", ".usdz", ".fbx", ".obj", ".gltf", ".glb", ".blend", ".c4d", ".ma", ".mb"];

/** The kind of a file from its media type, else its name's ending. */
export function mediaKind(type: string, name: string): MediaKind {
  const t = type.toLowerCase();
  const n = name.toLowerCase();
  if (t.startsWith("image/")) return "image";
  if (t.startsWith("video/")) return "video";
  if (t.startsWith("audio/")) return "audio";
  if (t === "application/pdf" || n.endsWith(".pdf")) return "pdf";
  if (t.startsWith("model/") || modelEndings.some((e) => n.endsWith(e))) return "model";
  return "other";
}

/** A file name without folders or control characters, at most 200 characters, "file" when nothing is left. */
export function cleanMediaName(name: string): string {
  const base = name.slice(Math.max(name.lastIndexOf("/"), name.lastIndexOf("\\")) + 1);
  const clean = base.replace(/[\u0000-\u001f]/g, "").slice(0, mediaNameLength);
  return clean || "file";
}

export interface MediaFileFacts {
  name: string;
  type: string;
  size: number;
  uri?: string;
}

export interface MediaOptions {
  category?: MediaCategory;
  sceneId?: string;
  shotId?: string;
  notes?: string;
}

/** Appends a new asset made from the file's facts; gives the new data and the asset. */
export function addMediaAsset(
  previs: PrevisData,
  file: MediaFileFacts,
  options: MediaOptions = {},
  now: Date = new Date(),
): { previs: PrevisData; asset: MediaAsset } {
  const id = newId("m");
  const name = cleanMediaName(file.name);
  const mime = file.type.slice(0, mediaTypeLength);
  const asset: MediaAsset = {
    id,
    kind: mediaKind(mime, name),
    category: options.category ?? "previs",
    name,
    mime,
    size: file.size,
    uri: file.uri ?? `local:${id}`,
    ...(options.sceneId !== undefined && { sceneId: options.sceneId }),
    ...(options.shotId !== undefined && { shotId: options.shotId }),
    ...(options.notes !== undefined && { notes: options.notes }),
    createdAt: now.toISOString(),
  };
  return { previs: { ...previs, media: [...previs.media, asset] }, asset };
}

/** Merges changes into an asset; an absent value in the changes removes that field. */
export function updateMediaAsset(previs: PrevisData, id: string, changes: Partial<Omit<MediaAsset, "id">>): PrevisData {
  const at = previs.media.findIndex((a) => a.id === id);
  if (at < 0) return previs;
  const next = { ...previs.media[at], ...changes, id } as MediaAsset;
  for (const key of Object.keys(changes) as (keyof MediaAsset)[]) if (next[key] === undefined) delete next[key];
  const media = previs.media.slice();
  media[at] = next;
  return { ...previs, media };
}

/** Removes an asset; panels that showed it lose their picture. */
export function removeMediaAsset(previs: PrevisData, id: string): PrevisData {
  if (!previs.media.some((a) => a.id === id)) return previs;
  const frames = previs.frames.map((f) => {
    if (f.assetId !== id) return f;
    const { assetId: _gone, ...rest } = f;
    return rest;
  });
  return { media: previs.media.filter((a) => a.id !== id), frames };
}

/** A scene's panels in board order. */
export function sceneFrames(previs: PrevisData, sceneId: string): StoryboardFrame[] {
  return previs.frames.filter((f) => f.sceneId === sceneId).sort((a, b) => a.order - b.order);
}

export type FrameFields = Partial<Omit<StoryboardFrame, "id" | "sceneId" | "order">>;

/** Appends a panel at the end of its scene; gives the new data and the panel. */
export function addFrame(previs: PrevisData, sceneId: string, fields: FrameFields = {}): { previs: PrevisData; frame: StoryboardFrame } {
  const order = previs.frames.filter((f) => f.sceneId === sceneId).length;
  const frame: StoryboardFrame = { caption: "", ...fields, id: newId("f"), sceneId, order };
  return { previs: { ...previs, frames: [...previs.frames, frame] }, frame };
}

/** Merges changes into a panel, keeping its id; an absent value in the changes removes that field. */
export function updateFrame(previs: PrevisData, id: string, changes: Partial<StoryboardFrame>): PrevisData {
  const at = previs.frames.findIndex((f) => f.id === id);
  if (at < 0) return previs;
  const next = { ...previs.frames[at], ...changes, id } as StoryboardFrame;
  for (const key of Object.keys(changes) as (keyof StoryboardFrame)[]) if (next[key] === undefined) delete next[key];
  const frames = previs.frames.slice();
  frames[at] = next;
  return { ...previs, frames };
}

/** The frames with the scene's panels renumbered 0, 1, 2, ... in the given order; unchanged panels kept. */
function renumber(frames: StoryboardFrame[], ordered: StoryboardFrame[]): StoryboardFrame[] {
  const place = new Map(ordered.map((f, i) => [f.id, i]));
  return frames.map((f) => {
    const order = place.get(f.id);
    return order === undefined || order === f.order ? f : { ...f, order };
  });
}

/** Removes a panel and renumbers its scene. */
export function deleteFrame(previs: PrevisData, id: string): PrevisData {
  const gone = previs.frames.find((f) => f.id === id);
  if (!gone) return previs;
  const frames = previs.frames.filter((f) => f.id !== id);
  return { ...previs, frames: renumber(frames, sceneFrames({ ...previs, frames }, gone.sceneId)) };
}

/** Puts a panel at an index among its scene's other panels, clamped to their count, and renumbers. */
export function moveFrame(previs: PrevisData, id: string, index: number): PrevisData {
  const moving = previs.frames.find((f) => f.id === id);
  if (!moving) return previs;
  const others = sceneFrames(previs, moving.sceneId).filter((f) => f.id !== id);
  const at = Math.max(0, Math.min(others.length, Number.isFinite(index) ? Math.trunc(index) : others.length));
  const ordered = [...others.slice(0, at), moving, ...others.slice(at)];
  const frames = renumber(previs.frames, ordered);
  return frames.every((f, i) => f === previs.frames[i]) ? previs : { ...previs, frames };
}

/** Seconds a panel lasts in the animatic: its own, else 2. */
export const panelSeconds = (f: StoryboardFrame) => f.seconds ?? 2;

/** The animatic's length over a scene's panels, or over all panels. */
export function animaticSeconds(previs: PrevisData, sceneId?: string): number {
  const frames = sceneId === undefined ? previs.frames : previs.frames.filter((f) => f.sceneId === sceneId);
  return frames.reduce((sum, f) => sum + panelSeconds(f), 0);
}

// ---- reading stored or synced previs ----

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);
const count = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) && v >= 0 ? v : undefined);
const kinds = new Set<string>(["image", "video", "audio", "pdf", "model", "other"]);
const categories = new Set<string>(mediaCategories);

function readAsset(v: unknown): MediaAsset | null {
  if (!isObject(v) || typeof v.id !== "string") return null;
  const id = v.id;
  const name = cleanMediaName(text(v.name) ?? "");
  const mime = (text(v.mime) ?? "").slice(0, mediaTypeLength);
  const sceneId = text(v.sceneId);
  const shotId = text(v.shotId);
  const notes = text(v.notes);
  return {
    id,
    kind: typeof v.kind === "string" && kinds.has(v.kind) ? (v.kind as MediaKind) : mediaKind(mime, name),
    category: typeof v.category === "string" && categories.has(v.category) ? (v.category as MediaCategory) : "previs",
    name,
    mime,
    size: count(v.size) ?? 0,
    uri: text(v.uri) ?? `local:${id}`,
    ...(sceneId !== undefined && { sceneId }),
    ...(shotId !== undefined && { shotId }),
    ...(notes !== undefined && { notes }),
    createdAt: text(v.createdAt) ?? "",
  };
}

function readFrame(v: unknown, index: number): StoryboardFrame | null {
  if (!isObject(v) || typeof v.id !== "string" || typeof v.sceneId !== "string") return null;
  const optional = {
    assetId: text(v.assetId),
    shotSize: text(v.shotSize),
    movement: text(v.movement),
    seconds: count(v.seconds),
    cameraNotes: text(v.cameraNotes),
  };
  const frame: StoryboardFrame = { id: v.id, sceneId: v.sceneId, order: count(v.order) ?? index, caption: text(v.caption) ?? "" };
  for (const [key, value] of Object.entries(optional)) if (value !== undefined) Object.assign(frame, { [key]: value });
  return frame;
}

/**
 * Previs data read field by field from stored or synced values: entries without a text id (frames
 * also without a text scene) are left out, a field of the wrong type is left out or takes its default.
 */
export function validatePrevis(value: unknown): PrevisData {
  if (!isObject(value) || !Array.isArray(value.media) || !Array.isArray(value.frames)) {
    throw new Error("Bad previs data");
  }
  const media = value.media.map(readAsset).filter((a): a is MediaAsset => a !== null);
  const frames = value.frames.map(readFrame).filter((f): f is StoryboardFrame => f !== null);
  return { media, frames };
}

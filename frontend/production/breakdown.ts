// Breakdown categories, tags and elements. Every operation takes a production and
// returns a new one, or the very same one when nothing changes.
import type { Block, ScriptDocument } from "../model";
import {
  builtInCategoryIds,
  categoryColors,
  categoryLabels,
  customCategoryColor,
  customCategoryPrefix,
  isBuiltInCategory,
} from "./categories";
import { freshId } from "./ids";
import {
  productionLimits,
  type BreakdownCategory,
  type Element,
  type ElementLink,
  type Production,
  type SceneBreakdown,
  type Tag,
} from "./production";
import type { SceneSummary } from "./sceneSummary";
import { sceneOfBlock } from "./scenes";

export type { ElementLink } from "./production";

export interface CategoryInfo {
  id: string;
  label: string;
  color: string;
  hidden: boolean;
  custom: boolean;
}

export interface ElementSummary {
  category: string;
  name: string;
  scenes: SceneSummary[];
  eighths: number;
  quantity?: number;
  record?: Element;
  number?: string;
}

export interface TagMark {
  tagId: string;
  category: string;
  from: number;
  to: number;
}

/** What the sanitiser keeps, so that what is built here survives a reload. */
export const breakdownLimits = {
  maxItems: productionLimits.maxRecords,
  maxName: productionLimits.maxShort,
  maxSelection: 120,
  maxCategoryLabel: 40,
  maxAliases: 20,
  maxLinks: 50,
  maxQuantity: 99_999,
  maxLinkSteps: 5000,
} as const;

const colorPattern = /^#[0-9A-Fa-f]{6}$/;
const notWordChars = /[^\p{L}\p{N}]+/gu;

// ---- names ----

/** Every run of white space one space, the ends trimmed. */
export function normalizeSpaces(text: string): string {
  return text.replace(/\s+/g, " ").trim();
}

export function elementKey(category: string, name: string): string {
  return `${category}:${normalizeSpaces(name).toLowerCase()}`;
}

/** An element or link name as stored: spaces normalised, cut to what the sanitiser keeps. */
export function elementName(name: string): string {
  return normalizeSpaces(name).slice(0, breakdownLimits.maxName).trim();
}

export function sameTag(a: Pick<Tag, "sceneId" | "category" | "name">, b: Pick<Tag, "sceneId" | "category" | "name">) {
  return a.sceneId === b.sceneId && a.category === b.category && a.name.toLowerCase() === b.name.toLowerCase();
}

function sceneTagKey(sceneId: string, category: string, name: string): string {
  return `${sceneId}\u0000${category}\u0000${name.toLowerCase()}`;
}

/** A pattern for any of the terms, literally, without regard to case, on whole words. */
export function wholeWordPattern(terms: readonly string[]): RegExp {
  const alternation = [...terms]
    .sort((a, b) => b.length - a.length)
    .map(escapeRegExp)
    .join("|");
  return new RegExp(`(?<![\\p{L}\\p{N}])(?:${alternation})(?![\\p{L}\\p{N}])`, "giu");
}

export function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&");
}

/** A record rebuilt with its fields in the given order, leaving out missing values, empty texts and empty lists. */
function ordered<T extends object>(keys: readonly (keyof T)[], source: Partial<T>): T {
  const out: Record<string, unknown> = {};
  for (const key of keys) {
    const v = source[key];
    if (v === undefined || v === "" || (Array.isArray(v) && v.length === 0)) continue;
    out[key as string] = v;
  }
  return out as T;
}

const elementFields: readonly (keyof Element)[] = [
  "id", "category", "name", "number", "vendor", "contactId", "description", "notes", "aliases", "status", "cost",
  "links", "images", "dropAfter", "flags",
];

const breakdownFields: readonly (keyof SceneBreakdown)[] = [
  "sceneId", "scriptDay", "estimate", "prep", "timeOfDay", "screenTime", "episode", "unit", "sequence", "locationId",
  "reviewed", "synopsis", "notes", "flags", "dismissedFlags", "status",
];

const sameJson = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

// ---- categories ----

export function listCategories(production: Production, options: { includeHidden?: boolean } = {}): CategoryInfo[] {
  const taken = new Set<string>();
  const out: CategoryInfo[] = [];
  const take = (id: string, stored?: BreakdownCategory) => {
    taken.add(id);
    const builtIn = isBuiltInCategory(id);
    const label = stored?.label?.trim();
    out.push({
      id,
      label: label ? label : builtIn ? categoryLabels[id] : id.slice(customCategoryPrefix.length),
      color:
        stored?.color !== undefined && colorPattern.test(stored.color)
          ? stored.color
          : builtIn
            ? categoryColors[id]
            : customCategoryColor,
      hidden: stored?.hidden === true,
      custom: !builtIn,
    });
  };
  for (const entry of production.categories ?? []) {
    if (taken.has(entry.id)) continue;
    if (isBuiltInCategory(entry.id) || entry.id.startsWith(customCategoryPrefix)) take(entry.id, entry);
  }
  for (const id of builtInCategoryIds) if (!taken.has(id)) take(id);
  return options.includeHidden ? out : out.filter((c) => !c.hidden);
}

export function categoryLabel(production: Production, id: string): string {
  const found = listCategories(production, { includeHidden: true }).find((c) => c.id === id);
  if (found) return found.label;
  return isBuiltInCategory(id) ? categoryLabels[id] : id.replace(/^custom:/, "");
}

export function categoryOrder(production: Production): (id: string) => number {
  const positions = new Map(listCategories(production, { includeHidden: true }).map((c, i) => [c.id, i]));
  return (id) => positions.get(id) ?? 1_000_000;
}

/** The category list written back whole, which also records the built-in order. */
function writeCategories(production: Production, list: readonly CategoryInfo[]): Production {
  const categories = list.map((c): BreakdownCategory => {
    const builtIn = isBuiltInCategory(c.id) ? c.id : undefined;
    const entry: BreakdownCategory = { id: c.id };
    if (!builtIn || c.label !== categoryLabels[builtIn]) entry.label = c.label;
    if (!builtIn || c.color.toLowerCase() !== categoryColors[builtIn].toLowerCase()) entry.color = c.color;
    if (c.hidden) entry.hidden = true;
    return entry;
  });
  if (production.categories !== undefined && sameJson(production.categories, categories)) return production;
  return { ...production, categories };
}

function cleanLabel(label: string): string {
  return normalizeSpaces(label).slice(0, breakdownLimits.maxCategoryLabel).trim();
}

export function addCategory(
  production: Production,
  label: string,
  color?: string,
): { production: Production; id: string } {
  const name = cleanLabel(label);
  if (name === "") return { production, id: "miscellaneous" };
  const list = listCategories(production, { includeHidden: true });
  const lower = name.toLowerCase();
  const existing = list.find((c) => c.label.toLowerCase() === lower);
  if (existing) return { production, id: existing.id };
  // The slug keeps letters and digits of any script, as custom ids allow.
  let slug = lower.replace(notWordChars, "_").replace(/^_/, "").replace(/_$/, "").slice(0, 55);
  if (slug === "") slug = "category";
  const taken = new Set(list.map((c) => c.id));
  let id = customCategoryPrefix + slug;
  while (taken.has(id)) id += "_";
  const info: CategoryInfo = {
    id,
    label: name,
    color: color !== undefined && colorPattern.test(color) ? color : customCategoryColor,
    hidden: false,
    custom: true,
  };
  return { production: writeCategories(production, [...list, info]), id };
}

export function updateCategory(
  production: Production,
  id: string,
  changes: { label?: string; color?: string; hidden?: boolean },
): Production {
  const list = listCategories(production, { includeHidden: true });
  const i = list.findIndex((c) => c.id === id);
  if (i < 0) return production;
  const c = list[i];
  let label = c.label;
  if (changes.label !== undefined) {
    const cleaned = cleanLabel(changes.label);
    label = cleaned !== "" ? cleaned : isBuiltInCategory(id) ? categoryLabels[id] : c.label;
  }
  const color = changes.color !== undefined && colorPattern.test(changes.color) ? changes.color : c.color;
  const hidden = changes.hidden ?? c.hidden;
  if (label === c.label && color === c.color && hidden === c.hidden) return production;
  const next = list.slice();
  next[i] = { ...c, label, color, hidden };
  return writeCategories(production, next);
}

export function moveCategory(production: Production, id: string, index: number): Production {
  const list = listCategories(production, { includeHidden: true });
  const from = list.findIndex((c) => c.id === id);
  if (from < 0) return production;
  const next = list.slice();
  const [moved] = next.splice(from, 1);
  const to = Math.max(0, Math.min(next.length, Math.trunc(index) || 0));
  if (to === from) return production;
  next.splice(to, 0, moved);
  return writeCategories(production, next);
}

export function resetCategories(production: Production): Production {
  if (production.categories === undefined) return production;
  const custom = production.categories
    .filter((c) => !isBuiltInCategory(c.id))
    .map((c): BreakdownCategory => ordered<BreakdownCategory>(["id", "label", "color"], c));
  if (custom.length === 0) {
    const { categories: _dropped, ...rest } = production;
    return rest;
  }
  if (sameJson(custom, production.categories)) return production;
  return { ...production, categories: custom };
}

export function removeCategory(production: Production, id: string, target = "miscellaneous"): Production {
  if (isBuiltInCategory(id) || id === target) return production;
  const names = new Map<string, string>();
  for (const t of production.tags) if (t.category === id) names.set(elementKey(id, t.name), t.name);
  for (const e of production.elements) if (e.category === id) names.set(elementKey(id, e.name), e.name);
  let next = production;
  for (const name of names.values()) next = moveElement(next, id, name, target);
  if (!(next.categories ?? []).some((c) => c.id === id)) return next;
  const categories = (next.categories ?? []).filter((c) => c.id !== id);
  return { ...next, categories };
}

// ---- element links ----

/** New tags for what the new tags' elements come with, chained, at most 5,000 steps in all. */
export function applyElementLinks(production: Production, newTags: readonly Tag[]): Production {
  const linked = new Map<string, ElementLink[]>();
  for (const e of production.elements) if (e.links && e.links.length > 0) linked.set(elementKey(e.category, e.name), e.links);
  if (linked.size === 0 || newTags.length === 0) return production;
  const present = new Set(production.tags.map((t) => sceneTagKey(t.sceneId, t.category, t.name)));
  const ids = new Set(production.tags.map((t) => t.id));
  const added: Tag[] = [];
  const queue = newTags.slice();
  for (let steps = 0; steps < breakdownLimits.maxLinkSteps && queue.length > 0; steps++) {
    const tag = queue.shift()!;
    for (const link of linked.get(elementKey(tag.category, tag.name)) ?? []) {
      const key = sceneTagKey(tag.sceneId, link.category, link.name);
      if (present.has(key)) continue;
      if (production.tags.length + added.length >= breakdownLimits.maxItems) break;
      present.add(key);
      const made: Tag = { id: freshId("tag", ids), sceneId: tag.sceneId, category: link.category, name: link.name };
      added.push(made);
      queue.push(made);
    }
  }
  return added.length === 0 ? production : { ...production, tags: [...production.tags, ...added] };
}

// ---- tags ----

function appendTag(production: Production, tag: Omit<Tag, "id">): Production {
  if (production.tags.length >= breakdownLimits.maxItems) return production;
  if (production.tags.some((t) => sameTag(t, tag))) return production;
  const made: Tag = { id: freshId("tag", new Set(production.tags.map((t) => t.id))), ...tag };
  return applyElementLinks({ ...production, tags: [...production.tags, made] }, [made]);
}

export function tagSelection(
  production: Production,
  doc: ScriptDocument,
  selection: { blockId: string; start: number; end: number },
  category: string,
): Production {
  const block = doc.blocks.find((b) => b.id === selection.blockId);
  if (block === undefined) return production;
  const sceneId = sceneOfBlock(doc, block.id);
  if (sceneId === null) return production;
  const start = Math.max(0, Math.min(selection.start, selection.end));
  const end = Math.min(block.text.length, Math.max(selection.start, selection.end));
  const name = normalizeSpaces(block.text.slice(start, end));
  if (name === "" || name.length > breakdownLimits.maxSelection) return production;
  return appendTag(production, { sceneId, category, name, blockId: block.id, range: { start, end } });
}

export function addTag(production: Production, sceneId: string, category: string, name: string): Production {
  const clean = normalizeSpaces(name);
  if (clean === "" || clean.length > breakdownLimits.maxSelection) return production;
  return appendTag(production, { sceneId, category, name: clean });
}

export function removeTag(production: Production, tagId: string): Production {
  const tags = production.tags.filter((t) => t.id !== tagId);
  return tags.length === production.tags.length ? production : { ...production, tags };
}

/** The tag kept without its place in the script: it no longer points at words that were rewritten. */
export function unanchorTag(production: Production, tagId: string): Production {
  const i = production.tags.findIndex((t) => t.id === tagId);
  if (i < 0) return production;
  const tag = production.tags[i];
  if (tag.blockId === undefined && tag.range === undefined) return production;
  const tags = production.tags.slice();
  tags[i] = ordered<Tag>(["id", "sceneId", "category", "name", "note", "quantity"], tag);
  return { ...production, tags };
}

export function updateTag(
  production: Production,
  tagId: string,
  changes: { quantity?: number | null; note?: string | null },
): Production {
  const i = production.tags.findIndex((t) => t.id === tagId);
  if (i < 0) return production;
  const tag = production.tags[i];
  let quantity = tag.quantity;
  let note = tag.note;
  if ("quantity" in changes) {
    const q = changes.quantity;
    // Stored as a whole number the sanitiser keeps: 1 to 99,999.
    quantity =
      typeof q === "number" && q > 0 ? Math.min(breakdownLimits.maxQuantity, Math.max(1, Math.round(q))) : undefined;
  }
  if ("note" in changes) {
    const n = (changes.note ?? "").trim().slice(0, productionLimits.maxShort);
    note = n === "" ? undefined : n;
  }
  if (quantity === tag.quantity && note === tag.note) return production;
  const next = ordered<Tag>(["id", "sceneId", "category", "name", "blockId", "note", "quantity", "range"], {
    ...tag,
    note,
    quantity,
  });
  const tags = production.tags.slice();
  tags[i] = next;
  return { ...production, tags };
}

/** Every start of the name in the text, without regard to case; offsets of the original text. */
function occurrences(text: string, name: string): number[] {
  if (name === "") return [];
  const pattern = new RegExp(escapeRegExp(name), "giu");
  const starts: number[] = [];
  for (let m = pattern.exec(text); m !== null; m = pattern.exec(text)) {
    starts.push(m.index);
    pattern.lastIndex = m.index + 1;
  }
  return starts;
}

function matchAt(text: string, name: string, start: number): number {
  const pattern = new RegExp(escapeRegExp(name), "iuy");
  pattern.lastIndex = start;
  const m = pattern.exec(text);
  return m ? m[0].length : name.length;
}

/** The ranges to highlight in one block: each anchored tag at its name's occurrence nearest the stored start. */
export function tagMarks(block: Pick<Block, "id" | "text">, tags: readonly Tag[]): TagMark[] {
  const marks: TagMark[] = [];
  for (const tag of tags) {
    if (tag.blockId !== block.id) continue;
    const starts = occurrences(block.text, tag.name);
    if (starts.length === 0) continue;
    const anchor = tag.range?.start ?? 0;
    let best = starts[0];
    for (const s of starts) if (Math.abs(s - anchor) < Math.abs(best - anchor)) best = s;
    marks.push({ tagId: tag.id, category: tag.category, from: best, to: best + matchAt(block.text, tag.name, best) });
  }
  return marks.sort((a, b) => a.from - b.from);
}

export function sceneTagsByCategory(
  tags: readonly Tag[],
  sceneId: string,
  production?: Production,
): { category: string; tags: Tag[] }[] {
  const order: readonly string[] = production
    ? listCategories(production, { includeHidden: true }).map((c) => c.id)
    : builtInCategoryIds;
  const groups = new Map<string, Tag[]>();
  for (const t of tags) {
    if (t.sceneId !== sceneId) continue;
    const list = groups.get(t.category);
    if (list) list.push(t);
    else groups.set(t.category, [t]);
  }
  const byName = (a: Tag, b: Tag) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);
  const out: { category: string; tags: Tag[] }[] = [];
  for (const id of order) {
    const list = groups.get(id);
    if (list) out.push({ category: id, tags: list.sort(byName) });
  }
  return out;
}

/** Tags the element in every scene that mentions its name or an alias and has no tag of it yet. */
export function tagEveryMention(
  production: Production,
  doc: ScriptDocument,
  category: string,
  name: string,
): { production: Production; added: number } {
  const clean = normalizeSpaces(name).slice(0, breakdownLimits.maxName).trim();
  if (clean === "") return { production, added: 0 };
  const element = findElement(production, category, clean);
  const terms = [clean, ...(element?.aliases ?? [])].filter((t) => t.length >= 2);
  if (terms.length === 0) return { production, added: 0 };
  const pattern = wholeWordPattern(terms);
  const key = elementKey(category, clean);
  const tagged = new Set(production.tags.filter((t) => elementKey(t.category, t.name) === key).map((t) => t.sceneId));
  const ids = new Set(production.tags.map((t) => t.id));
  const found: Tag[] = [];
  let scene: string | null = null;
  let closed = true;
  for (const block of doc.blocks) {
    if (block.type === "scene_heading" || block.type === "av_row") {
      scene = block.id;
      closed = tagged.has(scene);
      if (block.type === "scene_heading") continue;
    }
    if (scene === null || closed || block.type === "transition") continue;
    const cut = block.type === "character" ? block.text.indexOf("(") : -1;
    const text = cut >= 0 ? block.text.slice(0, cut) : block.text;
    pattern.lastIndex = 0;
    const m = pattern.exec(text);
    if (m === null) continue;
    if (production.tags.length + found.length >= breakdownLimits.maxItems) break;
    found.push({
      id: freshId("tag", ids),
      sceneId: scene,
      category,
      name: clean,
      blockId: block.id,
      range: { start: m.index, end: m.index + m[0].length },
    });
    closed = true;
  }
  if (found.length === 0) return { production, added: 0 };
  const next = applyElementLinks({ ...production, tags: [...production.tags, ...found] }, found);
  return { production: next, added: found.length };
}

export function removeElementTags(production: Production, category: string, name: string): Production {
  const key = elementKey(category, name);
  const tags = production.tags.filter((t) => elementKey(t.category, t.name) !== key);
  return tags.length === production.tags.length ? production : { ...production, tags };
}

// ---- elements ----

export function findElement(production: Production, category: string, name: string): Element | undefined {
  const key = elementKey(category, name);
  return production.elements.find((e) => elementKey(e.category, e.name) === key);
}

const textOrder = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

function compareNumbers(a: string | undefined, b: string | undefined): number {
  if (a === undefined || b === undefined) return a === b ? 0 : a === undefined ? 1 : -1;
  const x = Number(a);
  const y = Number(b);
  if (Number.isFinite(x) && Number.isFinite(y) && x !== y) return x - y;
  return textOrder(a, b);
}

export function summarizeElements(
  production: Production,
  scenes: readonly SceneSummary[],
  category?: string,
): ElementSummary[] {
  const position = new Map(scenes.map((s, i) => [s.id, i]));
  interface Entry {
    category: string;
    name: string;
    record?: Element;
    sceneIds: Set<string>;
    quantity?: number;
  }
  const entries = new Map<string, Entry>();
  for (const e of production.elements) {
    if (category !== undefined && e.category !== category) continue;
    const key = elementKey(e.category, e.name);
    if (!entries.has(key)) entries.set(key, { category: e.category, name: normalizeSpaces(e.name), record: e, sceneIds: new Set() });
  }
  for (const t of production.tags) {
    if (category !== undefined && t.category !== category) continue;
    if (!position.has(t.sceneId)) continue;
    const key = elementKey(t.category, t.name);
    let entry = entries.get(key);
    if (entry === undefined) {
      entry = { category: t.category, name: normalizeSpaces(t.name), sceneIds: new Set() };
      entries.set(key, entry);
    }
    entry.sceneIds.add(t.sceneId);
    if (t.quantity !== undefined) entry.quantity = Math.max(entry.quantity ?? 0, t.quantity);
  }
  const summaries = [...entries.values()].map((entry): ElementSummary => {
    const list = [...entry.sceneIds].sort((a, b) => position.get(a)! - position.get(b)!).map((id) => scenes[position.get(id)!]);
    const summary: ElementSummary = {
      category: entry.category,
      name: entry.name,
      scenes: list,
      eighths: list.reduce((sum, s) => sum + s.eighths, 0),
    };
    if (entry.quantity !== undefined) summary.quantity = entry.quantity;
    if (entry.record) summary.record = entry.record;
    if (entry.record?.number !== undefined) summary.number = entry.record.number;
    return summary;
  });
  // Cast numbers: most scenes first, then earliest first scene; given numbers are reserved.
  const cast = summaries
    .filter((s) => s.category === "cast")
    .sort((a, b) => {
      if (a.scenes.length !== b.scenes.length) return b.scenes.length - a.scenes.length;
      const fa = a.scenes.length > 0 ? position.get(a.scenes[0].id)! : Infinity;
      const fb = b.scenes.length > 0 ? position.get(b.scenes[0].id)! : Infinity;
      return fa === fb ? 0 : fa < fb ? -1 : 1;
    });
  const used = new Set(cast.map((s) => s.number).filter((n) => n !== undefined));
  let next = 1;
  for (const s of cast) {
    if (s.number !== undefined || s.scenes.length === 0) continue;
    while (used.has(String(next))) next++;
    s.number = String(next);
    used.add(s.number);
  }
  const order = categoryOrder(production);
  return summaries.sort((a, b) => {
    const c = order(a.category) - order(b.category);
    if (c !== 0) return c;
    if (a.category === "cast" && b.category === "cast") {
      const n = compareNumbers(a.number, b.number);
      if (n !== 0) return n;
    }
    return textOrder(a.name, b.name);
  });
}

/** The cast number of each cast name in lower case, stored or assigned, as the summary gives it. */
export function castNumbers(production: Production, scenes: readonly SceneSummary[]): Map<string, string> {
  const numbers = new Map<string, string>();
  for (const e of summarizeElements(production, scenes, "cast")) if (e.number) numbers.set(e.name.toLowerCase(), e.number);
  return numbers;
}

export type ElementChanges = Partial<Omit<Element, "id" | "category" | "name">>;

/** Aliases and links as the sanitiser keeps them: names cut, blanks dropped, at most 20 and 50. */
function capElement(e: Element): Element {
  const aliases = e.aliases && unionNames([e.aliases], "").slice(0, breakdownLimits.maxAliases);
  const links = e.links
    ?.map((l) => ({ category: l.category, name: elementName(l.name) }))
    .filter((l) => l.name !== "")
    .slice(0, breakdownLimits.maxLinks);
  if (sameJson(aliases, e.aliases) && sameJson(links, e.links)) return e;
  return ordered<Element>(elementFields, { ...e, aliases, links });
}

export function upsertElement(
  production: Production,
  category: string,
  name: string,
  changes: ElementChanges,
): Production {
  const clean = elementName(name);
  if (clean === "") return production;
  const existing = findElement(production, category, clean);
  if (existing === undefined && production.elements.length >= breakdownLimits.maxItems) return production;
  const base: Element = existing ?? {
    id: freshId("el", new Set(production.elements.map((e) => e.id))),
    category,
    name: clean,
  };
  const next = ordered<Element>(elementFields, capElement({ ...base, ...changes }));
  if (existing !== undefined) {
    if (sameJson(existing, next)) return production;
    return { ...production, elements: production.elements.map((e) => (e === existing ? next : e)) };
  }
  return { ...production, elements: [...production.elements, next] };
}

export function renameElement(production: Production, category: string, oldName: string, newName: string): Production {
  const clean = elementName(newName);
  if (clean === "" || elementKey(category, clean) === elementKey(category, oldName)) return production;
  return mergeElements(production, category, [oldName], clean);
}

function unionNames(lists: readonly (readonly string[])[], without: string): string[] {
  const seen = new Set<string>([without.toLowerCase()]);
  const out: string[] = [];
  for (const list of lists)
    for (const raw of list) {
      const name = normalizeSpaces(raw).slice(0, productionLimits.maxShort);
      if (name === "" || seen.has(name.toLowerCase())) continue;
      seen.add(name.toLowerCase());
      out.push(name);
    }
  return out;
}

/** Links re-pointed from the old keys to the new element, without repeats or links to itself. */
function repointLinks(elements: readonly Element[], from: ReadonlySet<string>, to: ElementLink): Element[] {
  return elements.map((e) => {
    if (!e.links?.some((l) => from.has(elementKey(l.category, l.name)))) return e;
    const own = elementKey(e.category, e.name);
    const seen = new Set<string>();
    const links: ElementLink[] = [];
    for (const l of e.links) {
      const link = from.has(elementKey(l.category, l.name)) ? { category: to.category, name: to.name } : l;
      const key = elementKey(link.category, link.name);
      if (key === own || seen.has(key)) continue;
      seen.add(key);
      links.push(link);
    }
    return ordered<Element>(elementFields, { ...e, links });
  });
}

export function mergeElements(production: Production, category: string, names: readonly string[], target: string): Production {
  const clean = elementName(target);
  const targetKey = elementKey(category, clean);
  const merged = names.filter((n) => elementKey(category, n) !== targetKey);
  if (merged.length === 0 || clean === "") return production;
  const mergedKeys = new Set(merged.map((n) => elementKey(category, n)));
  // Tags: a merged tag takes the target name; an unanchored one goes when its scene has the target.
  const hasTarget = new Set(production.tags.filter((t) => elementKey(t.category, t.name) === targetKey).map((t) => t.sceneId));
  const tags: Tag[] = [];
  for (const t of production.tags) {
    if (!mergedKeys.has(elementKey(t.category, t.name))) {
      tags.push(t);
      continue;
    }
    if (t.blockId === undefined && hasTarget.has(t.sceneId)) continue;
    hasTarget.add(t.sceneId);
    tags.push({ ...t, name: clean });
  }
  // Element: the target's, else the first merged one, else a new one; the target's own fields win.
  const own = production.elements.find((e) => elementKey(e.category, e.name) === targetKey);
  const mergedElements = production.elements.filter((e) => mergedKeys.has(elementKey(e.category, e.name)));
  let element: Element | undefined = own ?? (mergedElements[0] ? { ...mergedElements[0], name: clean } : undefined);
  if (element === undefined) element = { id: freshId("el", new Set(production.elements.map((e) => e.id))), category, name: clean };
  let fields: Partial<Element> = {};
  for (const e of mergedElements) fields = { ...e, ...fields };
  const aliases = unionNames(
    [element.aliases ?? [], ...mergedElements.flatMap((e) => [[e.name], e.aliases ?? []]), merged],
    clean,
  ).slice(0, breakdownLimits.maxAliases);
  const result = capElement(
    ordered<Element>(elementFields, { ...fields, ...element, id: element.id, category, name: element.name, aliases }),
  );
  const rest = production.elements.filter((e) => e !== own && !mergedKeys.has(elementKey(e.category, e.name)));
  const elements = repointLinks([...rest, result], mergedKeys, { category, name: result.name });
  return { ...production, tags, elements };
}

export function moveElement(production: Production, category: string, name: string, target: string): Production {
  if (category === target) return production;
  const key = elementKey(category, name);
  const targetKey = elementKey(target, name);
  const inTarget = new Set(
    production.tags.filter((t) => elementKey(t.category, t.name) === targetKey).map((t) => t.sceneId),
  );
  let changed = false;
  const tags: Tag[] = [];
  for (const t of production.tags) {
    if (elementKey(t.category, t.name) !== key) {
      tags.push(t);
      continue;
    }
    changed = true;
    // only a tag the target held before the move displaces one: moved tags never displace each other
    if (inTarget.has(t.sceneId)) continue;
    tags.push({ ...t, category: target });
  }
  const source = production.elements.find((e) => elementKey(e.category, e.name) === key);
  let elements = production.elements;
  if (source !== undefined) {
    changed = true;
    const there = production.elements.find((e) => elementKey(e.category, e.name) === targetKey);
    if (there !== undefined) {
      const aliases = unionNames([there.aliases ?? [], source.aliases ?? []], "").slice(0, breakdownLimits.maxAliases);
      const mergedRecord = ordered<Element>(elementFields, { ...source, ...there, aliases });
      elements = elements.filter((e) => e !== source).map((e) => (e === there ? mergedRecord : e));
    } else {
      elements = elements.map((e) => (e === source ? { ...e, category: target } : e));
    }
  }
  const from = new Set([key]);
  if (elements.some((e) => e.links?.some((l) => elementKey(l.category, l.name) === key))) {
    changed = true;
    elements = repointLinks(elements, from, { category: target, name: normalizeSpaces(name) });
  }
  return changed ? { ...production, tags, elements } : production;
}

export function linkElement(
  production: Production,
  element: ElementLink,
  linked: ElementLink,
  tagNow = true,
): Production {
  const name = elementName(linked.name);
  if (name === "" || elementName(element.name) === "" || elementKey(element.category, element.name) === elementKey(linked.category, name)) return production;
  const existing = findElement(production, element.category, element.name);
  const links = existing?.links ?? [];
  const linkKey = elementKey(linked.category, name);
  if (links.some((l) => elementKey(l.category, l.name) === linkKey)) return production;
  if (links.length >= breakdownLimits.maxLinks) return production;
  const next = upsertElement(production, element.category, element.name, {
    links: [...links, { category: linked.category, name }],
  });
  if (!tagNow || next === production) return next;
  const key = elementKey(element.category, element.name);
  return applyElementLinks(next, next.tags.filter((t) => elementKey(t.category, t.name) === key));
}

export function unlinkElement(production: Production, element: ElementLink, linked: ElementLink): Production {
  const existing = findElement(production, element.category, element.name);
  if (!existing?.links) return production;
  const linkKey = elementKey(linked.category, linked.name);
  const links = existing.links.filter((l) => elementKey(l.category, l.name) !== linkKey);
  if (links.length === existing.links.length) return production;
  const next = ordered<Element>(elementFields, { ...existing, links });
  return { ...production, elements: production.elements.map((e) => (e === existing ? next : e)) };
}

export function elementLinks(
  production: Production,
  category: string,
  name: string,
): { to: ElementLink[]; from: ElementLink[] } {
  const key = elementKey(category, name);
  const to = (findElement(production, category, name)?.links ?? []).map((l) => ({ category: l.category, name: l.name }));
  const from = production.elements
    .filter((e) => e.links?.some((l) => elementKey(l.category, l.name) === key))
    .map((e) => ({ category: e.category, name: e.name }));
  return { to, from };
}

// ---- scene breakdowns ----

export function sceneBreakdown(production: Production, sceneId: string): SceneBreakdown {
  return production.sceneBreakdowns.find((b) => b.sceneId === sceneId) ?? { sceneId };
}

export function updateSceneBreakdown(
  production: Production,
  sceneId: string,
  changes: Partial<Omit<SceneBreakdown, "sceneId">>,
): Production {
  const existing = production.sceneBreakdowns.find((b) => b.sceneId === sceneId);
  if (existing === undefined && production.sceneBreakdowns.length >= breakdownLimits.maxItems) return production;
  const next = ordered<SceneBreakdown>(breakdownFields, { ...(existing ?? { sceneId }), ...changes, sceneId });
  const empty = Object.keys(next).length === 1;
  if (existing === undefined ? empty : sameJson(existing, next)) return production;
  const rest = production.sceneBreakdowns.filter((b) => b !== existing);
  return { ...production, sceneBreakdowns: empty ? rest : [...rest, next] };
}

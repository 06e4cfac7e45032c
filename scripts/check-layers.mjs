#!/usr/bin/env node
// Checks that the front end's imports point down the layers and that no files import each other
// in a circle. Prints one line per offending import or circle and exits 1 when there is any.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..", "frontend");

// Folder (relative to frontend/) → layer; the longest matching folder wins. A higher layer may
// import a lower or the same one, never the other way.
const layers = {
  "e2e": 7,
  "root": 6,
  "frame": 5,
  "editor": 5,
  "writer": 5,
  "production-ui": 5,
  "collab": 5,
  "app": 4,
  "ui": 4,
  "sync": 3,
  "formats": 2,
  "production": 2,
  "script-logic": 2,
  "model": 1,
};
const rootFiles = { "editor-demo.tsx": 7 };

const sourceFile = /\.(ts|tsx|mts|js|mjs)$/;
function walk(dir, out = []) {
  for (const name of readdirSync(dir)) {
    if (name === "node_modules") continue;
    const path = join(dir, name);
    if (statSync(path).isDirectory()) walk(path, out);
    else if (sourceFile.test(name) && !name.endsWith(".d.ts")) out.push(path);
  }
  return out;
}

// Tests sit above everything they test, and may use the browser tests' fixtures.
const isTest = (rel) => /\.test\.tsx?$/.test(rel);

function layerOf(file) {
  const rel = relative(root, file).split("\\").join("/");
  if (rel in rootFiles) return rootFiles[rel];
  if (isTest(rel)) return 7;
  let best = null;
  for (const [folder, layer] of Object.entries(layers)) {
    if (rel.startsWith(folder + "/") && (best === null || folder.length > best.folder.length)) best = { folder, layer };
  }
  return best?.layer ?? null;
}

const importPattern = /(?:^|[\s;])(?:import|export)\s[^"';]*?from\s*["']([^"']+)["']|(?:^|[\s;(=])import\s*\(\s*["']([^"']+)["']\s*\)|(?:^|[\s;])import\s*["']([^"']+)["']/gm;
const candidates = (base) => [base, ...[".ts", ".tsx", ".mts", ".js", ".mjs"].map((e) => base + e), ...["index.ts", "index.tsx"].map((e) => join(base, e))];

function importsOf(file) {
  const text = readFileSync(file, "utf8").replace(/\/\*[\s\S]*?\*\//g, "").replace(/^\s*\/\/.*$/gm, "");
  const found = [];
  for (const m of text.matchAll(importPattern)) {
    const spec = m[1] ?? m[2] ?? m[3];
    if (!spec.startsWith(".")) continue;
    const target = candidates(resolve(dirname(file), spec.replace(/\?.*$/, ""))).find((p) => existsSync(p) && statSync(p).isFile());
    if (target && sourceFile.test(target)) found.push(target);
  }
  return found;
}

const files = walk(root);
const graph = new Map(files.map((f) => [f, importsOf(f)]));
const name = (f) => relative(root, f).split("\\").join("/");
const problems = [];

for (const [file, targets] of graph) {
  const from = layerOf(file);
  if (from === null) problems.push(`${name(file)}: its folder has no layer in scripts/check-layers.mjs`);
  for (const target of targets) {
    const to = layerOf(target);
    if (from !== null && to !== null && to > from) problems.push(`${name(file)} (layer ${from}) imports ${name(target)} (layer ${to})`);
  }
}

// Circles: strongly connected components of more than one file, or a file importing itself.
let index = 0;
const stack = [];
const state = new Map();
function connect(v) {
  const s = { index, low: index, onStack: true };
  index += 1;
  state.set(v, s);
  stack.push(v);
  for (const w of graph.get(v) ?? []) {
    if (!graph.has(w)) continue;
    const t = state.get(w);
    if (t === undefined) {
      connect(w);
      s.low = Math.min(s.low, state.get(w).low);
    } else if (t.onStack) s.low = Math.min(s.low, t.index);
  }
  if (s.low !== s.index) return;
  const group = [];
  let w;
  do {
    w = stack.pop();
    state.get(w).onStack = false;
    group.push(w);
  } while (w !== v);
  if (group.length > 1 || (graph.get(v) ?? []).includes(v)) problems.push(`circle of imports: ${group.map(name).sort().join(" ↔ ")}`);
}
for (const f of graph.keys()) if (!state.has(f)) connect(f);

for (const line of problems) console.log(line);
if (problems.length > 0) {
  console.error(`check-layers: ${problems.length} problem${problems.length === 1 ? "" : "s"}`);
  process.exit(1);
}
console.log(`check-layers: ${files.length} files, imports point down, no circles`);

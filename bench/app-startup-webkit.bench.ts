// Start-up of the app itself (its test build under Xvfb, see webkitApp.ts) to the last project's first
// painted page: from the app's process started to the frame that shows the project's first line, with
// the project as the app left it when it last ended (its parts encrypted in the web view's storage, the
// file key in the session's keychain). Two projects: the big production of big-project.ts and a
// 125-page script. Each start is split into its steps: to the page's navigation, to the page's code
// loaded, to the stored project read and checked (the keychain and the storage opened), to the first
// render and to the painted page; then, once the page is quiet, the steps of the project's read on their own.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { bench, describe } from "vitest";
import { firstRenderMark, projectLoadedMark } from "../frontend/root/App";
import { emptyPrevis, type ProjectParts } from "../frontend/app/projectFile";
import { partKeys, type PartName } from "../frontend/app/startup";
import { paginate } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { emptyBudget } from "../frontend/production/budget";
import { emptyProduction } from "../frontend/production/production";
import { bigProject, recordCount } from "./big-project";
import { percentile } from "./model-median";
import { pageUntil, startApp, tool } from "./webkitApp";

const runs = Number(process.env.FRAMEWICK_BENCH_RUNS ?? 6);

interface Project {
  label: string;
  parts: ProjectParts;
  first: string;
}

const bigFirst = "A big production begins here.";
const big = bigProject(21, bigFirst);
const scriptFirst = "The script of a hundred and twenty-five pages begins here.";
const script = generateScript({ blocks: 2360, seed: 11 });
const projects: Project[] = [
  {
    label: `the big project (${paginate(big.document).pages.length} pages, ${recordCount(big.production)} production records, ${big.budget.lines.length} budget lines)`,
    parts: big,
    first: bigFirst,
  },
  {
    label: `a ${paginate(script).pages.length}-page script`,
    parts: {
      document: { ...script, id: "doc_start125", blocks: [{ id: "b_start_first", type: "action", text: scriptFirst }, ...script.blocks] },
      previs: emptyPrevis(),
      production: emptyProduction(),
      budget: emptyBudget(),
      later: [],
    },
    first: scriptFirst,
  },
];

const storedOf = (parts: ProjectParts): Record<string, string> => ({
  "quillary.tour.done": "1",
  ...Object.fromEntries((Object.keys(partKeys) as PartName[]).map((n) => [partKeys[n], JSON.stringify(parts[n])])),
});

// The first start: the parts stored in plain text, which the app encrypts once it has the file key.
// It says SEEDED once every part is stored encrypted (or, without a keychain, as it was) and the page has
// been quiet a while, so the storage is on disk when the app is ended.
const seedScript = (first: string) => `(async () => {
  ${pageUntil}
  const keys = ${JSON.stringify(Object.values(partKeys))};
  await until(() => [...document.querySelectorAll(".pm-paper p.block")].slice(0, 3).some((p) => p.textContent.includes(${JSON.stringify(first)})), 180000);
  const sealed = () => keys.every((k) => (localStorage.getItem(k) ?? "qlx1:").startsWith("qlx1:"));
  await until(sealed, 60000);
  await new Promise((r) => setTimeout(r, 4000));
  console.log("SEEDED " + JSON.stringify({ sealed: sealed(), chars: Object.fromEntries(keys.map((k) => [k, localStorage.getItem(k)?.length ?? null])) }));
})().catch((e) => console.log("SEEDED " + JSON.stringify({ error: String(e) })));`;

// Run before the page's own scripts at every later start: watches for the project's first line on the
// page and says PAINTED with the steps up to the frame that shows it; then STEPS.
const watchScript = (first: string) => `(() => {
  const shown = () => [...document.querySelectorAll(".pm-paper p.block")].slice(0, 3).some((p) => p.textContent.includes(${JSON.stringify(first)}));
  const observer = new MutationObserver(() => {
    if (!shown()) return;
    observer.disconnect();
    const dom = performance.now();
    requestAnimationFrame(() => setTimeout(async () => {
      const painted = performance.now();
      const mark = (n) => performance.getEntriesByName(n)[0]?.startTime ?? null;
      const nav = performance.getEntriesByType("navigation")[0];
      const code = performance.getEntriesByType("resource").filter((r) => /\\/assets\\/index-[^/]*\\.js$/.test(r.name))[0];
      console.log("PAINTED " + JSON.stringify({
        origin: performance.timeOrigin, dom, painted,
        loaded: mark(${JSON.stringify(projectLoadedMark)}), render: mark(${JSON.stringify(firstRenderMark)}),
        document: nav ? nav.responseEnd : null, code: code ? code.responseEnd : null,
        contentLoaded: nav ? nav.domContentLoadedEventEnd : null,
        resources: performance.getEntriesByType("resource").map((r) => r.name).slice(0, 3),
      }));
      // once the page has built the rest of the script, the steps of reading the stored project on their
      // own: the keychain's read through the bridge (three times), the file key's import, each part's
      // decryption and its JSON's parse
      await new Promise((r) => setTimeout(r, 8000));
      const keychain = [];
      let key = null;
      for (let i = 0; i < 3 && window.__framewickBridge; i++) {
        const at = performance.now();
        key = await window.__framewickBridge.invoke("secret_get", { key: "quillary.files" }).catch(() => null);
        keychain.push(performance.now() - at);
      }
      // base64 decoded as the app decodes it (app/base64.ts)
      const bytesOf = (text) => {
        const binary = atob(text);
        const out = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
        return out;
      };
      const steps = { import: 0, decode: 0, decrypt: 0, text: 0, parse: 0, chars: 0 };
      try {
        let at = performance.now();
        const raw = bytesOf(key);
        const fileKey = await crypto.subtle.importKey("raw", raw, "AES-GCM", false, ["decrypt"]);
        steps.import = performance.now() - at;
        for (const k of ${JSON.stringify(Object.values(partKeys))}) {
          const v = localStorage.getItem(k);
          if (!v || !v.startsWith("qlx1:")) continue;
          steps.chars += v.length;
          at = performance.now();
          const body = bytesOf(v.slice(5));
          steps.decode += performance.now() - at;
          at = performance.now();
          const open = await crypto.subtle.decrypt({ name: "AES-GCM", iv: body.subarray(0, 12) }, fileKey, body.subarray(12));
          steps.decrypt += performance.now() - at;
          at = performance.now();
          const plain = new TextDecoder("utf-8", { fatal: true }).decode(open);
          steps.text += performance.now() - at;
          at = performance.now();
          JSON.parse(plain);
          steps.parse += performance.now() - at;
        }
      } catch (e) {
        steps.error = String(e);
      }
      console.log("STEPS " + JSON.stringify({ keychain, steps }));
    }, 0));
  });
  observer.observe(document, { subtree: true, childList: true, characterData: true });
})();`;

interface Painted {
  origin: number;
  dom: number;
  painted: number;
  loaded: number | null;
  render: number | null;
  document: number | null;
  code: number | null;
  contentLoaded: number | null;
  resources: string[];
}
interface Steps {
  keychain: number[];
  steps: { import: number; decode: number; decrypt: number; text: number; parse: number; chars: number; error?: string };
}
interface Start extends Painted, Steps {
  /** Milliseconds from the process started to the page's navigation. */
  navigation: number;
  /** Milliseconds from the process started to the painted page. */
  total: number;
}

/** One start on the home the seeding run left, with the page watched from its first script. */
async function startOnce(project: Project, home: string, keychain: string | undefined): Promise<Start> {
  const app = await startApp("console.log('PAGE SCRIPT')", {}, {}, { home, keychain, early: watchScript(project.first) });
  if (!app) throw new Error("no app");
  try {
    const steps = app.line("STEPS ", 240_000);
    const p = JSON.parse(await app.line("PAINTED ", 180_000)) as Painted;
    if (process.env.FRAMEWICK_BENCH_DEBUG) console.log(JSON.stringify(p));
    return { ...p, ...(JSON.parse(await steps) as Steps), navigation: p.origin - app.started, total: p.origin + p.painted - app.started };
  } finally {
    await app.close();
  }
}

async function measure(project: Project, keychain: string | undefined): Promise<void> {
  const home = mkdtempSync(join(tmpdir(), "framewick-start-"));
  const which = keychain ? "with the keychain" : "without a keychain";
  try {
    const seeding = await startApp(seedScript(project.first), storedOf(project.parts), {}, { home, keychain });
    if (!seeding) return;
    let seeded: { sealed?: boolean; error?: string; chars?: Record<string, number | null> };
    try {
      seeded = JSON.parse(await seeding.line("SEEDED ", 300_000));
    } finally {
      await seeding.close();
    }
    if (seeded.error) throw new Error(seeded.error);
    const missing = Object.entries(seeded.chars ?? {}).filter(([, n]) => n === null).map(([k]) => k);
    if (missing.length) throw new Error(`the first start did not keep ${missing.join(", ")}`);
    const starts: Start[] = [];
    for (let i = 0; i < runs; i++) starts.push(await startOnce(project, home, keychain));
    const med = (f: (s: Start) => number | null) => {
      const xs = starts.map(f).filter((v): v is number => v !== null && Number.isFinite(v));
      return xs.length ? percentile(xs, 0.5).toFixed(0) : "?";
    };
    const totals = starts.map((s) => s.total);
    const reads = starts.flatMap((s) => s.keychain);
    console.log(
      `start-up of the app (WebKitGTK, ${which}, stored ${seeded.sealed ? "encrypted" : "in plain text"}) to the first painted page of ${project.label}, ${runs} starts: ` +
        `median ${med((s) => s.total)} ms, slowest ${Math.max(...totals).toFixed(0)} ms (target: under 1,000 ms); ` +
        `median steps from the process started: the page's navigation ${med((s) => s.navigation)} ms, ` +
        `its document ${med((s) => s.navigation + (s.document ?? NaN))} ms, its code ${med((s) => s.navigation + (s.code ?? NaN))} ms, ` +
        `the document's scripts run ${med((s) => s.navigation + (s.contentLoaded ?? NaN))} ms, ` +
        `the project read ${med((s) => s.navigation + (s.loaded ?? NaN))} ms, the first render ${med((s) => s.navigation + (s.render ?? NaN))} ms, ` +
        `the first page built ${med((s) => s.navigation + s.dom)} ms, painted ${med((s) => s.total)} ms; ` +
        `later, the project's read step by step: the keychain's read through the bridge median ${reads.length ? percentile(reads, 0.5).toFixed(0) : "?"} ms, ` +
        `the key's import ${med((s) => s.steps.import)} ms; the parts (${(starts[0].steps.chars / 1e6).toFixed(1)} M characters stored): ` +
        `base64 ${med((s) => s.steps.decode)} ms, decryption ${med((s) => s.steps.decrypt)} ms, UTF-8 ${med((s) => s.steps.text)} ms, ` +
        `JSON ${med((s) => s.steps.parse)} ms${starts[0].steps.error ? ` (${starts[0].steps.error})` : ""}; ` +
        `all starts: ${totals.map((t) => t.toFixed(0)).join(", ")} ms`,
    );
  } catch (e) {
    console.log(`start-up of the app to ${project.label}, ${which}: no figures (${String(e)})`);
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

// The session's keychain where there is one (the benchmark command starts one), under a service of this
// run's own; FRAMEWICK_BENCH_KEYCHAIN=0 starts without one (the parts then stay in plain text).
const keychain =
  process.env.FRAMEWICK_BENCH_KEYCHAIN !== "0" && process.env.DBUS_SESSION_BUS_ADDRESS && tool("secret-tool")
    ? `framewick-bench-start-${process.pid}`
    : undefined;
// FRAMEWICK_BENCH_PROJECT=big or script measures one of the two.
const only = process.env.FRAMEWICK_BENCH_PROJECT;
for (const project of projects) {
  if (only === "big" && project !== projects[0]) continue;
  if (only === "script" && project !== projects[1]) continue;
  await measure(project, keychain);
}
if (keychain) execFileSync("secret-tool", ["clear", "service", keychain], { stdio: "ignore", timeout: 30_000 });

describe("start-up of the app", () => {
  bench("starts measured above", () => {}, { iterations: 1, time: 0 });
});

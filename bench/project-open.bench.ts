// Opening a real production's project file in Chromium (a 369-page feature with 1,500 margin notes,
// about 10,000 production records and 1,200 budget lines, see big-project.ts): from the file chosen
// to the first screen painted, then each place's first visit after it, a sidebar click to the frame
// that shows the place. Each run is a page of its own, started afresh, as a writer's would be.
import { bench, describe } from "vitest";
import { startAppSite } from "../frontend/e2e/appPage";
import { paginate } from "../frontend/model";
import { bigProject, recordCount } from "./big-project";
import { projectFileText } from "../frontend/app/projectFile";
import { percentile } from "./model-median";

const runs = Number(process.env.FRAMEWICK_BENCH_RUNS ?? 5);
const first = (i: number) => `Production run ${i + 1} begins here.`;
const projects = Array.from({ length: runs }, (_, i) => projectFileText(bigProject(21 + i, first(i))));
const sample = bigProject(21, first(0));
const pages = paginate(sample.document).pages.length;

// Each place's title in the sidebar and what its screen draws once it is shown.
const places: [string, string][] = [
  ["Outline and beats", ".outline-view"],
  ["Dialogue", ".dialogue-pass"],
  ["Pages", ".page-view"],
  ["Breakdown", ".breakdown-sheet"],
  ["Stripboard", ".strip-scene"],
  ["Shot list", ".shot-list"],
  ["Casting", ".production-screen"],
  ["Locations", ".production-screen"],
  ["Storyboards", ".production-screen"],
  ["Previs and references", ".production-screen"],
  ["Gear", ".production-screen"],
  ["Budget", ".budget-screen"],
  ["Call sheets", ".production-screen"],
  ["On set: takes and reports", ".production-screen"],
  ["Cast and crew", ".contacts"],
  ["Releases and permits", ".production-screen"],
  ["Edit, sound and delivery", ".post-screen"],
  ["Script", ".pm-paper p.block"],
];

// In the page: waits until no long task has run for half a second.
const settle = `async () => {
  let last = performance.now();
  const seen = new PerformanceObserver((list) => { for (const e of list.getEntries()) last = Math.max(last, e.startTime + e.duration); });
  seen.observe({ type: "longtask" });
  const started = performance.now();
  while (performance.now() - last < 500 && performance.now() - started < 60000) await new Promise((r) => setTimeout(r, 100));
  seen.disconnect();
}`;

const pageScript = (text: string, line: string) => `(async () => {
  const settle = ${settle};
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(() => r(performance.now()), 0)));
  const until = async (f) => { while (!f()) await new Promise((r) => setTimeout(r, 0)); };
  await until(() => document.querySelector(".ProseMirror"));
  await settle();
  const picker = document.querySelector('input[data-picker="open-script"]');
  const files = new DataTransfer();
  files.items.add(new File([${JSON.stringify(text)}], "The Big One.quillary", { type: "application/json" }));
  picker.files = files.files;
  const shown = () => [...document.querySelectorAll(".pm-paper p.block")].slice(0, 3).some((p) => p.textContent.includes(${JSON.stringify(line)}));
  const start = performance.now();
  picker.dispatchEvent(new Event("change", { bubbles: true }));
  await until(shown);
  const open = (await frame()) - start;
  await settle();
  const visits = {};
  for (const [title, ready] of ${JSON.stringify(places)}) {
    const tab = [...document.querySelectorAll('nav[aria-label="Project"] button')].find((b) => b.textContent === title);
    if (!tab) { visits[title] = null; continue; }
    const at = performance.now();
    tab.click();
    await until(() => document.querySelector('main#workspace[aria-label="' + title + '"]') && document.querySelector(ready));
    visits[title] = (await frame()) - at;
    await settle();
  }
  return { open, visits };
})()`;

interface Run {
  open: number;
  visits: Record<string, number | null>;
}

const site = await startAppSite();
const results: Run[] = [];
try {
  for (let i = 0; i < runs; i++) {
    const page = await site.browser.newPage({ viewport: { width: 1440, height: 900 } });
    await page.goto(site.url);
    results.push((await page.evaluate(pageScript(projects[i], first(i)))) as Run);
    await page.close();
  }
} finally {
  await site.close();
}

const med = (xs: number[]) => percentile(xs, 0.5);
const opens = results.map((r) => r.open);
console.log(
  `opening a ${pages}-page project (${sample.document.comments!.length} notes, ${recordCount(sample.production)} production records, ` +
    `${sample.budget.lines.length} budget lines) in Chromium, ${runs} runs: from the file chosen to the first screen painted ` +
    `median ${med(opens).toFixed(0)} ms, slowest ${Math.max(...opens).toFixed(0)} ms (target: under 1,500 ms)`,
);
const rows = places.map(([title]) => {
  const times = results.map((r) => r.visits[title]).filter((t): t is number => t !== null);
  if (times.length === 0) return `  ${title}: not offered`;
  return `  ${title.padEnd(26)} first visit median ${med(times).toFixed(0).padStart(5)} ms, slowest ${Math.max(...times).toFixed(0).padStart(5)} ms`;
});
console.log(`each place's first visit after the open, a sidebar click to the painted frame (target: under 300 ms):\n${rows.join("\n")}`);

describe("opening a large project", () => {
  bench("opens measured above", () => {}, { iterations: 1, time: 0 });
});

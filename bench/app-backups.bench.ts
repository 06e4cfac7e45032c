// A timed backup of a 120-page script in all four formats, inside the app (a bridge of the bench's
// own): its wall time, and the longest task it leaves on the page's thread.
import { bench, describe } from "vitest";
import { startAppSite } from "../frontend/e2e/appPage";
import { paginate } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { report } from "./model-median";

const doc = generateScript({ blocks: 3000, short: true, seed: 3 });
const pages = paginate(doc).pages.length;

const site = await startAppSite();
const context = await site.browser.newContext();
await context.addInitScript(
  ({ draft }) => {
    localStorage.setItem("quillary.draft", draft);
    localStorage.setItem("quillary.whatsnew.seen", "0.2.1");
    localStorage.setItem("quillary.backups", JSON.stringify({ on: false, formats: ["pdf", "fdx", "fountain", "quillary"], every: 30 }));
    const w = window as unknown as Record<string, unknown>;
    const tasks: { start: number; duration: number }[] = [];
    w.__tasks = tasks;
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) tasks.push({ start: e.startTime, duration: e.duration });
    }).observe({ type: "longtask", buffered: true });
    w.__framewickBridge = {
      invoke: async (cmd: string) => {
        if (cmd === "backup_folder") return "/home/writer/Backups";
        if (cmd === "write_backup") {
          w.__written = performance.now();
          return 4;
        }
        if (cmd === "list_projects" || cmd === "list_backups") return [];
        return null;
      },
      listen: () => () => {},
      ready: () => {},
    };
  },
  { draft: JSON.stringify(doc) },
);
const page = await context.newPage();
await page.goto(site.url);
await page.locator(".app").waitFor();
await page.getByRole("button", { name: "File" }).click();
await page.getByRole("menuitem", { name: "Backups…" }).click();
const button = page.getByRole("button", { name: "Back up now" });

/** One backup: [wall ms, longest task ms during it]. */
async function backUp(): Promise<[number, number]> {
  const start = await page.evaluate(() => {
    (window as unknown as { __written?: number }).__written = undefined;
    return performance.now();
  });
  await button.click();
  await page.waitForFunction(() => (window as unknown as { __written?: number }).__written !== undefined, null, { polling: 5 });
  return page.evaluate((from) => {
    const w = window as unknown as { __written: number; __tasks: { start: number; duration: number }[] };
    const longest = Math.max(0, ...w.__tasks.filter((t) => t.start >= from && t.start <= w.__written).map((t) => t.duration));
    return [w.__written - from, longest] as [number, number];
  }, start);
}

const samples: [number, number][] = [];
for (let i = 0; i < 7; i++) {
  samples.push(await backUp());
  await button.waitFor({ state: "visible" });
  await page.waitForFunction(() => !document.querySelector(".panel-buttons button[disabled]"));
}
samples.splice(0, 2);
const median = (k: 0 | 1) => samples.map((s) => s[k]).sort((a, b) => a - b)[Math.floor(samples.length / 2)];
report(`timed backup of a ${pages}-page script as PDF, Final Draft, Fountain and project`, median(0), 1500);
// The browser reports only tasks of 50 ms or more; 0 means none reached that.
report(`longest task of 50 ms or more on the page's thread during that backup (0: none)`, median(1), 50);

describe("folder backups", () => {
  bench(`back up ${pages} pages in four formats`, async () => {
    await backUp();
    await page.waitForFunction(() => !document.querySelector(".panel-buttons button[disabled]"));
  }, { iterations: 3, time: 0 });
});

process.on("beforeExit", () => void site.close());

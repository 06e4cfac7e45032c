// Opening a 125-page Fountain script, as a writer's picked file: from the file chosen to the frame
// that shows its first page, in Chromium and in the app's web view (WebKitGTK, needs the test build,
// Xvfb and xdotool, see webkitApp.ts). The rest of the script may appear after.
import { bench, describe } from "vitest";
import { startAppSite } from "../frontend/e2e/appPage";
import { writeFountain } from "../frontend/formats/fountain";
import { paginate } from "../frontend/model";
import { parseFountain } from "../frontend/formats/fountain";
import { generateScript } from "../frontend/model/generated-scripts";
import { percentile } from "./model-median";
import { pageUntil, startApp } from "./webkitApp";

const opens = 7;
// Each open is a script of its own: its first line names the open.
const scripts = Array.from({ length: opens }, (_, i) => {
  const text = writeFountain(generateScript({ blocks: 2440, seed: 11 + i }));
  return { first: `Open ${i + 1} begins here.`, text: `Open ${i + 1} begins here.\n\n${text}` };
});
const pages = paginate(parseFountain(scripts[0].text)).pages.length;

// Picks each file in turn, waits for its first line on the page and the frame after it, and gives
// the milliseconds from the pick to that frame.
const pageScript = `(async () => {
  ${pageUntil}
  await until(() => document.querySelector(".ProseMirror"));
  await new Promise((r) => setTimeout(r, 1500));
  const scripts = ${JSON.stringify(scripts)};
  const times = [];
  for (const script of scripts) {
    const picker = document.querySelector('input[data-picker="open-script"]');
    const files = new DataTransfer();
    files.items.add(new File([script.text], "Open.fountain", { type: "text/plain" }));
    picker.files = files.files;
    const shown = () => [...document.querySelectorAll(".pm-paper p.block")].slice(0, 3).some((p) => p.textContent.includes(script.first));
    const painted = new Promise((done) => {
      const look = () => {
        if (!shown()) return;
        observer.disconnect();
        requestAnimationFrame(() => setTimeout(() => done(performance.now()), 0));
      };
      const observer = new MutationObserver(look);
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    const start = performance.now();
    picker.dispatchEvent(new Event("change", { bubbles: true }));
    const at = await Promise.race([painted, new Promise((r) => setTimeout(() => r(NaN), 20000))]);
    times.push(at - start);
    await new Promise((r) => setTimeout(r, 2500));
  }
  console.log("RESULT " + JSON.stringify(times));
})().catch((e) => console.log("RESULT " + JSON.stringify({ error: String(e) })));`;

function print(engine: string, times: number[]): void {
  // the first open warms the page's code up
  const rest = times.slice(1);
  console.log(
    `opening a ${pages}-page Fountain script in ${engine}, ${rest.length} opens: from the file chosen to its first page painted ` +
      `median ${percentile(rest, 0.5).toFixed(0)} ms, slowest ${Math.max(...rest).toFixed(0)} ms (target: under 300 ms); the first open ${times[0].toFixed(0)} ms`,
  );
}

const site = await startAppSite();
try {
  const page = await site.browser.newPage({ viewport: { width: 1440, height: 900 } });
  const result = new Promise<string>((ok) => page.on("console", (m) => m.text().startsWith("RESULT ") && ok(m.text().slice(7))));
  await page.goto(site.url);
  // The script reports through the console; its promise may still be open when the site closes.
  page.evaluate(pageScript).catch(() => undefined);
  print("Chromium", JSON.parse(await result) as number[]);
} finally {
  await site.close();
}

const app = await startApp(pageScript, { "quillary.tour.done": "1" });
if (app) {
  try {
    print("the app's web view (WebKitGTK)", JSON.parse(await app.line("RESULT ", 240_000)) as number[]);
  } catch (e) {
    console.log(`opening a Fountain script in the app's web view: no figures (${String(e)})`);
  } finally {
    await app.close();
  }
}

describe("opening a script", () => {
  bench("opens measured above", () => {}, { iterations: 1, time: 0 });
});
